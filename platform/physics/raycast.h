#pragma once
// Ray casts against the scene's colliders (the same ones the contact phase sees): the nearest
// surface a ray enters, within a distance and a mask of layers. A ray that starts inside a box
// or a sphere does not meet it; flat meshes are met from either side.
#include <cstdint>
#include <limits>
#include <string>

#include "platform/core/math.h"
#include "platform/physics/contacts.h"

namespace sf {

inline constexpr int32_t kAllLayers = -1;  // every bit set

struct RaycastHit {
  Vec3 point;
  Vec3 normal;             // of the surface met, toward the ray's origin
  float distance = 0;      // from the ray's origin, world units
  Collider* collider = nullptr;
  Vec2 textureCoord;       // on a MeshCollider: (0, 0) at its -x, -y corner; else 0, 0

  const std::string& tag() const;
};

namespace Physics {

// The nearest hit, or false (and `hit` left as it was). A negative or NaN distance meets nothing.
bool Raycast(Scene& scene, const Ray& ray, RaycastHit* hit,
             float maxDistance = std::numeric_limits<float>::infinity(), int32_t layerMask = kAllLayers);

// One collider alone, whatever its layer; false for a switched-off or inactive one.
bool RaycastCollider(const Collider& collider, const Ray& ray, RaycastHit* hit,
                     float maxDistance = std::numeric_limits<float>::infinity());

}  // namespace Physics

}  // namespace sf
