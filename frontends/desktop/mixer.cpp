/*
 * Sums playing clips into 16-bit mono samples for whoever calls Mix. Voices with an id are
 * started, paused and stopped by that id, and Mix hands back the ids that ran out; one-shot cues
 * have no id and end unreported. Both kinds take their samples from one cache of loaded clips.
 */
#include "frontends/desktop/mixer.h"

#include "platform/audio/mixdown.h"

#include <algorithm>

namespace sf {

std::shared_ptr<const Mixer::Samples> Mixer::Clip(const std::string& path) {
  auto it = clips_.find(path);
  // A failed load is cached as null too, so a missing file is tried only once.
  if (it == clips_.end()) it = clips_.emplace(path, loader_ ? loader_(path) : nullptr).first;
  return it->second;
}

void Mixer::Start(uint64_t voice, const std::string& clip, bool loop, float volume) {
  Voice v;
  v.clip = Clip(clip);
  v.loop = loop;
  v.volume = volume;
  // Reusing an id replaces its voice without reporting the old one as ended.
  voices_[voice] = std::move(v);
}

void Mixer::Pause(uint64_t voice) {
  if (auto it = voices_.find(voice); it != voices_.end()) it->second.paused = true;
}
void Mixer::Resume(uint64_t voice) {
  if (auto it = voices_.find(voice); it != voices_.end()) it->second.paused = false;
}
void Mixer::Stop(uint64_t voice) { voices_.erase(voice); }
void Mixer::SetVolume(uint64_t voice, float volume) {
  if (auto it = voices_.find(voice); it != voices_.end()) it->second.volume = volume;
}

void Mixer::PlayOnce(const std::string& clip, float volume) {
  Voice v;
  v.clip = Clip(clip);
  v.volume = volume;
  if (v.clip) once_.push_back(std::move(v));
}

namespace {

// Adds a voice into the accumulator; answers false when a one-shot clip has ended.
bool Add(std::vector<int32_t>& acc, Mixer::Samples const* clip, size_t& at, bool loop, float volume) {
  if (!clip || clip->empty()) return false;
  // Gain in 256ths: volume 0.5 gives 128, so a sample of 1000 adds 128000 >> 8 = 500.
  const int32_t gain = static_cast<int32_t>(std::clamp(volume, 0.0f, 1.0f) * 256.0f);
  for (int32_t& s : acc) {
    if (at >= clip->size()) {
      if (!loop) return false;
      at = 0;
    }
    s += ((*clip)[at++] * gain) >> 8;
  }
  // A clip that ends exactly with the buffer counts as ended now, not one call later.
  return loop || at < clip->size();
}

}  // namespace

void Mixer::Mix(int16_t* out, size_t count, std::vector<uint64_t>& ended) {
  std::vector<int32_t> acc(count, 0);
  for (auto it = voices_.begin(); it != voices_.end();) {
    Voice& v = it->second;
    bool going = true;
    if (!v.paused) {
      // While the game's audio is paused, voices hold where they are.
      if (paused_) {
        ++it;
        continue;
      }
      // A voice with no clip ends here, so its id is still reported.
      going = Add(acc, v.clip.get(), v.at, v.loop, v.volume);
    }
    if (!going) {
      ended.push_back(it->first);
      it = voices_.erase(it);
    } else {
      ++it;
    }
  }
  if (!paused_) {
    for (auto it = once_.begin(); it != once_.end();)
      it = Add(acc, it->clip.get(), it->at, false, it->volume) ? it + 1 : once_.erase(it);
  } else {
    // Cues are dropped while paused, so none sound late on resuming.
    once_.clear();
  }
  // Through the game's limiter, as its own mixdown sums: loud moments bend instead of clipping.
  for (size_t i = 0; i < count; ++i) out[i] = ToPcm16(static_cast<float>(acc[i]) / 32767.0f);
}

}  // namespace sf
