/*
 * Registers the two spray audio references by name and claims the scene-wide instance on creation.
 */
#include "flow/sound_audio_manager.h"

#include "platform/reflect/reflect.h"

namespace sf {

SF_COMPONENT(AudioManager, Component) {
  t.Field("sprayPaint", &AudioManager::sprayPaint);
  t.Field("sprayShake", &AudioManager::sprayShake);
}

void AudioManager::OnCreate() { ClaimInstance(this); }

}  // namespace sf
