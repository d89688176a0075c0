#pragma once
// The desktop's sound: every voice the game starts (its sound sources, the spray's hiss
// among them) and the interface's one-shot clicks and coins, mixed on the frame loop's thread into
// 16-bit mono samples that the window queues to the device. No SDL here.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio.h"

namespace sf {

class Mixer final : public AudioSink {
 public:
  static constexpr int kRate = 44100;
  using Samples = std::vector<int16_t>;
  // Decodes a content-relative clip to mono samples at kRate; null when it cannot.
  using Loader = std::function<std::shared_ptr<const Samples>(const std::string& path)>;

  explicit Mixer(Loader loader) : loader_(std::move(loader)) {}

  void Start(uint64_t voice, const std::string& clip, bool loop, float volume) override;
  void Pause(uint64_t voice) override;
  void Resume(uint64_t voice) override;
  void Stop(uint64_t voice) override;
  void SetVolume(uint64_t voice, float volume) override;
  void SetPaused(bool paused) override { paused_ = paused; }

  // The front end's own sounds.
  void PlayOnce(const std::string& clip, float volume = 1);

  // The next `count` samples. Voices of the game that ended are listed in `ended`.
  void Mix(int16_t* out, size_t count, std::vector<uint64_t>& ended);

 private:
  struct Voice {
    std::shared_ptr<const Samples> clip;
    size_t at = 0;
    bool loop = false, paused = false;
    float volume = 1;
  };
  std::shared_ptr<const Samples> Clip(const std::string& path);

  Loader loader_;
  std::map<std::string, std::shared_ptr<const Samples>> clips_;
  std::map<uint64_t, Voice> voices_;  // the game's, by its voice number
  std::vector<Voice> once_;
  bool paused_ = false;
};

}  // namespace sf
