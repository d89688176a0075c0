/*
 * Casts at most one ray per frame and shares its result: the first caller of a frame does the work
 * and moves the detector object, later callers get the stored answer.
 */
#include "input/spray_raycast.h"

#include "platform/core/engine.h"
#include "platform/reflect/reflect.h"

namespace sf {

SF_COMPONENT(SprayRaycast, Component) {
  t.Field("layerMask", &SprayRaycast::layerMask);
  t.Field("dedector", &SprayRaycast::dedector);
  t.State("hasHit", &SprayRaycast::hasHit);
}

bool SprayRaycast::Cast() {
  uint64_t frame = engine().frameCount();
  if (castFrame_ == frame) return hasHit_;
  castFrame_ = frame;
  const GameObject& o = gameObject();
  ray_ = {o.position(), o.forward()};
  RaycastHit hit;
  hasHit_ = Physics::Raycast(scene(), ray_, &hit, kDistance, layerMask);
  if (!hasHit_) return false;
  // Only a hit replaces the stored record, so after a miss raycastHit() still holds the last
  // surface met; hasHit() tells the two apart.
  raycastHit_ = hit;
  if (GameObject* d = dedector.Get()) d->SetPosition(hit.point);
  return true;
}

}  // namespace sf
