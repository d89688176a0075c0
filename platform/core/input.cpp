/*
 * Looks up touches by the stored records, not the reported count.
 */
#include "platform/core/input.h"

namespace sf {

Touch Input::GetTouch(int i) const {
  if (i < 0 || i >= static_cast<int>(touches_.size())) return {};
  return touches_[static_cast<size_t>(i)];
}

}  // namespace sf
