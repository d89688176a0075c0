#pragma once
// The game's mix without a device: an AudioSink that loads the clips it is asked to play,
// mixes every audible voice at 44100 Hz mono and keeps the result, so tests (and a front end
// that wants it) hear exactly what the player would. Also the mixing rule itself: voices are
// summed in floating point and the sum goes through a soft limiter, so a pile of cues at once
// gets quieter instead of clipping.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/audio.h"

namespace sf {

// A decoded clip, mono, at its own rate.
struct PcmClip {
  int rate = 44100;
  std::vector<float> samples;  // -1 to 1
};

// Reads a PCM WAV file (8, 16 or 24 bit, any channel count, folded to mono). On a fault
// answers none and puts a one-line reason in `why`.
std::optional<PcmClip> ReadWav(const std::vector<uint8_t>& bytes, std::string* why = nullptr);

// The limiter: passes the sum unchanged up to `kKnee` and bends everything above it smoothly
// towards full scale, never past it.
constexpr float kKnee = 0.7f;
float LimitSample(float sum);
int16_t ToPcm16(float sum);

class MixdownSink final : public AudioSink {
 public:
  static constexpr int kRate = 44100;
  // Answers a clip's file bytes by content-relative path, or none when there is no such file.
  using Loader = std::function<std::optional<std::vector<uint8_t>>(const std::string& path)>;
  explicit MixdownSink(Loader loader) : loader_(std::move(loader)) {}
  // Reads clips from a content folder.
  static std::shared_ptr<MixdownSink> FromFolder(const std::string& folder);

  void Start(uint64_t voice, const std::string& clip, bool loop, float volume) override;
  void Pause(uint64_t voice) override;
  void Resume(uint64_t voice) override;
  void Stop(uint64_t voice) override;
  void SetVolume(uint64_t voice, float volume) override;
  void SetPaused(bool paused) override { paused_ = paused; }

  // Mixes the next `seconds` of sound onto the end of `mix()`. Call once a frame with the
  // frame time. One-shot voices that end are reported by TakeEnded.
  void Render(double seconds);
  const std::vector<int16_t>& mix() const { return mix_; }
  // The largest magnitude the voices summed to before the limiter (1 is full scale).
  float loudestSum() const { return loudestSum_; }
  std::vector<uint64_t> TakeEnded();

  // Every start heard: the clip and the sample of the mix it began at.
  struct Cue {
    std::string clip;
    size_t at = 0;
    bool audible = true;  // false when it started under the global pause
  };
  const std::vector<Cue>& cues() const { return cues_; }
  // Clips that could not be loaded, with why (each once).
  const std::vector<std::string>& faults() const { return faults_; }
  // The clip as loaded (null when it could not be).
  std::shared_ptr<const PcmClip> Clip(const std::string& path);

 private:
  struct Voice {
    std::shared_ptr<const PcmClip> clip;
    double at = 0;  // position in the clip's samples
    bool loop = false;
    bool paused = false;
    float volume = 1;
  };
  Loader loader_;
  std::map<std::string, std::shared_ptr<const PcmClip>> clips_;
  std::map<uint64_t, Voice> voices_;
  std::vector<int16_t> mix_;
  std::vector<Cue> cues_;
  std::vector<std::string> faults_;
  std::vector<uint64_t> ended_;
  double owed_ = 0;  // fraction of a sample carried to the next Render
  float loudestSum_ = 0;
  bool paused_ = false;
};

}  // namespace sf
