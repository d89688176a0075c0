#pragma once
// Sound sources and the global audio pause. Headless, sources and the pause are plain state
// that tests and dumps read; a front end installs an AudioSink that makes the actual sound.
//
// The global pause lives in the engine's AudioOutput service, so it outlasts scene loads:
//   engine().Service<AudioOutput>().SetPause(true);
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/object.h"

namespace sf {

class SoundSource;

// What a device needs to hear. Voices are numbered by the output; a voice keeps its number
// for the life of its source.
class AudioSink {
 public:
  virtual ~AudioSink() = default;
  // Starts `clip` (content-relative path) from its beginning.
  virtual void Start(uint64_t voice, const std::string& clip, bool loop, float volume) = 0;
  virtual void Pause(uint64_t voice) = 0;
  virtual void Resume(uint64_t voice) = 0;
  virtual void Stop(uint64_t voice) = 0;
  virtual void SetVolume(uint64_t voice, float volume) = 0;
  // The global pause: while on, every voice is silent, whatever its own state.
  virtual void SetPaused(bool paused) = 0;
};

class AudioOutput {
 public:
  AudioOutput() = default;
  // A voice handed over by the engine's last scene has no next scene to take it.
  ~AudioOutput() { StopHanded(); }
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;
  bool pause() const { return pause_; }
  void SetPause(bool on);

  // The sink hears the current pause at once; null goes back to silence.
  void SetSink(std::shared_ptr<AudioSink> sink);
  AudioSink* sink() const { return sink_.get(); }

  // A non-looping clip reached its end on the device (call on the frame loop's thread, e.g.
  // through the engine's main queue); its source stops. Headless, clips never end by themselves.
  void Finished(uint64_t voice);

  // Used by SoundSource.
  uint64_t Attach(SoundSource* source);
  void Detach(uint64_t voice);
  // A source that plays on across scenes hands its voice over as its scene ends; a source of
  // the next scene playing the same clip takes it (and the sound goes on where it was). A
  // voice nobody took stops at the start of the next frame.
  void HandOver(uint64_t voice, const std::string& clip, float volume);
  uint64_t TakeOver(SoundSource* source);
  void StopHanded();

 private:
  bool pause_ = false;
  std::shared_ptr<AudioSink> sink_;
  uint64_t nextVoice_ = 1;
  std::unordered_map<uint64_t, Ref<SoundSource>> voices_;
  struct Handed {
    uint64_t voice;
    std::string clip;
    float volume;
  };
  std::vector<Handed> handed_;
};

// The scene's ear. It holds nothing of its own; scenes refer to it (the audio holder does).
class AudioListener : public Component {};

class SoundSource : public Component {
 public:
  std::string clip;  // content-relative path of the sound file
  bool loop = false;
  float volume = 1;  // 0 to 1
  bool playOnAwake = false;
  // Goes on playing when the scene changes, if the next scene has a source of the same clip
  // that plays too (the music): it neither stops nor starts over at a level change.
  bool acrossScenes = false;

  // From the beginning of the clip. Refused on a source that is not active and enabled.
  void Play();
  // Holds the playing clip where it is; UnPause goes on from there.
  void Pause();
  void UnPause();
  void Stop();
  void SetVolume(float v);
  void SetClip(const std::string& path) { clip = path; }

  // The source's own state: true from Play until Pause, Stop, the end of a one-shot clip or
  // switching off. The global pause silences a playing source without changing this.
  bool isPlaying() const { return state_ == State::Playing; }
  // Playing and not silenced by the global pause.
  bool audible() const;
  uint64_t voice() const { return voice_; }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class AudioOutput;
  enum class State { Stopped, Playing, Paused };
  AudioOutput& Output() const;
  void Ended();

  State state_ = State::Stopped;
  uint64_t voice_ = 0;
};

}  // namespace sf
