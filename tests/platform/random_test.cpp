// The game's random source: a seed repeats its numbers, and draws stay in their half-open range.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/random.h"

namespace sf {
namespace {

std::vector<int32_t> Draws(Random& r, int n) {
  std::vector<int32_t> out;
  for (int i = 0; i < n; ++i) out.push_back(r.Range(0, 1000));
  return out;
}

TEST(Random, ASeedRepeatsItsNumbers) {
  Random a(42), b(42), c(43);
  auto first = Draws(a, 64);
  EXPECT_EQ(first, Draws(b, 64));
  EXPECT_NE(first, Draws(c, 64));
  a.Seed(42);
  EXPECT_EQ(Draws(a, 64), first) << "reseeding starts the sequence again";
  // Pinned: our own generator and reduction give these numbers with every standard library,
  // so a seeded bidding run repeats on the web build too.
  Random pinned(1);
  EXPECT_EQ(Draws(pinned, 4), (std::vector<int32_t>{557, 522, 900, 383}));
}

TEST(Random, EveryValueOfASmallRangeComesUpAndNoneOutside) {
  Random r(9);
  int seen[3] = {};
  for (int i = 0; i < 3000; ++i) {
    int32_t v = r.Range(-1, 2);
    ASSERT_GE(v, -1);
    ASSERT_LT(v, 2);
    ++seen[v + 1];
  }
  for (int count : seen) EXPECT_GT(count, 800);
}

}  // namespace
}  // namespace sf
