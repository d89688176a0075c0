/*
 * Decodes WAV files to mono floats and mixes the playing voices into one growing 16-bit track.
 * Start looks the clip up through a cache and registers a voice; each Render then advances the
 * voices by the frame's time, sums them, and sends the sums through the limiter onto the end of
 * the mix. Pausing, stopping and volume changes only edit the voice table, so they are heard from
 * the next Render on. Voices that run out are removed there and their numbers wait for TakeEnded.
 */
#include "platform/audio/mixdown.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/core/det_math.h"

namespace sf {

namespace {

// Little-endian, as WAV stores its numbers. Neither this nor U16 checks bounds; the caller must
// know the bytes exist.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 | static_cast<uint32_t>(b[at + 2]) << 16 |
         static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

std::optional<PcmClip> Fail(std::string* why, const std::string& reason) {
  if (why) *why = reason;
  return std::nullopt;
}

}  // namespace

// Walks the chunks in file order, skipping unknown ones, and returns at the first data chunk. An
// empty data chunk still yields a clip, one with no samples.
std::optional<PcmClip> ReadWav(const std::vector<uint8_t>& b, std::string* why) {
  if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" || std::string(b.begin() + 8, b.begin() + 12) != "WAVE")
    return Fail(why, "not a RIFF WAVE file");
  size_t at = 12;
  int channels = 0, bits = 0;
  PcmClip clip;
  bool haveFormat = false;
  while (at + 8 <= b.size()) {
    std::string id(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 4);
    size_t size = U32(b, at + 4), body = at + 8;
    // Compared by subtraction because body never exceeds the file size here, whereas body + size
    // could wrap where size_t is 32 bits.
    if (size > b.size() - body) return Fail(why, "chunk '" + id + "' runs past the end of the file");
    if (id == "fmt ") {
      if (size < 16) return Fail(why, "format chunk too short");
      if (U16(b, body) != 1) return Fail(why, "not PCM (format " + std::to_string(U16(b, body)) + ")");
      channels = U16(b, body + 2);
      clip.rate = static_cast<int>(U32(b, body + 4));
      bits = U16(b, body + 14);
      if (channels < 1 || clip.rate < 1000 || clip.rate > 192000 || (bits != 8 && bits != 16 && bits != 24))
        return Fail(why, "unsupported layout: " + std::to_string(channels) + " channels, " + std::to_string(clip.rate) +
                             " Hz, " + std::to_string(bits) + " bits");
      haveFormat = true;
    } else if (id == "data") {
      // Until a format chunk is read, channels and bits are 0, which would make the frame size 0
      // and the division below invalid.
      if (!haveFormat) return Fail(why, "data chunk before the format chunk");
      const size_t bytes = static_cast<size_t>(bits / 8), frame = bytes * static_cast<size_t>(channels);
      clip.samples.reserve(size / frame);
      // A trailing partial frame is dropped: 10 bytes of 16-bit stereo, at 4 bytes a frame, give 2
      // samples.
      for (size_t f = body; f + frame <= body + size; f += frame) {
        float sum = 0;
        for (int c = 0; c < channels; ++c) {
          size_t s = f + static_cast<size_t>(c) * bytes;
          // 8-bit samples are unsigned around 128, so byte 0 gives -1 and byte 128 gives 0; the
          // wider formats are signed.
          if (bits == 8) sum += (static_cast<float>(b[s]) - 128) / 128.0f;
          else if (bits == 16) sum += static_cast<float>(static_cast<int16_t>(U16(b, s))) / 32768.0f;
          else {
            // The three bytes go into the top of the word so that the shift back down carries the
            // sign: FF FF FF becomes FFFFFF00, then -1.
            int32_t v = static_cast<int32_t>(static_cast<uint32_t>(b[s]) << 8 | static_cast<uint32_t>(b[s + 1]) << 16 |
                                             static_cast<uint32_t>(b[s + 2]) << 24) >> 8;
            sum += static_cast<float>(v) / 8388608.0f;
          }
        }
        clip.samples.push_back(sum / static_cast<float>(channels));
      }
      return clip;
    }
    // Chunks are padded to an even length that the size field leaves out: a 5-byte body at 20 puts
    // the next chunk at 26.
    at = body + size + (size & 1);
  }
  return Fail(why, haveFormat ? "no data chunk" : "no format chunk");
}

float LimitSample(float sum) {
  float m = std::fabs(sum);
  if (m <= kKnee) return sum;
  // Above the knee the excess is squeezed by tanh into the room left below full scale.
  float room = 1 - kKnee;
  // A sum of 1.0 gives 0.7 + 0.3 * tanh(1), about 0.93. The slope at the knee is 1, so the curve
  // joins the straight part without a corner.
  float out = kKnee + room * detmath::Tanh((m - kKnee) / room);
  return sum < 0 ? -out : out;
}

int16_t ToPcm16(float sum) {
  // Scaling by 32767 keeps both signs symmetric; -32768 is never produced.
  return static_cast<int16_t>(std::lround(std::clamp(LimitSample(sum), -1.0f, 1.0f) * 32767.0f));
}

std::shared_ptr<MixdownSink> MixdownSink::FromFolder(const std::string& folder) {
  return std::make_shared<MixdownSink>([folder](const std::string& path) -> std::optional<std::vector<uint8_t>> {
    std::ifstream in(folder + "/" + path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  });
}

// Failures are cached as null too, so a bad path is loaded once and adds one fault however often
// it is played.
std::shared_ptr<const PcmClip> MixdownSink::Clip(const std::string& path) {
  auto it = clips_.find(path);
  if (it != clips_.end()) return it->second;
  std::shared_ptr<const PcmClip> clip;
  std::optional<std::vector<uint8_t>> bytes = loader_ ? loader_(path) : std::nullopt;
  std::string why;
  if (!bytes) faults_.push_back(path + ": no such sound file");
  else if (std::optional<PcmClip> c = ReadWav(*bytes, &why)) clip = std::make_shared<PcmClip>(std::move(*c));
  else faults_.push_back(path + ": " + why);
  clips_.emplace(path, clip);
  return clip;
}

void MixdownSink::Start(uint64_t voice, const std::string& clip, bool loop, float volume) {
  Voice v;
  v.clip = Clip(clip);
  v.loop = loop;
  v.volume = volume;
  // Starting a number already in use replaces its voice, which puts it back at the first sample
  // and clears its pause.
  voices_[voice] = std::move(v);
  cues_.push_back({clip, mix_.size(), !paused_});
}

void MixdownSink::Pause(uint64_t voice) {
  if (auto it = voices_.find(voice); it != voices_.end()) it->second.paused = true;
}
void MixdownSink::Resume(uint64_t voice) {
  if (auto it = voices_.find(voice); it != voices_.end()) it->second.paused = false;
}
void MixdownSink::Stop(uint64_t voice) { voices_.erase(voice); }
void MixdownSink::SetVolume(uint64_t voice, float volume) {
  if (auto it = voices_.find(voice); it != voices_.end()) it->second.volume = volume;
}

std::vector<uint64_t> MixdownSink::TakeEnded() {
  std::vector<uint64_t> out;
  out.swap(ended_);
  return out;
}

void MixdownSink::Render(double seconds) {
  // Written this way round so that NaN is rejected along with zero and negative times.
  if (!(seconds > 0)) return;
  double want = seconds * kRate + owed_;
  auto count = static_cast<size_t>(want);
  // Without the carry the mix would drift behind game time: frames of 1/64 s need 689.0625
  // samples, so every sixteenth such frame yields one extra.
  owed_ = want - static_cast<double>(count);
  std::vector<float> acc(count, 0.0f);
  // Under the global pause every voice holds its place until the pause lifts.
  for (auto it = voices_.begin(); it != voices_.end();) {
    Voice& v = it->second;
    const PcmClip* clip = v.clip.get();
    // A voice with nothing to play ends at once, even if looping or paused, so its source does not
    // wait forever.
    bool ended = !clip || clip->samples.empty();
    if (!ended && !v.paused && !paused_) {
      // Clip samples advanced per mix sample: a 22050 Hz clip steps by 0.5, so each of its samples
      // is used twice.
      const double step = static_cast<double>(clip->rate) / kRate;
      const auto n = static_cast<double>(clip->samples.size());
      const float gain = std::clamp(v.volume, 0.0f, 1.0f);
      for (float& s : acc) {
        if (v.at >= n) {
          if (!v.loop) {
            ended = true;
            break;
          }
          v.at -= n;
        }
        s += gain * clip->samples[static_cast<size_t>(v.at)];
        v.at += step;
      }
      // Catches a one-shot that ran out exactly on the last sample of this block; otherwise its
      // end would be reported a Render late.
      if (!v.loop && v.at >= n) ended = true;
    }
    if (ended) {
      ended_.push_back(it->first);
      it = voices_.erase(it);
    } else {
      ++it;
    }
  }
  mix_.reserve(mix_.size() + count);
  // Silence is appended as well, which keeps the mix length, and so the cue positions, in step
  // with rendered time.
  for (float s : acc) {
    loudestSum_ = std::max(loudestSum_, std::fabs(s));
    mix_.push_back(ToPcm16(s));
  }
}

}  // namespace sf
