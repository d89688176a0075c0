/*
 * Registers the camera's authored fields and converts between screen pixels and world space. Both
 * conversions pass through view coordinates of -1 to 1, scaled by a half height and, for the
 * width, by the aspect, so a change to one must be mirrored in the other.
 */
#include "platform/physics/camera.h"

#include <cmath>

#include "platform/core/det_math.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/reflect/reflect.h"

namespace sf {

SF_COMPONENT(Camera, Component) {
  t.Field("orthographic", &Camera::orthographic);
  t.Field("fieldOfView", &Camera::fieldOfView);
  t.Field("orthographicSize", &Camera::orthographicSize);
  t.Field("nearClipPlane", &Camera::nearClipPlane);
  t.Field("farClipPlane", &Camera::farClipPlane);
  t.Field("backgroundColor", &Camera::backgroundColor);
}

Camera* Camera::Main(const Scene& scene) {
  for (Camera* c : scene.FindComponents<Camera>())
    if (c->IsActiveAndEnabled()) return c;
  return nullptr;
}

float Camera::aspect() const {
  auto s = engine().screen();
  return static_cast<float>(s.width) / static_cast<float>(s.height);
}

Ray Camera::ScreenPointToRay(Vec2 p) const {
  auto s = engine().screen();
  // -1..1 across the view.
  float nx = 2.0f * p.x / static_cast<float>(s.width) - 1.0f;
  float ny = 2.0f * p.y / static_cast<float>(s.height) - 1.0f;
  const GameObject& o = gameObject();
  Vec3 right = o.right(), up = o.up(), forward = o.forward();
  if (orthographic) {
    float halfH = orthographicSize, halfW = orthographicSize * aspect();
    Vec3 origin = o.position() + right * (nx * halfW) + up * (ny * halfH) + forward * nearClipPlane;
    return {origin, forward};
  }
  // Half the view's height at depth 1, so the direction below needs no distance yet.
  float halfH = detmath::Tan(fieldOfView * 0.5f * kDegToRad);
  float halfW = halfH * aspect();
  Vec3 dir = (forward + right * (nx * halfW) + up * (ny * halfH)).Normalized();
  // Start on the near plane, as a camera's rays do.
  float along = nearClipPlane / Dot(dir, forward);
  // A slanted ray travels further to reach the plane: with a near distance of 0.3 and Dot(dir,
  // forward) of 0.6, along is 0.5.
  return {o.position() + dir * along, dir};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  auto s = engine().screen();
  const GameObject& o = gameObject();
  Vec3 d = world - o.position();
  float x = Dot(d, o.right()), y = Dot(d, o.up()), z = Dot(d, o.forward());
  float nx = 0, ny = 0;
  if (orthographic) {
    nx = x / (orthographicSize * aspect());
    ny = y / orthographicSize;
  } else {
    float halfH = detmath::Tan(fieldOfView * 0.5f * kDegToRad);
    // Keeps a point level with the camera from dividing by zero. The returned z stays unaltered;
    // when it is negative the point is behind and its perspective x and y come out mirrored.
    float w = z != 0 ? z : 1e-6f;
    nx = x / (w * halfH * aspect());
    ny = y / (w * halfH);
  }
  return {(nx + 1) * 0.5f * static_cast<float>(s.width), (ny + 1) * 0.5f * static_cast<float>(s.height), z};
}

}  // namespace sf
