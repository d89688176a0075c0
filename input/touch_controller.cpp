/*
 * Turns the first finger's record into began, hold and end events and keeps the press time and the
 * movement that go with them. In mobile mode OnInput copies the record, then dispatches on its
 * phase; began and hold first feed the active position to DeltaPosition, so listeners already read
 * this frame's movement. The pc mode polls nothing here: it answers positions from the mouse and
 * movement from DeltaPosition.
 */
#include "input/touch_controller.h"

#include "platform/core/engine.h"
#include "platform/reflect/reflect.h"

namespace sf {

SF_RECORD(TouchEvents) {
  t.Field("onBeganTouchEvent", &TouchEvents::onBeganTouchEvent);
  t.Field("onHoldEvent", &TouchEvents::onHoldEvent);
  t.Field("onEndTouchEvent", &TouchEvents::onEndTouchEvent);
}

SF_RECORD(DeltaPosition) {
  t.Field("secondTouch", &DeltaPosition::secondTouch);
  t.Field("result", &DeltaPosition::result);
  t.Field("firstTouch", &DeltaPosition::firstTouch);
  t.Field("keepValue", &DeltaPosition::keepValue);
}

SF_COMPONENT(TouchController, Component) {
  t.Field("inputType", &TouchController::inputType);
  t.Field("touchEvents", &TouchController::touchEvents);
  t.Field("deltaPosition", &TouchController::deltaPosition);
  t.Op("InvokeEndTouch", &TouchController::InvokeEndTouch);
  t.State("pressTime", &TouchController::pressTime);
  t.State("isTouch", &TouchController::isTouch);
  t.StateOf("touchPosition", [](const TouchController& c) { return c.touch().position; });
  t.StateOf("activePosition", [](const TouchController& c) { return c.activePosition(); });
}

DeltaPosition& DeltaPosition::CalculateTouch(Vec3 pos) {
  // The difference must be taken before firstTouch is overwritten, or it would always be zero.
  // With firstTouch (10, 20) and pos (13, 24) the result is (3, 4), and the next call measures
  // from (13, 24).
  result = pos - firstTouch;
  firstTouch = pos;
  secondTouch = pos;
  return *this;
}

Vec3 DeltaPosition::getTouchPosition() {
  // Keeps the old x, because the next line overwrites it while building the turned vector. A
  // result of (3, 4) becomes (-4, 3) and the caller gets (4, -3). Since the turned value is
  // stored, a second read without a new CalculateTouch gives another answer.
  keepValue = result.x;
  result = {-result.y, keepValue, 0};
  return -result;
}

void TouchController::OnCreate() {
  if (ClaimInstance(this)) ReceiveInput();
}

// At a steady 0.02 s a frame, the first hold brings the press time to 0.02, which is not above
// 0.02; the second brings it to 0.04 and movement is allowed.
bool TouchController::canMove() const { return isTouch_ && pressTime_ > engine().deltaTime(); }

Vec3 TouchController::activePosition() const {
  switch (inputType) {
    case InputType::mobile: return {touch_.position.x, touch_.position.y, 0};
    case InputType::pc: {
      Vec2 mouse = engine().input().mousePosition();
      return {mouse.x, mouse.y, 0};
    }
  }
  return {};
}

Vec3 TouchController::getTouchPosition() {
  switch (inputType) {
    case InputType::mobile: return {touch_.deltaPosition.x, touch_.deltaPosition.y, 0};
    case InputType::pc: return deltaPosition.getTouchPosition();
  }
  return {};
}

// Polled in the frame's input phase, so every other component's step of this frame sees
// this frame's touch.
void TouchController::OnInput() {
  if (inputType != InputType::mobile) return;
  const Input& input = engine().input();
  int fingers = input.touchCount();
  isTouch_ = fingers > 0;
  // With no finger down touch_ and the press time keep their last values, so readers must check
  // isTouch() to know whether they are current.
  if (fingers < 1) return;
  // Copied before any dispatch, so every listener of this frame reads this frame's record.
  touch_ = input.GetTouch(0);
  switch (touch_.phase) {
    case TouchPhase::Began: InvokeBeganTouch(); break;
    case TouchPhase::Moved:
    case TouchPhase::Stationary: HoldTouch(); break;
    case TouchPhase::Ended: InvokeEndTouch(); break;
    case TouchPhase::Cancelled: break;
  }
}

void TouchController::InvokeBeganTouch() {
  deltaPosition.CalculateTouch(activePosition());
  touchEvents.InvokeBeganTouch();
  // After the listeners: a began listener still reads the previous touch's press time.
  pressTime_ = 0;
}

void TouchController::HoldTouch() {
  deltaPosition.CalculateTouch(activePosition());
  // Added before the dispatch, so the first hold event after a began already carries one frame's
  // time, not 0.
  pressTime_ += engine().deltaTime();
  touchEvents.InvokeHoldTouch(pressTime_);
}

void TouchController::InvokeEndTouch() { touchEvents.InvokeEndTouch(pressTime_); }

}  // namespace sf
