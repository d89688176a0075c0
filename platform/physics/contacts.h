#pragma once
// Contact volumes: simple shapes whose overlaps drive the contact enter / stay / exit moments.
// Each frame the overlapping pairs are compared with the last frame's, in creation order.
// Ray casts (platform/physics/raycast.h) meet the same volumes.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace sf {

class Collider : public Component {
 public:
  enum class Shape { Box, Sphere, Mesh };
  static constexpr int32_t kLayers = 32;
  virtual Shape shape() const = 0;
  // Tag of the collider, as ray casts and contact listeners read it.
  std::string tag;
  // Collision layer, 0 to 31; ray casts take a mask of layers (bit n for layer n).
  int32_t layer = 0;
  // Layers this volume has contacts with; a pair touches only when each is in the other's
  // mask (a sheet's paint cells feel the spray's detector, not the sheet they lie on).
  int32_t contactMask = -1;
  Vec3 center;

  bool InMask(int32_t layerMask) const {
    return layer >= 0 && layer < kLayers && ((static_cast<uint32_t>(layerMask) >> layer) & 1u) != 0;
  }

  void OnCreate() override;
  void OnDestroy() override;
  bool Overlaps(const Collider& other) const;
  bool ContactsWith(const Collider& other) const { return InMask(other.contactMask) && other.InMask(contactMask); }
};

// An oriented box: `size` in local units, turned and scaled with the object.
class BoxCollider final : public Collider {
 public:
  Vec3 size{1, 1, 1};
  Shape shape() const override { return Shape::Box; }
};

// A sphere whose radius scales with the largest axis of the object's scale.
class SphereCollider final : public Collider {
 public:
  float radius = 0.5f;
  Shape shape() const override { return Shape::Sphere; }
};

// A flat quad mesh in the object's local XY plane, `size` units wide and high before the
// object's scale, centred on `center`: the drawing plane of a sheet. Its texture
// coordinates run from (0, 0) at the local -x, -y corner to (1, 1) at +x, +y, matching a
// Paintable of the same size. Contacts treat it as a box of no thickness.
class MeshCollider final : public Collider {
 public:
  Vec2 size{1, 1};
  Shape shape() const override { return Shape::Mesh; }
  // The bindable switch (rays and contacts stop meeting it while off).
  void Switch(bool on) { SetEnabled(on); }
};

// The scene's volumes and last frame's overlapping pairs; runs the contact phase.
class ContactWorld final : public SceneService {
 public:
  void Add(Collider* c) { colliders_.push_back(c); }
  void Remove(Collider* c);
  const std::vector<Collider*>& colliders() const { return colliders_; }
  void RunContacts() override;

 private:
  std::vector<Collider*> colliders_;  // creation order
  std::vector<std::pair<Ref<Collider>, Ref<Collider>>> touching_;
};

}  // namespace sf
