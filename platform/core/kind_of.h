#pragma once
// "Is this component a T?" without dynamic_cast's string compares: the answer depends only
// on the component's concrete class, so it is worked out once per class and kept, keyed by
// the class's type_info (read from the object, one load). Finding components by kind runs
// every frame over every component; this keeps it to a pointer compare or two.
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace sf {

template <class T, class Base>
T* KindOf(Base* object) {
  // A cast across (to an interface beside the base) has no static form: asked every time.
  if constexpr (!std::is_base_of_v<Base, T>) return dynamic_cast<T*>(object);
  if (!object) return nullptr;
  const std::type_info* concrete = &typeid(*object);
  // Per thread, so engines on other threads (tests, benchmarks) never share it.
  thread_local std::vector<std::pair<const std::type_info*, bool>> known;
  for (const auto& [type, is] : known)
    if (type == concrete) return is ? static_cast<T*>(object) : nullptr;
  T* cast = dynamic_cast<T*>(object);
  // A class whose T part is not where static_cast puts it (never in this house: single
  // inheritance) is left to dynamic_cast every time.
  if (!cast || cast == static_cast<T*>(object)) known.emplace_back(concrete, cast != nullptr);
  return cast;
}

}  // namespace sf
