#pragma once
// "Is this component a T?" without dynamic_cast's type-name compares: the answer depends only
// on the component's concrete class, so it is worked out once per class and T and kept in a
// table indexed by a small number given to each concrete class (kept on the object). Finding
// components by kind runs every frame over every component; this keeps it to two loads.
#include <atomic>
#include <cstdint>
#include <type_traits>
#include <typeinfo>

namespace sf {

// The small number of a concrete class: 0, 1, 2 ... in order of first asking. Thread-safe.
int32_t ConcreteKindIndex(const std::type_info& type);

inline constexpr int32_t kKnownKinds = 256;

// `object` as a T, or null. `index` is the object's own cache of its class's number (-1
// until first asked).
template <class T, class Base>
T* KindOf(Base* object, int32_t& index) {
  if constexpr (!std::is_base_of_v<Base, T>) {
    // A cast across (to an interface beside the base) has no static form: asked every time.
    return dynamic_cast<T*>(object);
  } else {
    if (!object) return nullptr;
    if (index < 0) index = ConcreteKindIndex(typeid(*object));
    if (index >= kKnownKinds) return dynamic_cast<T*>(object);
    // 0: not asked yet, 1: a T, 2: not. Atomic so engines on other threads may share it.
    static std::atomic<uint8_t> answers[kKnownKinds];
    std::atomic<uint8_t>& answer = answers[index];
    const uint8_t known = answer.load(std::memory_order_relaxed);
    if (known == 1) return static_cast<T*>(object);
    if (known == 2) return nullptr;
    T* cast = dynamic_cast<T*>(object);
    // A class whose T part is not where static_cast puts it is never kept (single
    // inheritance throughout this house makes that moot).
    if (!cast || cast == static_cast<T*>(object)) answer.store(cast ? 1 : 2, std::memory_order_relaxed);
    return cast;
  }
}

}  // namespace sf
