#pragma once
// Elementary functions from + - * / and sqrt (each correctly rounded in IEEE arithmetic, as
// are the round, fmod and ldexp beside them), so every build gives the same bits: glibc and
// the browser's libm differ in the last place, and a last bit in a rotation moves a droplet
// and then a pixel, which replays and frame hashes find. Everything is computed in double;
// the float overloads round the double result once. Results are within a few double ulps of
// the true value; sin and cos so up to a million radians, far past anything the game turns.
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

namespace sf::detmath {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kHalfPi = kPi / 2;  // exact: halving only changes the exponent

namespace internal {

inline constexpr std::array<double, 21> kInverseFactorial = [] {
  std::array<double, 21> a{};
  double f = 1;
  for (int n = 0; n < 21; ++n) {
    if (n > 1) f *= n;
    a[static_cast<size_t>(n)] = 1.0 / f;
  }
  return a;
}();

// 1 / (2k + 1), for atan's series.
inline constexpr std::array<double, 24> kInverseOdd = [] {
  std::array<double, 24> a{};
  for (int k = 0; k < 24; ++k) a[static_cast<size_t>(k)] = 1.0 / (2 * k + 1);
  return a;
}();

// pi/2 in three parts, the first two of 33 significant bits, so n * part is exact for the
// quarter-turn counts of moderate angles and the reduction loses nothing to cancellation.
inline constexpr double kHalfPi1 = 1.57079632673412561417e+00;
inline constexpr double kHalfPi2 = 6.07710050630396597660e-11;
inline constexpr double kHalfPi3 = 2.02226624879595063154e-21;

// sin and cos on [-pi/4, pi/4] by their Taylor series, to the x^19 and x^20 terms (the first
// left-out term is below 1e-21 there), in Horner form from the smallest term up.
inline double SinKernel(double x) {
  const double z = x * x;
  double p = kInverseFactorial[19];
  for (int k = 8; k >= 1; --k) p = kInverseFactorial[static_cast<size_t>(2 * k + 1)] - z * p;
  // x - x^3 (1/3! - ...): the correction is under a tenth of x, so x's own bits come through.
  return x - x * z * p;
}

inline double CosKernel(double x) {
  const double z = x * x;
  double q = kInverseFactorial[20];
  for (int k = 9; k >= 2; --k) q = kInverseFactorial[static_cast<size_t>(2 * k)] - z * q;
  // 1 - z/2 + z^2 q, with the rounding of 1 - z/2 carried into the small part.
  const double h = 0.5 * z;
  const double w = 1.0 - h;
  return w + (((1.0 - w) - h) + z * z * q);
}

// atan on [0, 1]: one halving, atan(t) = 2 atan(t / (1 + sqrt(1 + t^2))), brings t under
// tan(pi/8), where the series gains a factor 0.17 a term (a second halving would cost more in
// rounding than the shorter series saves).
inline double AtanUnit(double t) {
  if (t == 1.0) return kPi / 4;
  t = t / (1.0 + std::sqrt(1.0 + t * t));
  const double z = t * t;
  double p = kInverseOdd[23];
  for (int k = 22; k >= 1; --k) p = kInverseOdd[static_cast<size_t>(k)] - z * p;
  return 2.0 * (t - t * z * p);
}

}  // namespace internal

// sin and cos of `radians`; NaN for NaN and the infinities.
inline void SinCos(double radians, double& s, double& c) {
  if (!std::isfinite(radians)) {
    s = c = std::numeric_limits<double>::quiet_NaN();
    return;
  }
  if (radians == 0) {  // keeps sin(-0) = -0
    s = radians, c = 1;
    return;
  }
  // Past a million radians n * kHalfPi1 below is no longer exact: take whole turns off first
  // (fmod is exact), which keeps the result a sine and cosine, if a less precise one.
  if (std::fabs(radians) > 1e6) radians = std::fmod(radians, 2 * kPi);
  // The nearest quarter turn n, and the rest x in [-pi/4, pi/4].
  const double dn = std::round(radians / kHalfPi);
  const double x = ((radians - dn * internal::kHalfPi1) - dn * internal::kHalfPi2) - dn * internal::kHalfPi3;
  const double ps = internal::SinKernel(x), pc = internal::CosKernel(x);
  const int quarter = static_cast<int>(std::fmod(dn, 4.0));
  switch ((quarter + 4) % 4) {
    case 0: s = ps, c = pc; break;
    case 1: s = pc, c = -ps; break;
    case 2: s = -ps, c = -pc; break;
    default: s = -pc, c = ps; break;
  }
}

inline double Sin(double radians) {
  double s = 0, c = 1;
  SinCos(radians, s, c);
  return s;
}

inline double Cos(double radians) {
  double s = 0, c = 1;
  SinCos(radians, s, c);
  return c;
}

inline double Tan(double radians) {
  double s = 0, c = 1;
  SinCos(radians, s, c);
  return s / c;
}

inline double Atan(double x) {
  if (std::isnan(x)) return x;
  const double a = std::fabs(x);
  // Past 1 turn it around: atan(a) = pi/2 - atan(1/a).
  const double r = a <= 1.0 ? internal::AtanUnit(a) : kHalfPi - internal::AtanUnit(1.0 / a);
  return std::signbit(x) ? -r : r;
}

// The angle of (x, y) in [-pi, pi], with the C library's signs and edges: atan2(+-0, +0) = +-0,
// atan2(+-0, -0) = +-pi, the infinities at their eighth turns.
inline double Atan2(double y, double x) {
  if (std::isnan(x) || std::isnan(y)) return x + y;
  const bool down = std::signbit(y), back = std::signbit(x);
  const double ay = std::fabs(y), ax = std::fabs(x);
  double r;
  if (ay == 0) {
    r = back ? kPi : 0.0;
  } else if (ax == 0) {
    r = kHalfPi;
  } else if (std::isinf(ax) && std::isinf(ay)) {
    r = back ? 3 * kPi / 4 : kPi / 4;
  } else if (std::isinf(ax)) {
    r = back ? kPi : 0.0;
  } else if (std::isinf(ay)) {
    r = kHalfPi;
  } else {
    // The smaller over the larger keeps the quotient in [0, 1], away from overflow.
    const double a = ay <= ax ? internal::AtanUnit(ay / ax) : kHalfPi - internal::AtanUnit(ax / ay);
    r = back ? kPi - a : a;
  }
  return down ? -r : r;
}

// acos and asin through half-angle forms that stay well-conditioned up to +-1; NaN outside.
inline double Acos(double x) {
  if (!(x >= -1.0 && x <= 1.0)) return std::numeric_limits<double>::quiet_NaN();
  return 2.0 * Atan2(std::sqrt(1.0 - x), std::sqrt(1.0 + x));
}

inline double Asin(double x) {
  if (!(x >= -1.0 && x <= 1.0)) return std::numeric_limits<double>::quiet_NaN();
  return Atan2(x, std::sqrt((1.0 - x) * (1.0 + x)));
}

inline double Exp(double x);

// e^x - 1, precise also next to 0.
inline double Expm1(double x) {
  if (std::isnan(x) || x == 0) return x;
  if (std::fabs(x) > 0.35) return Exp(x) - 1.0;
  // The series to x^16 / 16!: the first left-out term is below 1e-22 for |x| <= 0.35.
  double p = internal::kInverseFactorial[16];
  for (int n = 15; n >= 2; --n) p = p * x + internal::kInverseFactorial[static_cast<size_t>(n)];
  return x + x * x * p;
}

// e^x; infinity past the largest double, 0 below the smallest.
inline double Exp(double x) {
  if (std::isnan(x)) return x;
  if (x > 709.8) return std::numeric_limits<double>::infinity();
  if (x < -745.2) return 0.0;
  // x = k ln2 + r with |r| <= ln2/2 (ln2 in two parts, the first of 32 bits so k times it is
  // exact), then e^r by its series and 2^k exactly.
  constexpr double kLn2Hi = 6.93147180369123816490e-01, kLn2Lo = 1.90821492927058770002e-10;
  constexpr double kInvLn2 = 1.44269504088896338700e+00;
  const double q = x * kInvLn2;
  const int k = static_cast<int>(q >= 0 ? q + 0.5 : q - 0.5);
  const double r = (x - k * kLn2Hi) - k * kLn2Lo;
  return std::ldexp(1.0 + Expm1(r), k);
}

inline double Tanh(double x) {
  if (std::isnan(x) || x == 0) return x;
  const double a = std::fabs(x);
  // tanh(a) = -m / (2 + m) with m = e^(-2a) - 1; past 22 it is 1 to the last bit.
  double t = 1.0;
  if (a < 22) {
    const double m = Expm1(-2 * a);
    t = -m / (2.0 + m);
  }
  return std::signbit(x) ? -t : t;
}

// Float arguments: computed in double and rounded once, the same on every build.
inline void SinCos(float x, float& s, float& c) {
  double ds = 0, dc = 1;
  SinCos(static_cast<double>(x), ds, dc);
  s = static_cast<float>(ds), c = static_cast<float>(dc);
}
inline float Sin(float x) { return static_cast<float>(Sin(static_cast<double>(x))); }
inline float Cos(float x) { return static_cast<float>(Cos(static_cast<double>(x))); }
inline float Tan(float x) { return static_cast<float>(Tan(static_cast<double>(x))); }
inline float Atan(float x) { return static_cast<float>(Atan(static_cast<double>(x))); }
inline float Atan2(float y, float x) { return static_cast<float>(Atan2(static_cast<double>(y), static_cast<double>(x))); }
inline float Acos(float x) { return static_cast<float>(Acos(static_cast<double>(x))); }
inline float Asin(float x) { return static_cast<float>(Asin(static_cast<double>(x))); }
inline float Exp(float x) { return static_cast<float>(Exp(static_cast<double>(x))); }
inline float Tanh(float x) { return static_cast<float>(Tanh(static_cast<double>(x))); }

}  // namespace sf::detmath
