#pragma once
// A loaded scene: it owns its objects and components and everything that runs on them
// (routines, delayed calls, contact pairs). All of it ends with the scene.
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/core/object.h"

namespace sf {

// Per-scene state of a facility (the contact world, the singleton slots): made on first use
// and ended with its scene, after every component of the scene has ended.
class SceneService {
 public:
  virtual ~SceneService() = default;
  // The frame's contact phase, after every-frame steps; services run in the order made.
  virtual void RunContacts() {}
};

class Scene {
 public:
  Scene(Engine& engine, std::string name, int buildIndex);
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  ~Scene();

  // The scene that static lookups (a singleton's Instance) answer for: the newest scene, or
  // the one whose engine last ran a frame; when it ends, the newest scene still alive.
  static Scene* Current();
  void MakeCurrent();

  Engine& engine() const { return *engine_; }
  const std::string& name() const { return name_; }
  int buildIndex() const { return buildIndex_; }

  // A parent that is destroyed or of another scene throws std::logic_error.
  GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
  // A template object never runs and is not part of the hierarchy; it is only copied.
  GameObject* CreateTemplate(std::string name, GameObject* parent = nullptr);
  // Copies an object (usually a template) with its children and components under `parent`.
  // Authored field values are copied; references inside the copied tree (fields and authored
  // event-list entries) point at the copies, those outside stay; run-time listeners are not
  // copied. The copies are created, then enabled (during a load: with the load's phases).
  // Throws std::logic_error, making nothing, for a destroyed original or parent, or a tree
  // holding a component whose type is not registered.
  GameObject* Instantiate(const GameObject& original, GameObject* parent);
  // On-disable for the whole tree first, then on-destroy (children before their parent). The
  // tree is dead at once; its memory goes at the end of the frame.
  void Destroy(GameObject* object);

  // "a/b[1]/c": names from the root, [k] picks the k-th of same-named siblings.
  GameObject* Find(const std::string& path) const;
  const std::vector<GameObject*>& roots() const { return roots_; }
  template <class T>
  T* FindComponent() const {
    for (Component* c : components_)
      if (!c->destroyed_ && !c->object_->IsTemplate())
        if (auto* t = KindOf<T>(c, c->kindIndex_)) return t;
    return nullptr;
  }

  // `f` on every live component of a kind outside templates, in creation order, with no
  // list made (what runs every frame).
  template <class T, class F>
  void ForEachComponent(F&& f) const {
    for (Component* c : components_)
      if (!c->destroyed_ && !c->object_->IsTemplate())
        if (auto* t = KindOf<T>(c, c->kindIndex_)) f(t);
  }

  // Every live component of a kind outside templates, in creation order.
  template <class T>
  std::vector<T*> FindComponents() const {
    std::vector<T*> out;
    for (Component* c : components_)
      if (!c->destroyed_ && !c->object_->IsTemplate())
        if (auto* t = KindOf<T>(c, c->kindIndex_)) out.push_back(t);
    return out;
  }

  // While building, added components wait for Awaken instead of running at once.
  bool building() const { return building_; }
  // Its endings are running: the scene is being unloaded.
  bool ending() const { return ending_; }
  // After a build: on-creation of every component (file order), then on-enable of the active.
  void Awaken();

  // One phase of the frame each; the engine calls them in order.
  void RunInput();
  void RunStarts();
  void RunUpdates();
  void RunContacts();
  void RunDelayedCalls();
  void RunTimedRoutines();
  void RunEndOfFrame();
  // Frees what was destroyed during the frame.
  void CollectGarbage();

  template <class T>
  T& Service() {
    for (auto& [type, service] : services_)
      if (type == std::type_index(typeid(T))) return static_cast<T&>(*service);
    services_.emplace_back(std::type_index(typeid(T)), std::make_unique<T>());
    return static_cast<T&>(*services_.back().second);
  }

  size_t RoutineCount() const;
  size_t DelayedCallCount() const { return delayed_.size(); }
  size_t ComponentCount() const { return components_.size(); }

 private:
  friend class GameObject;
  friend class Component;
  struct RoutineSlot;
  struct DelayedCall;

  GameObject* NewObject(std::string name, GameObject* parent, bool isTemplate);
  void Register(Component* c);
  void AddInputHandler(Component* c);
  void CreateComponent(Component* c);
  void UpdateEnabled(Component* c);
  void DestroyComponent(Component* c);
  void DestroyTree(GameObject* o);
  RoutineId StartRoutine(Component* owner, Routine r);
  void Resume(RoutineSlot& slot);
  void StopRoutine(Component* owner, RoutineId id);
  void StopAllRoutines(Component* owner);
  void AddDelayedCall(Component* owner, const std::string& op, float seconds);
  void CancelDelayedCalls(Component* owner, const std::string* op);
  bool HasDelayedCall(const Component* owner, const std::string& op) const;
  double Now() const;
  uint64_t Frame() const;

  Engine* engine_;
  // Declared before the objects: it outlives every component, whose endings may still use it.
  std::vector<std::pair<std::type_index, std::unique_ptr<SceneService>>> services_;
  std::string name_;
  int buildIndex_;
  bool building_ = true;
  bool ending_ = false;
  uint64_t nextOrder_ = 1;
  RoutineId nextRoutine_ = 1;
  uint64_t nextCall_ = 1;
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<GameObject*> roots_;
  std::vector<Component*> components_;  // creation order
  std::vector<std::unique_ptr<RoutineSlot>> routines_;
  std::vector<std::shared_ptr<DelayedCall>> delayed_;
  std::vector<Ref<Component>> inputHandlers_;
  bool garbage_ = false;
};

}  // namespace sf
