#include "platform/core/math.h"

namespace sf {

namespace {
float Wrap360(float degrees) {
  float d = std::fmod(degrees, 360.0f);
  if (d < 0) d += 360.0f;
  if (d >= 360.0f) d -= 360.0f;
  return d;
}
}  // namespace

Vec3 Quat::EulerAngles() const {
  // Read straight from the quaternion of q = Ry * Rx * Rz, in half angles (x, y, z below are
  // the quaternion's components):
  //   w + x = (cx + sx) cos(hy - hz)    y - z = (cx + sx) sin(hy - hz)
  //   w - x = (cx - sx) cos(hy + hz)    y + z = (cx - sx) sin(hy + hz)
  // Every angle comes from a well-conditioned atan2, so rotations survive the round trip also
  // next to the poles x = +-90, where matrix-based readings lose precision.
  float p = std::sqrt((w + x) * (w + x) + (y - z) * (y - z));  // cx + sx, >= 0 for x in [-90, 90]
  float m = std::sqrt((w - x) * (w - x) + (y + z) * (y + z));  // cx - sx
  float hx = detmath::Atan2(p - m, p + m);
  float sum, diff;  // hy + hz, hy - hz
  constexpr float kPole = 1e-6f;
  if (m < kPole) {
    // x = +90: only y - z is defined; put it all in y.
    diff = detmath::Atan2(y - z, w + x);
    sum = diff;
  } else if (p < kPole) {
    // x = -90: only y + z is defined.
    sum = detmath::Atan2(y + z, w - x);
    diff = sum;
  } else {
    sum = detmath::Atan2(y + z, w - x);
    diff = detmath::Atan2(y - z, w + x);
  }
  float ax = 2 * hx, ay = sum + diff, az = sum - diff;
  return {Wrap360(ax * kRadToDeg), Wrap360(ay * kRadToDeg), Wrap360(az * kRadToDeg)};
}

Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
  Vec3 f = forward.Normalized();
  if (f.Length() < 0.5f) return {};
  Vec3 r = Cross(up, f);
  if (r.Length() < 1e-6f) r = Cross(std::fabs(f.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0}, f);
  r = r.Normalized();
  Vec3 u = Cross(f, r);
  // Columns r, u, f form the rotation matrix.
  float m00 = r.x, m01 = u.x, m02 = f.x;
  float m10 = r.y, m11 = u.y, m12 = f.y;
  float m20 = r.z, m21 = u.z, m22 = f.z;
  float trace = m00 + m11 + m22;
  Quat q;
  if (trace > 0) {
    float s = std::sqrt(trace + 1.0f) * 2;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.Normalized();
}

float Quat::Angle(Quat a, Quat b) {
  // The turn from a to b, r = a^-1 * b, measured with atan2: acos of the dot product loses
  // everything below about 0.06 degrees in float.
  Quat r = a.Normalized().Inverse() * b.Normalized();
  float s = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
  return 2.0f * detmath::Atan2(s, std::fabs(r.w)) * kRadToDeg;
}

}  // namespace sf
