#pragma once
// Scene objects and components. The scene owns both; everything else holds a Ref.
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/kind_of.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"
#include "platform/core/routine.h"

namespace sf {

class Scene;
class Engine;
class Collider;

class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  GameObject& gameObject() const { return *object_; }
  Scene& scene() const;
  Engine& engine() const;
  const TypeInfo* Type() const { return type_; }
  const std::string& TypeName() const;
  LifeToken& Life() { return life_; }
  const LifeToken& Life() const { return life_; }

  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  // Enabled, on an object active in the hierarchy, and not destroyed.
  bool IsActiveAndEnabled() const;

  template <class T>
  T* GetComponent() const;

  // Lifecycle moments, in the order a scene drives them.
  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void Start() {}
  virtual void Update() {}
  // Touch dispatch, at the very start of the frame, for components that asked for it with
  // ReceiveInput(); runs once the component has had its first frame.
  virtual void OnInput() {}
  virtual void OnContactEnter(Collider&) {}
  virtual void OnContactStay(Collider&) {}
  virtual void OnContactExit(Collider&) {}
  virtual void OnDestroy() {}

  // Delayed call of a registered operation of this component, after `seconds` of game time.
  // It belongs to the component: dropped when the component goes, kept while it is switched
  // off or its object inactive. Throws std::logic_error for an operation that is not
  // registered without an argument; ignored on a template.
  void Invoke(const std::string& operation, float seconds);
  void CancelInvoke(const std::string& operation);
  void CancelInvoke();
  bool IsInvoking(const std::string& operation) const;

  // Runs the routine's first step now. Does nothing (returns 0) on an inactive object or a
  // template. The routine ends when it returns, is stopped, or the object goes inactive
  // (also when this component is switched off at that time) or is destroyed.
  RoutineId StartRoutine(Routine routine);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();

  // Removes this component from its object; it never runs again.
  void RemoveSelf();

 protected:
  // Joins the frame's input phase (see OnInput).
  void ReceiveInput();

 private:
  friend class GameObject;
  friend class Scene;
  GameObject* object_ = nullptr;
  const TypeInfo* type_ = nullptr;
  LifeToken life_;
  uint64_t order_ = 0;
  bool enabled_ = true;
  bool enabledState_ = false;  // OnEnable ran and OnDisable has not run since
  bool created_ = false;
  bool started_ = false;
  bool destroyed_ = false;
  int32_t kindIndex_ = -1;  // its concrete class's number, for lookups by kind (kind_of.h)
};

class GameObject {
 public:
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  ~GameObject();

  const std::string& name() const { return name_; }
  void SetName(std::string n) { name_ = std::move(n); }
  Scene& scene() const { return *scene_; }
  LifeToken& Life() { return life_; }
  const LifeToken& Life() const { return life_; }
  bool IsTemplate() const { return template_; }
  // Path from the scene root, names joined by '/', with [k] where same-named siblings exist.
  std::string Path() const;

  bool activeSelf() const { return activeSelf_; }
  // This object and all its parents are active; never true for a template.
  bool activeInHierarchy() const { return activeInHierarchy_; }
  // Runs on-enable / on-disable for every component whose state changes.
  void SetActive(bool on);

  GameObject* parent() const { return parent_; }
  const std::vector<GameObject*>& children() const { return children_; }
  GameObject* Child(const std::string& name) const;
  // "a/b[1]/c" below this object; the empty path is the object itself.
  GameObject* FindBelow(const std::string& path);
  // The same walk from a list of siblings: names joined by '/', [k] picks the k-th of
  // same-named siblings; destroyed objects are never found.
  static GameObject* FindPath(const std::vector<GameObject*>& top, const std::string& path);
  // Keeps the world position, rotation and scale unless told otherwise. Throws
  // std::logic_error for a parent that is this object's own child, destroyed, of another
  // scene, or a template (for a live object).
  void SetParent(GameObject* parent, bool keepWorldPose = true);

  // Transform. Local values are relative to the parent.
  Vec3 localPosition() const { return localPosition_; }
  void SetLocalPosition(Vec3 p) { localPosition_ = p; }
  Quat localRotation() const { return localRotation_; }
  void SetLocalRotation(Quat q) { localRotation_ = q.Normalized(); }
  Vec3 localScale() const { return localScale_; }
  void SetLocalScale(Vec3 s) { localScale_ = s; }
  Vec3 localEulerAngles() const { return localRotation_.EulerAngles(); }
  void SetLocalEulerAngles(Vec3 e) { localRotation_ = Quat::Euler(e); }
  Vec3 position() const;
  void SetPosition(Vec3 world);
  Quat rotation() const;
  void SetRotation(Quat world);
  Vec3 eulerAngles() const { return rotation().EulerAngles(); }
  void SetEulerAngles(Vec3 e) { SetRotation(Quat::Euler(e)); }
  Vec3 lossyScale() const;
  Vec3 forward() const { return rotation() * Vec3{0, 0, 1}; }
  Vec3 up() const { return rotation() * Vec3{0, 1, 0}; }
  Vec3 right() const { return rotation() * Vec3{1, 0, 0}; }
  void LookAt(Vec3 worldTarget, Vec3 worldUp = {0, 1, 0});
  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (!c->destroyed_)
        if (auto* t = KindOf<T>(c.get(), c->kindIndex_)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (!c->destroyed_)
        if (auto* t = KindOf<T>(c.get(), c->kindIndex_)) out.push_back(t);
    return out;
  }
  Component* GetComponent(const TypeInfo& type) const;

  // Adds a registered component; outside a scene load it is created and enabled at once. On an
  // object being destroyed it never runs (it is born dead and goes with the object).
  template <class T>
  T* AddComponent() {
    static_assert(std::is_base_of_v<Component, T>);
    return static_cast<T*>(AddComponentOf(std::make_unique<T>(), Registry::Get().Find<T>()));
  }
  Component* AddComponent(const TypeInfo& type);
  void RemoveComponent(Component* c);

 private:
  friend class Scene;
  GameObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {}
  Component* AddComponentOf(std::unique_ptr<Component> c, const TypeInfo* type);
  void RefreshHierarchy(bool parentActive);
  Quat ParentRotation() const { return parent_ ? parent_->rotation() : Quat{}; }

  Scene* scene_;
  std::string name_;
  LifeToken life_;
  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Vec3 localPosition_{};
  Quat localRotation_{};
  Vec3 localScale_{1, 1, 1};
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool template_ = false;
  bool destroyed_ = false;
};

template <class T>
T* Component::GetComponent() const {
  return object_->GetComponent<T>();
}

}  // namespace sf
