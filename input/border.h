#pragma once
// Keeps an object's local position between two bounds on one axis.
#include <cstdint>

#include "input/drag_one_way.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace sf {

enum class BorderAxis : int32_t { x = 0, y = 1 };

struct MaxAndMin {
  float max = 0;
  float min = 0;

  MaxAndMin& Reset();
  // Bounds -value and value.
  MaxAndMin& AutoCompletion(float value);
  // The lower bound is tested first: with min above max, values below min become min and
  // all others max.
  float Clamp(float v) const { return v < min ? min : (v > max ? max : v); }
};

class Border {
 public:
  BorderAxis borderAxis = BorderAxis::x;
  Ref<GameObject> moveObject;
  MaxAndMin maxAndMin;

  Border() = default;
  explicit Border(GameObject* _moveObject) : moveObject(_moveObject) {}
  // The direction lock is not consulted; it is part of the form callers use.
  Border(GameObject* _moveObject, const LockDirection& lockDirection, BorderAxis _borderAxis);

  Border& SetMoveObject(GameObject* object);
  Border& SetBorderAxis(BorderAxis axis);
  Border& CompletionMaxAndMin(float targetDistance);
  Border& SetMaxAndMin(float targetDistance) { return CompletionMaxAndMin(targetDistance); }
  Border& SetMaxAndMin(const MaxAndMin& bounds);
  // Clamps the object's local position on the axis once.
  Border& RunLocalBorder();

  Vec3 pos() const { return pos_; }

 private:
  Vec3 pos_;
};

}  // namespace sf

SF_ENUM_NAMES(sf::BorderAxis, {"x", sf::BorderAxis::x}, {"y", sf::BorderAxis::y})
