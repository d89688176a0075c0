/*
 * Keeps the saved choice, the two buttons, the audio pause and the haptics in one state. Start
 * fills in a missing choice, connects the buttons and runs the handler that matches the store.
 * Both handlers set all four parts, so neither depends on what was set before.
 */
#include "flow/sound_on_off.h"

#include "flow/keys.h"
#include "platform/audio/audio.h"
#include "platform/audio/haptics.h"
#include "platform/core/engine.h"
#include "platform/reflect/reflect.h"
#include "platform/store/store.h"

namespace sf {

SF_COMPONENT(SoundOnOff, Component) {
  t.Field("onSound", &SoundOnOff::onSound);
  t.Field("offSound", &SoundOnOff::offSound);
  t.Op("OpenSound", &SoundOnOff::OpenSound);
  t.Op("CloseSound", &SoundOnOff::CloseSound);
}

void SoundOnOff::Start() {
  Store& store = engine().store();
  // With no saved choice 1 is stored, so the test below takes CloseSound and a first run starts
  // with sound.
  if (!store.HasKey(keys::soundMute)) store.SetInt(keys::soundMute, 1);
  if (Button* b = onSound.Get()) b->onClick.AddListener(this, "OpenSound", [this] { OpenSound(); });
  if (Button* b = offSound.Get()) b->onClick.AddListener(this, "CloseSound", [this] { CloseSound(); });
  // Applying the saved choice also rewrites it: any non-zero value is stored back as 1.
  if (store.GetInt(keys::soundMute) != 0) CloseSound();
  else OpenSound();
}

void SoundOnOff::OpenSound() {
  engine().store().SetInt(keys::soundMute, 0);
  // The pressed button hides and its opposite appears, so presses alternate between the two
  // handlers.
  if (Button* b = onSound.Get()) b->gameObject().SetActive(false);
  if (Button* b = offSound.Get()) b->gameObject().SetActive(true);
  engine().Service<AudioOutput>().SetPause(true);
  // A silenced phone game does not buzz either.
  engine().Service<Haptics>().SetEnabled(false);
}

void SoundOnOff::CloseSound() {
  engine().store().SetInt(keys::soundMute, 1);
  if (Button* b = onSound.Get()) b->gameObject().SetActive(true);
  if (Button* b = offSound.Get()) b->gameObject().SetActive(false);
  engine().Service<AudioOutput>().SetPause(false);
  engine().Service<Haptics>().SetEnabled(true);
}

}  // namespace sf
