#pragma once
// The scene-wide singleton rule. On creation a singleton claims its scene's slot; when a live
// instance already holds it the newcomer removes its own component and does nothing more. The
// slots live in the scene (a scene service), so they end with it like everything it holds.
//
//   class Paper : public Component, public Singleton<Paper> {
//     void OnCreate() override { if (!ClaimInstance(this)) return; ... }
//   };
#include <typeindex>
#include <unordered_map>

#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace sf {

// One slot per singleton class, for one scene.
class SingletonSlots : public SceneService {
 public:
  Ref<Component>& Slot(std::type_index type) { return slots_[type]; }

 private:
  std::unordered_map<std::type_index, Ref<Component>> slots_;
};

template <class T>
class Singleton {
 public:
  // The live instance of this thread's current scene (Scene::Current: the scene whose engine
  // last ran a frame on this thread), or a null reference. Code running for another scene
  // (a second engine in a test, a scene not yet current) reaches its own instance through
  // that scene, not through Instance().
  static Ref<T> Instance() {
    Scene* scene = Scene::Current();
    if (!scene) return {};
    return Ref<T>(static_cast<T*>(scene->Service<SingletonSlots>().Slot(typeid(T)).Get()));
  }
  static bool Exists() { return Instance().Live(); }

 protected:
  // True when `self` became its scene's instance; false when it removed itself.
  static bool ClaimInstance(T* self) {
    Ref<Component>& slot = self->scene().template Service<SingletonSlots>().Slot(typeid(T));
    if (slot.Live() && slot.Get() != self) {
      self->RemoveSelf();
      return false;
    }
    slot = static_cast<Component*>(self);
    return true;
  }
};

}  // namespace sf
