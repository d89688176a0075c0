/*
 * Expands a seed into four words of state, which Next() mixes in place and Range() reduces to an
 * interval, so the same seed and order of calls repeat the same numbers.
 */
#include "platform/core/random.h"

#include <chrono>

namespace sf {

namespace {
uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}
uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

Random::Random() {
  Seed(static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) ^
       static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
}

void Random::Seed(uint64_t seed) {
  seed_ = seed;
  uint64_t x = seed;
  // x moves on with each call, so the four words come from different inputs and cannot all be
  // zero, a state Next() would never leave.
  for (uint64_t& s : state_) s = SplitMix(x);
}

// xoshiro256**: small, fast and well distributed.
uint64_t Random::Next() {
  const uint64_t result = Rotl(state_[1] * 5, 7) * 9;
  const uint64_t t = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = Rotl(state_[3], 45);
  return result;
}

int32_t Random::Range(int32_t min, int32_t max) {
  if (max <= min) return min;
  // The span fits 32 bits unsigned even for the full int32 range; rejection keeps it unbiased.
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - static_cast<int64_t>(min));
  // The largest multiple of span in 64 bits: for span 10 it ends in 610, so the top six values are
  // drawn again.
  const uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  uint64_t r;
  do r = Next();
  while (r >= limit);
  return static_cast<int32_t>(static_cast<int64_t>(min) + static_cast<int64_t>(r % span));
}

}  // namespace sf
