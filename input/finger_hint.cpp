/*
 * Lets a stored flag decide whether the hint stays: OnEnable either switches the object off at
 * once or listens for a began touch, and Stroke sets the flag.
 */
#include "input/finger_hint.h"

#include "flow/keys.h"
#include "input/touch_controller.h"
#include "platform/core/engine.h"
#include "platform/reflect/reflect.h"
#include "platform/store/store.h"

namespace sf {

SF_COMPONENT(FingerHint, Component) {
  t.Op("Stroke", &FingerHint::Stroke);
  t.State("done", &FingerHint::done);
}

bool FingerHint::done() const { return engine().store().GetInt(keys::fingerHint) != 0; }

void FingerHint::OnEnable() {
  if (done()) {
    gameObject().SetActive(false);
    return;
  }
  // Only touches the game takes reach the list: a tap on a button is no stroke.
  if (TouchController* touch = TouchController::Instance()) {
    listened_ = touch;
    touch->touchEvents.onBeganTouchEvent.AddListener(this, "Stroke", [this] { Stroke(); });
  }
}

void FingerHint::OnDisable() {
  // Uses the controller remembered at enabling, not the current instance; listened_ is empty when
  // OnEnable returned early, and nothing is removed.
  if (TouchController* touch = listened_.Get()) touch->touchEvents.onBeganTouchEvent.RemoveListener(this, "Stroke");
  listened_.Reset();
}

void FingerHint::Stroke() {
  engine().store().SetInt(keys::fingerHint, 1);
  gameObject().SetActive(false);
}

}  // namespace sf
