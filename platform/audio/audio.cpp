/*
 * Keeps the play state of sound sources and passes each change on to a sink, if one is installed;
 * without one the state still changes. A source gets a voice number from the output when it first
 * plays and keeps it through stops and restarts. When a scene ends, a playing, looping source
 * marked acrossScenes gives its number to the output, and a source of the next scene can claim it
 * in Play before the posted StopHanded runs.
 */
#include "platform/audio/audio.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/reflect/reflect.h"

namespace sf {

SF_COMPONENT(AudioListener, Component) {}

SF_COMPONENT(SoundSource, Component) {
  t.Field("clip", &SoundSource::clip);
  t.Field("loop", &SoundSource::loop);
  t.Field("volume", &SoundSource::volume);
  t.Field("playOnAwake", &SoundSource::playOnAwake);
  t.Field("acrossScenes", &SoundSource::acrossScenes);
  t.Op("Play", &SoundSource::Play);
  t.Op("Pause", &SoundSource::Pause);
  t.Op("UnPause", &SoundSource::UnPause);
  t.Op("Stop", &SoundSource::Stop);
  t.Op("SetVolume", &SoundSource::SetVolume);
  t.Op("SetClip", &SoundSource::SetClip);
  t.State("isPlaying", &SoundSource::isPlaying);
  t.State("audible", &SoundSource::audible);
}

// ---- the output ----

void AudioOutput::SetPause(bool on) {
  if (pause_ == on) return;
  pause_ = on;
  if (sink_) sink_->SetPaused(on);
}

void AudioOutput::SetSink(std::shared_ptr<AudioSink> sink) {
  sink_ = std::move(sink);
  if (sink_) sink_->SetPaused(pause_);
}

// Numbers start at 1, so 0 is free to mean "no voice" in SoundSource and "nothing taken" in
// TakeOver.
uint64_t AudioOutput::Attach(SoundSource* source) {
  uint64_t v = nextVoice_++;
  voices_[v] = source;
  return v;
}

void AudioOutput::Detach(uint64_t voice) { voices_.erase(voice); }

void AudioOutput::HandOver(uint64_t voice, const std::string& clip, float volume) {
  voices_.erase(voice);
  handed_.push_back({voice, clip, volume});
}

// Matches on the clip path alone, oldest hand-over first. The voice keeps its number and the sink
// gets no Start, which is why the sound carries on; the sink hears only a changed volume.
uint64_t AudioOutput::TakeOver(SoundSource* source) {
  for (auto it = handed_.begin(); it != handed_.end(); ++it) {
    if (it->clip != source->clip) continue;
    const uint64_t voice = it->voice;
    const float before = it->volume;
    handed_.erase(it);
    voices_[voice] = source;
    if (sink_ && before != Clamp01(source->volume)) sink_->SetVolume(voice, Clamp01(source->volume));
    return voice;
  }
  return 0;
}

void AudioOutput::StopHanded() {
  // Emptied even without a sink, so a later TakeOver cannot claim a stale voice.
  std::vector<Handed> left;
  left.swap(handed_);
  if (sink_)
    for (const Handed& h : left) sink_->Stop(h.voice);
}

void AudioOutput::Finished(uint64_t voice) {
  auto it = voices_.find(voice);
  if (it == voices_.end()) return;
  // A living source stays registered, since it will play again under the same number; only an
  // entry whose source is gone is dropped.
  if (SoundSource* s = it->second.Get()) s->Ended();
  else voices_.erase(it);
}

// ---- sources ----

AudioOutput& SoundSource::Output() const { return engine().Service<AudioOutput>(); }

bool SoundSource::audible() const { return isPlaying() && !Output().pause(); }

void SoundSource::Play() {
  if (!IsActiveAndEnabled()) return;
  AudioOutput& out = Output();
  if (acrossScenes && state_ == State::Stopped && loop) {
    if (uint64_t handed = out.TakeOver(this)) {
      // A source that played before still has its own number, which must be unregistered before
      // the taken one replaces it.
      if (voice_) out.Detach(voice_);
      voice_ = handed;
      state_ = State::Playing;
      return;
    }
  }
  if (!voice_) voice_ = out.Attach(this);
  state_ = State::Playing;
  if (out.sink()) out.sink()->Start(voice_, clip, loop, Clamp01(volume));
}

void SoundSource::Pause() {
  if (state_ != State::Playing) return;
  state_ = State::Paused;
  if (AudioSink* s = Output().sink()) s->Pause(voice_);
}

void SoundSource::UnPause() {
  if (state_ != State::Paused || !IsActiveAndEnabled()) return;
  state_ = State::Playing;
  if (AudioSink* s = Output().sink()) s->Resume(voice_);
}

void SoundSource::Stop() {
  if (state_ == State::Stopped) return;
  state_ = State::Stopped;
  if (AudioSink* s = Output().sink()) s->Stop(voice_);
}

void SoundSource::SetVolume(float v) {
  // Infinity and NaN become 0, not full volume; 1.5 becomes 1.
  volume = std::isfinite(v) ? Clamp01(v) : 0.0f;
  if (state_ != State::Stopped)
    if (AudioSink* s = Output().sink()) s->SetVolume(voice_, volume);
}

void SoundSource::Ended() {
  if (state_ == State::Stopped) return;
  // The sink is not told, because the end was reported from its side.
  state_ = State::Stopped;
}

void SoundSource::OnEnable() {
  if (playOnAwake) Play();
}

// A switched-off source falls silent; switching it on again starts over (or not at all).
void SoundSource::OnDisable() {
  if (acrossScenes && loop && state_ == State::Playing && gameObject().scene().ending()) {
    AudioOutput& out = Output();
    out.HandOver(voice_, clip, Clamp01(volume));
    // With the number cleared, OnDestroy leaves the handed voice alone and a later Play attaches a
    // fresh one.
    voice_ = 0;
    state_ = State::Stopped;
    // What the next scene did not take falls silent once it has started.
    engine().queue().Post([&out] { out.StopHanded(); });
    return;
  }
  Stop();
}

void SoundSource::OnDestroy() {
  if (voice_) Output().Detach(voice_);
  voice_ = 0;
}

}  // namespace sf
