#pragma once
// The scene-wide holder of the spray's two audio references. Nothing reads them yet; the
// holder exists so scenes can name them in one place.
#include "platform/audio/audio.h"
#include "platform/core/object.h"
#include "platform/core/singleton.h"

namespace sf {

class AudioManager : public Component, public Singleton<AudioManager> {
 public:
  Ref<AudioListener> sprayPaint;
  Ref<AudioListener> sprayShake;

  void OnCreate() override;
};

}  // namespace sf
