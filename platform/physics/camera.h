#pragma once
// The camera that views the scene: perspective with a vertical field of view, or
// orthographic with a half height. It looks along its object's +z with +y up; rays through
// screen points (pixels, origin bottom left, y up) start on its near plane.
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace sf {

class Camera : public Component {
 public:
  bool orthographic = false;
  float fieldOfView = 60;       // vertical, degrees
  float orthographicSize = 5;   // half the view's height, world units
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  Color backgroundColor{0.19f, 0.3f, 0.47f, 1};

  // The scene's first live, enabled camera on an active object, or null.
  static Camera* Main(const Scene& scene);

  // The ray through a screen point of the engine's screen.
  Ray ScreenPointToRay(Vec2 screenPixels) const;
  // x, y in screen pixels; z the distance in front of the camera along its forward axis.
  Vec3 WorldToScreenPoint(Vec3 world) const;
  // The view's width over its height, from the engine's screen.
  float aspect() const;
};

}  // namespace sf
