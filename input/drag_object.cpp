/*
 * Moves a target to where the camera's ray through the touch meets a collider. Start subscribes to
 * the touch controller's events; each hold event adds frame time, asks CanDragged for a hit and
 * places the target at newPosition. The spray can reset the press time, which changes what
 * isDragAvaible answers next.
 */
#include "input/drag_object.h"

#include "input/touch_controller.h"
#include <limits>

#include "platform/core/engine.h"
#include "platform/physics/camera.h"
#include "platform/reflect/reflect.h"

namespace sf {

SF_COMPONENT(DragObject, Component) {
  t.Field("dragThis", &DragObject::dragThis);
  t.Field("layerMask", &DragObject::layerMask);
  t.Field("offset", &DragObject::offset);
  t.Field("waitPressTime", &DragObject::waitPressTime);
  t.Op("OnBeganTouch", &DragObject::OnBeganTouch);
  t.Op("MoveTouchPosition", &DragObject::MoveTouchPosition);
  t.Op("OnEndTouch", &DragObject::OnEndTouch);
  t.Op("DisableDrag", &DragObject::DisableDrag);
  t.Op("ResetPressTime", &DragObject::ResetPressTime);
  t.StateOf("myPressTime", [](const DragObject& d) { return d.myPressTime; });
  t.State("isBeganTouch", &DragObject::isBeganTouch);
  t.State("ignoresHeldTouch", &DragObject::ignoresHeldTouch);
}

void DragObject::OnCreate() { ClaimInstance(this); }

// Kept for the scene's life: the drag follows every touch of the level.
void DragObject::Start() {
  TouchController* touch = TouchController::Instance();
  if (!touch) return;
  touch->touchEvents.onBeganTouchEvent.AddListener(this, "OnBeganTouch", [this] { OnBeganTouch(); });
  touch->touchEvents.onHoldEvent.AddListener(this, "MoveTouchPosition", [this](float t) { MoveTouchPosition(t); });
  touch->touchEvents.onEndTouchEvent.AddListener(this, "OnEndTouch", [this](float t) { OnEndTouch(t); });
}

void DragObject::IgnoreHeldTouch() {
  TouchController* touch = TouchController::Instance();
  if (!touch || !touch->isTouch()) return;
  ignoreHeld_ = true;
  isBeganTouch_ = false;
}

// Asking can change the answer: with waitPressTime 1 and myPressTime 1.2 it returns true and
// clears isBeganTouch_. If the time is then reset to 0, it returns false until the time builds up
// again or a new touch begins.
bool DragObject::isDragAvaible() {
  if (ignoreHeld_) return false;
  if (myPressTime > waitPressTime) {
    isBeganTouch_ = false;
    return true;
  }
  return isBeganTouch_;
}

bool DragObject::CanDragged(Vec3 touchPos, const std::string& tag) {
  if (!isDragAvaible()) return false;
  Camera* camera = Camera::Main(scene());
  if (!camera) return false;
  ray_ = camera->ScreenPointToRay({touchPos.x, touchPos.y});
  RaycastHit hit;
  if (!Physics::Raycast(scene(), ray_, &hit, std::numeric_limits<float>::infinity(), layerMask)) return false;
  // Stored before the tag is compared, so a hit on another collider also shifts newPosition; a
  // miss keeps the previous hit.
  raycastHit_ = hit;
  return hit.tag() == tag;
}

void DragObject::MoveTouchPosition(float) {
  // Time counts before any test, so it also grows during an ignored touch.
  myPressTime += engine().deltaTime();
  TouchController* touch = TouchController::Instance();
  if (!touch) return;
  Vec2 p = touch->touch().position;
  if (!CanDragged({p.x, p.y, 0}, "Plane")) return;
  if (GameObject* target = dragThis.Get()) target->SetPosition(newPosition());
}

DragObject& DragObject::SetTarget(GameObject* target) {
  dragThis = target;
  return *this;
}

DragObject& DragObject::SetOffset(Vec3 _offset) {
  offset = _offset;
  return *this;
}

}  // namespace sf
