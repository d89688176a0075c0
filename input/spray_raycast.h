#pragma once
// The can's detector ray: every frame it casts from its own position along its +z, up to 100
// units, and keeps a detector object on the surface met (the paint cells react to it). The
// spray can reads the latest hit to paint where the ray meets the sheet.
#include <cstdint>

#include "platform/core/object.h"
#include "platform/physics/raycast.h"

namespace sf {

class SprayRaycast : public Component {
 public:
  static constexpr float kDistance = 100;
  int32_t layerMask = kAllLayers;
  Ref<GameObject> dedector;

  // This frame's cast (once per frame, whoever asks first); true on a hit.
  bool Cast();
  bool hasHit() const { return hasHit_; }
  const RaycastHit& raycastHit() const { return raycastHit_; }
  const Ray& ray() const { return ray_; }

  void Update() override { Cast(); }

 private:
  Ray ray_;
  RaycastHit raycastHit_;
  bool hasHit_ = false;
  uint64_t castFrame_ = UINT64_MAX;
};

}  // namespace sf
