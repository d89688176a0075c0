/*
 * Runs the drag as a few flags that each OnEnable resets. A began touch from the touch controller
 * lifts blockTouch_, Update then measures the held finger's movement against lockDirection, and a
 * stroke past the threshold sets the block again and enables the animator. Arrival is judged apart
 * from the finger, by local x, and leads to InvokeFinishMove, which isFinishMove_ limits to one
 * run per enable.
 */
#include "input/drag_one_way.h"

#include <algorithm>

#include "input/touch_controller.h"
#include "painting/paper.h"
#include "platform/core/engine.h"
#include "platform/reflect/reflect.h"

namespace sf {

SF_RECORD(LockDirection) {
  t.Field("directionEnum", &LockDirection::directionEnum);
  t.Field("swapValue", &LockDirection::swapValue);
  t.Field("right", &LockDirection::right);
  t.Field("left", &LockDirection::left);
  t.Field("up", &LockDirection::up);
  t.Field("down", &LockDirection::down);
}

SF_COMPONENT(DragOneWay, Component) {
  t.Field("lockDirection", &DragOneWay::lockDirection);
  t.Field("dragAnim", &DragOneWay::dragAnim);
  t.Field("moveTransform", &DragOneWay::moveTransform);
  t.Field("target", &DragOneWay::target);
  t.Field("OnEnableEvent", &DragOneWay::OnEnableEvent);
  t.Field("onBeganMove", &DragOneWay::onBeganMove);
  t.Field("onFinishMove", &DragOneWay::onFinishMove);
  t.Field("nextLayerWhenFinishMove", &DragOneWay::nextLayerWhenFinishMove);
  t.Op("InvokeBeganMove", &DragOneWay::InvokeBeganMove);
  t.Op("InvokeFinishMove", &DragOneWay::InvokeFinishMove);
  t.Op("InvokeOnEnable", &DragOneWay::InvokeOnEnable);
  t.State("canDrag", &DragOneWay::canDrag);
  t.State("blockTouch", &DragOneWay::blockTouch);
  t.State("isFinishMove", &DragOneWay::isFinishMove);
  t.State("entranceLeft", &DragOneWay::entranceLeft);
}
SF_COMPONENT(BowlDrag, DragOneWay) {}
SF_COMPONENT(PaperDrag, DragOneWay) {}

LockDirection& LockDirection::Start() {
  // Left at 0, the threshold would let the slightest movement in the allowed direction pass as a
  // stroke.
  if (swapValue == 0) swapValue = 50;
  return EditDirection();
}

LockDirection& LockDirection::EditDirection() {
  right = directionEnum == LockDirectionEnum::right;
  left = directionEnum == LockDirectionEnum::left;
  up = directionEnum == LockDirectionEnum::up;
  down = directionEnum == LockDirectionEnum::down;
  return *this;
}

// Movement on the other axis is not looked at: with left and a threshold of 50, (-51, 200) passes
// and (-50, 0) does not.
bool LockDirection::Allowed(Vec3 d) const {
  return (right && swapValue < d.x) || (left && d.x < -swapValue) || (up && swapValue < d.y) ||
         (down && d.y < -swapValue);
}

void DragOneWay::InvokeBeganMove() {
  // A touch that begins before the tool is in view is not the player's answer to it.
  if (entranceLeft_ > 0) return;
  onBeganMove.Invoke();
  canDrag_ = true;
  blockTouch_ = false;
}

bool DragOneWay::isArrive() const {
  GameObject* moving = moveTransform.Get();
  GameObject* goal = target.Get();
  return moving && goal && moving->localPosition().x >= goal->localPosition().x;
}

void DragOneWay::InvokeFinishMove() {
  if (isFinishMove_) return;
  // Set before the listeners run, so one that calls back here cannot finish the move a second
  // time.
  isFinishMove_ = true;
  onFinishMove.Invoke();
  if (nextLayerWhenFinishMove)
    if (Paper* paper = Paper::Instance()) paper->NextStep();
}

void DragOneWay::OnEnable() {
  // Raised before the reset, so flags that a listener changes here are overwritten below.
  OnEnableEvent.Invoke();
  if (TouchController* touch = TouchController::Instance())
    touch->touchEvents.onBeganTouchEvent.AddListener(this, "InvokeBeganMove", [this] { InvokeBeganMove(); });
  if (Animator* anim = dragAnim.Get()) anim->SetEnabled(false);
  blockTouch_ = true;
  isFinishMove_ = false;
  canDrag_ = false;
  entranceLeft_ = kEntrance;
  // Without this, the place reached in the last run would count as arrival in the next Update.
  if (GameObject* moving = moveTransform.Get()) moving->SetLocalPosition({0, 0, 0});
}

void DragOneWay::Start() { lockDirection.Start(); }

void DragOneWay::Update() {
  if (entranceLeft_ > 0) entranceLeft_ = std::max(0.0f, entranceLeft_ - engine().deltaTime());
  TouchController* touch = TouchController::Instance();
  // With steady frames of 0.02 s the first hold gives a press time of 0.02, which is not greater,
  // so movement counts from the second hold.
  bool can = touch && touch->isTouch() && touch->pressTime() > engine().deltaTime() && !blockTouch_;
  if (can) {
    Vec2 move = touch->touch().deltaPosition;
    swap_ = {move.x, move.y, 0};
    if (lockDirection.Allowed(swap_)) {
      blockTouch_ = true;
      if (Animator* anim = dragAnim.Get()) anim->SetEnabled(true);
    }
  } else {
    swap_ = {};
  }
  // Outside the touch branch, since the animation goes on after the finger has lifted.
  if (isArrive()) InvokeFinishMove();
}

void DragOneWay::OnDisable() {
  if (TouchController* touch = TouchController::Instance())
    touch->touchEvents.onBeganTouchEvent.RemoveListener(this, "InvokeBeganMove");
}

}  // namespace sf
