#pragma once
// The game's one source of random numbers, an engine service: `engine.Service<Random>()`.
// It is seeded from the clock unless told otherwise (the runner's --seed), and its sequence
// is our own generator and reduction, so a seed gives the same numbers with every standard
// library (the web build's libc++ included).
#include <cstdint>

namespace sf {

class Random {
 public:
  Random();  // seeded from the clock
  explicit Random(uint64_t seed) { Seed(seed); }

  void Seed(uint64_t seed);
  uint64_t seed() const { return seed_; }

  // A uniform integer with min <= value < max; min itself when the range is empty
  // (max <= min).
  int32_t Range(int32_t min, int32_t max);
  // 64 uniform bits.
  uint64_t Next();

 private:
  uint64_t seed_ = 0;
  uint64_t state_[4] = {};
};

}  // namespace sf
