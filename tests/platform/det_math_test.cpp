// The engine's own elementary functions: close to the C library's across their ranges, and
// exact where the C library is exact (zeros, signs, quadrants, the ends of acos and asin).
#include "platform/core/det_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

namespace dm = sf::detmath;

// Distance in units of the last place, across zero too.
int64_t Ulps(double a, double b) {
  // Maps the bit pattern to an integer that rises with the value. A negative double reads as a
  // negative integer that falls as the value rises, so it is mirrored: -0.0 has the bits of the
  // int64 minimum and becomes 0, the same as +0.0, and the smallest negative denormal becomes -1.
  auto ordered = [](double v) {
    int64_t i = 0;
    std::memcpy(&i, &v, sizeof i);
    return i < 0 ? std::numeric_limits<int64_t>::min() - i : i;
  };
  const int64_t d = ordered(a) - ordered(b);
  return d < 0 ? -d : d;
}

// One row of the accuracy sweep: inputs are drawn between lo and hi, and ours is measured against
// libm at each of them.
struct Unary {
  const char* name;
  double (*ours)(double);
  double (*libm)(double);
  double lo, hi;
};

TEST(DetMath, WithinAFewUlpsOfTheCLibrary) {
  // Narrow rows repeat a function near zero because the wide ones hardly reach it: of 20000 draws
  // from -1000 to 1000, about 0.02 are expected within 1e-3 of zero.
  const Unary cases[] = {
      {"sin", dm::Sin, [](double x) { return std::sin(x); }, -1000, 1000},
      {"cos", dm::Cos, [](double x) { return std::cos(x); }, -1000, 1000},
      {"sin small", dm::Sin, [](double x) { return std::sin(x); }, -1e-3, 1e-3},
      {"cos small", dm::Cos, [](double x) { return std::cos(x); }, -1e-3, 1e-3},
      {"tan", dm::Tan, [](double x) { return std::tan(x); }, -20, 20},
      {"atan", dm::Atan, [](double x) { return std::atan(x); }, -1e4, 1e4},
      {"atan near 0", dm::Atan, [](double x) { return std::atan(x); }, -2, 2},
      {"acos", dm::Acos, [](double x) { return std::acos(x); }, -1, 1},
      {"asin", dm::Asin, [](double x) { return std::asin(x); }, -1, 1},
      {"exp", dm::Exp, [](double x) { return std::exp(x); }, -700, 700},
      {"exp near 0", dm::Exp, [](double x) { return std::exp(x); }, -2, 2},
      {"expm1", dm::Expm1, [](double x) { return std::expm1(x); }, -1, 1},
      {"tanh", dm::Tanh, [](double x) { return std::tanh(x); }, -25, 25},
  };
  // The seed is fixed and all the sweeps share this generator, so adding or moving a row changes
  // the inputs of those after it.
  std::mt19937_64 rng(7);
  for (const Unary& c : cases) {
    std::uniform_real_distribution<double> pick(c.lo, c.hi);
    int64_t worst = 0;
    double at = 0;
    for (int i = 0; i < 20000; ++i) {
      const double x = pick(rng);
      const int64_t u = Ulps(c.ours(x), c.libm(x));
      // Keeps the input of the first worst result, so that a failure names a value to reproduce it
      // with.
      if (u > worst) worst = u, at = x;
    }
    EXPECT_LE(worst, 4) << c.name << " at " << at << ": " << c.ours(at) << " against " << c.libm(at);
  }
  // Angles at and next to the quarter turns, where the reduction must keep every bit.
  for (int k = -64; k <= 64; ++k) {
    for (double off : {0.0, 1e-9, -1e-9, 0.3, -0.3}) {
      const double x = k * (dm::kPi / 4) + off;
      // Where the sine is nearly zero, a unit in the last place is too tiny to measure by. At k =
      // 4 with no offset, x is pi rounded to a double and the sine about 1.2e-16, so it is
      // skipped; with an offset of 1e-9 it is about 1e-9 and is checked.
      if (std::fabs(std::sin(x)) > 1e-12) {
        EXPECT_LE(Ulps(dm::Sin(x), std::sin(x)), 4) << "sin " << x;
      }
      if (std::fabs(std::cos(x)) > 1e-12) {
        EXPECT_LE(Ulps(dm::Cos(x), std::cos(x)), 4) << "cos " << x;
      }
    }
  }
  std::uniform_real_distribution<double> plane(-50, 50);
  int64_t worst = 0;
  for (int i = 0; i < 20000; ++i) {
    // Every seventh x shrinks to within 5e-5 of zero, which puts those points close to the
    // vertical axis, where y / x is huge.
    const double y = plane(rng), x = i % 7 == 0 ? plane(rng) * 1e-6 : plane(rng);
    worst = std::max(worst, Ulps(dm::Atan2(y, x), std::atan2(y, x)));
  }
  EXPECT_LE(worst, 4) << "atan2";
}

TEST(DetMath, ExactWhereTheCLibraryIsExact) {
  const double inf = std::numeric_limits<double>::infinity();
  const double pi = dm::kPi, half = dm::kPi / 2;
  struct Case {
    std::string what;
    double got, want;
  };
  const std::vector<Case> cases = {
      {"sin(0)", dm::Sin(0.0), 0.0},
      {"sin(-0)", dm::Sin(-0.0), -0.0},
      {"cos(0)", dm::Cos(0.0), 1.0},
      {"cos(-0)", dm::Cos(-0.0), 1.0},
      {"tan(0)", dm::Tan(0.0), 0.0},
      {"atan(0)", dm::Atan(0.0), 0.0},
      {"atan(-0)", dm::Atan(-0.0), -0.0},
      {"atan(1)", dm::Atan(1.0), pi / 4},
      {"atan(inf)", dm::Atan(inf), half},
      {"atan(-inf)", dm::Atan(-inf), -half},
      {"acos(1)", dm::Acos(1.0), 0.0},
      {"acos(-1)", dm::Acos(-1.0), pi},
      {"acos(0)", dm::Acos(0.0), half},
      {"asin(1)", dm::Asin(1.0), half},
      {"asin(-1)", dm::Asin(-1.0), -half},
      {"asin(0)", dm::Asin(0.0), 0.0},
      {"asin(-0)", dm::Asin(-0.0), -0.0},
      {"exp(0)", dm::Exp(0.0), 1.0},
      {"exp(1000)", dm::Exp(1000.0), inf},
      {"exp(-1000)", dm::Exp(-1000.0), 0.0},
      {"expm1(-0)", dm::Expm1(-0.0), -0.0},
      {"tanh(0)", dm::Tanh(0.0), 0.0},
      {"tanh(-0)", dm::Tanh(-0.0), -0.0},
      {"tanh(30)", dm::Tanh(30.0), 1.0},
      {"tanh(-inf)", dm::Tanh(-inf), -1.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.got, c.want) << c.what;
    // The comparison above takes 0.0 and -0.0 as equal, so the sign needs its own check.
    EXPECT_EQ(std::signbit(c.got), std::signbit(c.want)) << c.what << " has the wrong sign";
  }
  // atan2's quadrants, axes, signed zeros and infinities, bit for bit as the C library.
  const double edges[] = {0.0, -0.0, 1.0, -1.0, 2.5, -2.5, 1e-300, -1e-300, 1e300, -1e300, inf, -inf};
  // Pairs such as 1e300 with 1e-300 make y / x overflow or underflow, and the sign of a zero picks
  // the side: atan2(0.0, -1.0) is pi, atan2(-0.0, -1.0) is -pi.
  for (double y : edges) {
    for (double x : edges) {
      const double got = dm::Atan2(y, x), want = std::atan2(y, x);
      EXPECT_EQ(got, want) << "atan2(" << y << ", " << x << ")";
      EXPECT_EQ(std::signbit(got), std::signbit(want)) << "atan2(" << y << ", " << x << ") sign";
    }
  }
  // Angles past any integer's range still give a sine and cosine of a turn.
  for (double a : {1e19, -3e300, std::numeric_limits<double>::max()}) {
    // Checks only that the two results belong to one angle, not which angle it is.
    const double s = dm::Sin(a), c = dm::Cos(a);
    EXPECT_NEAR(s * s + c * c, 1.0, 1e-15) << a;
  }
  // NaN in, or out of the domain: NaN out.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // NaN is unequal even to itself, so these cannot go in the table of exact values above.
  for (double v : {dm::Sin(inf), dm::Cos(-inf), dm::Sin(nan), dm::Atan(nan), dm::Atan2(nan, 1.0), dm::Atan2(1.0, nan),
                   dm::Acos(1.0000001), dm::Acos(-2.0), dm::Asin(nan), dm::Asin(3.0), dm::Exp(nan), dm::Tanh(nan)})
    EXPECT_TRUE(std::isnan(v));
}

}  // namespace
