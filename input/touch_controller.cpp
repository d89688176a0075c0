/*
 * Turns the first finger's record into touch events, once per poll. OnInput settles on the Began
 * phase whether the interface or the game owns the touch and keeps the answer in game_ until the
 * touch ends or the interface comes up over it. A game touch is copied to touch_ before the phase
 * picks InvokeBeganTouch, HoldTouch or InvokeEndTouch, so listeners can read the record from the
 * controller.
 */
#include "input/touch_controller.h"

#include <vector>

#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/reflect/reflect.h"
#include "platform/render/ad_overlay.h"
#include "platform/ui/layout.h"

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
  t.State("touchIsGame", &TouchController::touchIsGame);
  t.StateOf("touchPosition", [](const TouchController& c) { return c.touch().position; });
  t.StateOf("activePosition", [](const TouchController& c) { return c.activePosition(); });
}

// Moving from (10, 5) to (14, 8) gives a result of (4, 3), and (14, 8) becomes the base of the
// next difference.
DeltaPosition& DeltaPosition::CalculateTouch(Vec3 pos) {
  result = pos - firstTouch;
  firstTouch = pos;
  secondTouch = pos;
  return *this;
}

// Reading changes the state: a stored (4, 3) becomes (-3, 4) and is answered as (3, -4), and the
// next read turns it further unless CalculateTouch has stored a new movement.
Vec3 DeltaPosition::getTouchPosition() {
  keepValue = result.x;
  result = {-result.y, keepValue, 0};
  return -result;
}

void TouchController::OnCreate() {
  if (ClaimInstance(this)) ReceiveInput();
}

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

bool TouchController::InterfaceTakes(Vec2 point) const {
  const Scene& scene = gameObject().scene();
  if (ShownAdOverlay(scene)) return true;
  const Engine::ScreenSize screen = engine().screen();
  static thread_local std::vector<LaidOut> items;
  LayOutInterface(scene, screen.width, screen.height, items);
  // Touch y counts from the bottom and the layout's from the top: on a screen 1920 high, a touch
  // at 100 is looked up at 1820.
  return TapTakerAt(items, point.x, static_cast<float>(screen.height) - point.y) != nullptr;
}

// Polled in the frame's input phase, so every other component's step of this frame sees
// this frame's touch.
void TouchController::OnInput() {
  if (inputType != InputType::mobile) return;
  const Input& input = engine().input();
  int fingers = input.touchCount();
  if (fingers < 1) {
    // Only the flags are reset; touch_ and pressTime_ keep the last touch's values.
    isTouch_ = false;
    game_ = true;
    return;
  }
  // Copied before any dispatch, so every listener of this frame reads this frame's record.
  const Touch record = input.GetTouch(0);
  if (record.phase == TouchPhase::Began) {
    game_ = !InterfaceTakes(record.position);
    // Later frames test this point and not the current one, so a stroke that slides over a button
    // stays the game's.
    start_ = record.position;
  } else if (game_ && record.phase != TouchPhase::Cancelled && InterfaceTakes(start_)) {
    // A panel or an advert came up over the game's touch: the game lets it go here, as if
    // the finger had lifted, and the rest of it is the interface's.
    game_ = false;
    // isTouch_ and touch_ still hold the last frame's state while these listeners run. The return
    // below keeps the touch from ending twice when this record is itself Ended.
    InvokeEndTouch();
  }
  if (!game_) {
    isTouch_ = false;
    if (record.phase == TouchPhase::Ended || record.phase == TouchPhase::Cancelled) game_ = true;
    return;
  }
  // Stays true through the frame of the lift; the next poll without fingers clears it.
  isTouch_ = true;
  touch_ = record;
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
  pressTime_ += engine().deltaTime();
  touchEvents.InvokeHoldTouch(pressTime_);
}

// The lift itself adds no time: after three holds of 0.02 s the listeners get about 0.06.
void TouchController::InvokeEndTouch() { touchEvents.InvokeEndTouch(pressTime_); }

}  // namespace sf
