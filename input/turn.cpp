/*
 * Eases an object's rotation toward a chosen heading, or points an object along a ground direction
 * at once. For easing, SetTurnValue picks the angle and SetFrame the time step; both are kept
 * between calls, and Execute applies one step from them.
 */
#include "input/turn.h"

#include "platform/reflect/reflect.h"

namespace sf {

SF_RECORD(Turn) {
  t.Field("turnObject", &Turn::turnObject);
  t.Field("turnSpeed", &Turn::turnSpeed);
  t.Field("maxAngle", &Turn::maxAngle);
  t.Field("minAngle", &Turn::minAngle);
}

Quat NlerpClamped(Quat a, Quat b, float t) {
  t = Clamp01(t);
  // Only NaN differs from itself; it counts as 0 here, so the rotation stays at a.
  if (!(t == t)) t = 0;
  float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  // A quaternion and its negative are the same rotation, so flipping b when the dot product is
  // negative makes the blend take the shorter way.
  if (dot < 0) b = {-b.x, -b.y, -b.z, -b.w};
  Quat q{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
  return q.Normalized();
}

Turn& Turn::SetTurnValue(float value) {
  if (value > 0) value_ = maxAngle;
  else if (value < 0) value_ = minAngle;
  else value_ = value;
  return *this;
}

Turn& Turn::SetFrame(float frame) {
  frame_ = frame;
  return *this;
}

Turn& Turn::Execute() {
  GameObject* o = turnObject.Get();
  if (!o) return *this;
  Quat q = o->rotation();
  Vec3 e = q.EulerAngles();
  Quat goal = Quat::Euler({e.x, value_, 0});
  // A frame of 0.02 and a turnSpeed of 5 give 0.1, a tenth of the remaining way per call.
  float t = frame_ * turnSpeed;
  // t of 1 or more lands exactly on the goal.
  o->SetRotation(Clamp01(t) >= 1 ? goal : NlerpClamped(q, goal, t));
  return *this;
}

void Rotate::RotateCharacter(GameObject& transform, Vec3 direction) {
  Vec3 p = transform.position();
  // Screen y becomes ground z and the height is kept, so the object stays level: from (5, 0, 5),
  // direction (1, 2) looks at (6, 0, 7).
  transform.LookAt({p.x + direction.x, p.y, p.z + direction.y}, {0, 1, 0});
}

}  // namespace sf
