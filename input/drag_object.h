#pragma once
// Carries the active tool under the finger: on every hold frame it casts the main camera's
// ray through the touch and, where the ray meets the drawing plane (a collider tagged
// "Plane"), puts its target there, shifted by an offset. Its availability test (and press
// time) also tells the spray when spraying may start.
#include <cstdint>
#include <string>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/singleton.h"
#include "platform/physics/raycast.h"

namespace sf {

class DragObject;

// For objects that follow the finger themselves; nothing in the game implements it.
class IDraglable {
 public:
  virtual ~IDraglable() = default;
  virtual DragObject* dragObject() const = 0;
  virtual void dragObject(DragObject* drag) = 0;
  virtual void MoveTouchPosition(float pressTime) = 0;
  virtual void Drag() = 0;
};

class DragObject : public Component, public Singleton<DragObject> {
 public:
  Ref<GameObject> dragThis;
  int32_t layerMask = kAllLayers;
  Vec3 offset;
  float waitPressTime = 1;
  float myPressTime = 0;  // hold time counted by the drag itself; the spray resets it

  void OnBeganTouch() {
    isBeganTouch_ = true;
    ignoreHeld_ = false;
  }
  void MoveTouchPosition(float pressTime);
  void OnEndTouch(float) {
    isBeganTouch_ = false;
    ignoreHeld_ = false;
  }

  // Available from the began frame of a touch the drag saw begin, or once myPressTime has
  // passed waitPressTime (which forgets the began touch); never for a touch it was told to
  // ignore.
  bool isDragAvaible();
  // The finger down now, if any, moves nothing until it lifts: a tool shown in the middle of
  // a touch waits for a touch of its own.
  void IgnoreHeldTouch();
  bool ignoresHeldTouch() const { return ignoreHeld_; }
  bool CanDragged(Vec3 touchPos, const std::string& tag);
  // The latest hit point plus the offset; casts no new ray.
  Vec3 newPosition() const { return raycastHit_.point + offset; }

  DragObject& SetTarget(GameObject* target);
  DragObject& SetOffset(Vec3 _offset);
  void DisableDrag() { myPressTime = 0; }
  void ResetPressTime() { myPressTime = 0; }

  bool isBeganTouch() const { return isBeganTouch_; }
  const Ray& ray() const { return ray_; }

  void OnCreate() override;
  void Start() override;

 private:
  Ray ray_;
  RaycastHit raycastHit_;
  bool isBeganTouch_ = false;
  bool ignoreHeld_ = false;
};

}  // namespace sf
