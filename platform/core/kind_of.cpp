/*
 * Numbers classes by their position in a locked list that only grows, so numbers stay fixed.
 */
#include "platform/core/kind_of.h"

#include <mutex>
#include <vector>

namespace sf {

int32_t ConcreteKindIndex(const std::type_info& type) {
  static std::mutex lock;
  static std::vector<const std::type_info*> kinds;
  std::lock_guard<std::mutex> hold(lock);
  for (size_t i = 0; i < kinds.size(); ++i)
    if (*kinds[i] == type) return static_cast<int32_t>(i);
  // The stored address stays valid: type_info objects live until the program ends.
  kinds.push_back(&type);
  return static_cast<int32_t>(kinds.size() - 1);
}

}  // namespace sf
