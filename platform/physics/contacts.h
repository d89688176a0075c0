#pragma once
// Contact volumes: simple shapes whose overlaps drive the contact enter / stay / exit moments.
// Each frame the overlapping pairs are compared with the last frame's, in creation order.
#include <string>
#include <utility>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace sf {

class Collider : public Component {
 public:
  enum class Shape { Box, Sphere };
  virtual Shape shape() const = 0;
  // Tag of the collider, as ray casts and contact listeners read it.
  std::string tag;
  Vec3 center;

  void OnCreate() override;
  void OnDestroy() override;
  bool Overlaps(const Collider& other) const;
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
