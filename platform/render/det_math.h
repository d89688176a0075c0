#pragma once
// Trigonometry from + - * / only, so every build (glibc, the browser's libm) gives the same
// bits: frames are compared byte for byte, and libm's sin and tan differ in the last place.
#include <cstdint>

namespace sf::detmath {

inline constexpr double kPi = 3.14159265358979323846;

// sin and cos of `radians` (double precision, any finite angle of moderate size).
inline void SinCos(double radians, double& s, double& c) {
  // Reduce to [-pi/4, pi/4] and a quadrant; the series there converges in a few terms.
  double q = radians / (kPi / 2);
  int64_t n = static_cast<int64_t>(q >= 0 ? q + 0.5 : q - 0.5);
  double x = radians - static_cast<double>(n) * (kPi / 2);
  double x2 = x * x;
  double ps = x, pc = 1, ts = x, tc = 1;
  for (int k = 1; k <= 10; ++k) {
    ts *= -x2 / static_cast<double>((2 * k) * (2 * k + 1));
    tc *= -x2 / static_cast<double>((2 * k - 1) * (2 * k));
    ps += ts;
    pc += tc;
  }
  switch (((n % 4) + 4) % 4) {
    case 0: s = ps, c = pc; break;
    case 1: s = pc, c = -ps; break;
    case 2: s = -ps, c = -pc; break;
    default: s = -pc, c = ps; break;
  }
}

inline double Tan(double radians) {
  double s = 0, c = 1;
  SinCos(radians, s, c);
  return s / c;
}

}  // namespace sf::detmath
