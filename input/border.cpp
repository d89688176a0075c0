/*
 * Holds an object to a range on one local axis. The setters return the border itself, so target,
 * axis and bounds can be chained before RunLocalBorder applies them; the clamp happens only when
 * that is called.
 */
#include "input/border.h"

#include "platform/reflect/reflect.h"

namespace sf {

SF_RECORD(MaxAndMin) {
  t.Field("max", &MaxAndMin::max);
  t.Field("min", &MaxAndMin::min);
}

MaxAndMin& MaxAndMin::Reset() {
  max = 0;
  min = 0;
  return *this;
}

MaxAndMin& MaxAndMin::AutoCompletion(float value) {
  max = value;
  // 3 gives -3 to 3, while -3 puts min above max, the case described at Clamp.
  min = -value;
  return *this;
}

Border::Border(GameObject* _moveObject, const LockDirection&, BorderAxis _borderAxis)
    : borderAxis(_borderAxis), moveObject(_moveObject) {}

Border& Border::SetMoveObject(GameObject* object) {
  moveObject = object;
  return *this;
}

Border& Border::SetBorderAxis(BorderAxis axis) {
  borderAxis = axis;
  return *this;
}

Border& Border::CompletionMaxAndMin(float targetDistance) {
  maxAndMin.AutoCompletion(targetDistance);
  return *this;
}

Border& Border::SetMaxAndMin(const MaxAndMin& bounds) {
  maxAndMin = bounds;
  return *this;
}

Border& Border::RunLocalBorder() {
  GameObject* o = moveObject.Get();
  if (!o) return *this;
  pos_ = o->localPosition();
  if (borderAxis == BorderAxis::y) pos_.y = maxAndMin.Clamp(pos_.y);
  else if (borderAxis == BorderAxis::x) pos_.x = maxAndMin.Clamp(pos_.x);
  // The unclamped axes go back as they were read. If the object is gone, pos_ keeps its earlier
  // value.
  o->SetLocalPosition(pos_);
  return *this;
}

}  // namespace sf
