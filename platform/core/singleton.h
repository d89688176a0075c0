#pragma once
// The scene-wide singleton rule. On creation a singleton claims the class-wide Instance; when
// a live instance already exists the newcomer removes its own component and does nothing
// more. A destroyed instance reads as dead, which frees the slot for the next scene.
//
//   class Paper : public Component, public Singleton<Paper> {
//     void OnCreate() override { if (!ClaimInstance(this)) return; ... }
//   };
#include "platform/core/object.h"

namespace sf {

template <class T>
class Singleton {
 public:
  static T* Instance() { return instance_.Get(); }
  static bool Exists() { return instance_.Live(); }

 protected:
  // True when `self` became the instance; false when it removed itself.
  static bool ClaimInstance(T* self) {
    if (instance_.Live() && instance_.Get() != self) {
      self->RemoveSelf();
      return false;
    }
    instance_ = self;
    return true;
  }

 private:
  static inline Ref<T> instance_;
};

}  // namespace sf
