#pragma once
// Headings of moved objects: Turn eases toward one of two angles by the sign of a value,
// Rotate faces a direction given on the screen plane as a heading on the ground.
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace sf {

// Normalised linear interpolation along the shorter way, t clamped to [0, 1].
Quat NlerpClamped(Quat a, Quat b, float t);

struct Turn {
  Ref<GameObject> turnObject;
  float turnSpeed = 0;
  float maxAngle = 0;  // degrees, for a positive value
  float minAngle = 0;  // degrees, for a negative value

  // maxAngle for a positive value, minAngle for a negative one, the value itself otherwise
  // (0, or NaN).
  Turn& SetTurnValue(float value);
  Turn& SetFrame(float frame);
  // One easing step: keeps the tilt about x, heads toward the value, drops the roll.
  Turn& Execute();

  float frame() const { return frame_; }
  float value() const { return value_; }

 private:
  float frame_ = 0;
  float value_ = 0;
};

struct Rotate {
  // Turns `transform` to look at (p.x + direction.x, p.y, p.z + direction.y), world up as up.
  static void RotateCharacter(GameObject& transform, Vec3 direction);
};

}  // namespace sf
