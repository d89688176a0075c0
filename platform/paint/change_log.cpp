#include "platform/paint/change_log.h"

#include <atomic>

namespace sf {
namespace {

// Serials start above 1: a reader's `seen` of 0 means it never looked, and a look before any
// mark anywhere leaves it at 1, below every mark still to come.
std::atomic<uint64_t> gLastSerial{1};

}  // namespace

void ChangeLog::Mark(const PixelRect& r) {
  if (r.empty()) return;
  if (open_ && count_ > 0) {
    entries_[(first_ + count_ - 1) % kKept].rect.Include(r);
    return;
  }
  if (count_ == kKept) {
    dropped_ = entries_[first_].serial;
    first_ = (first_ + 1) % kKept;
    --count_;
  }
  entries_[(first_ + count_) % kKept] = {gLastSerial.fetch_add(1, std::memory_order_relaxed) + 1, r};
  ++count_;
  open_ = true;
}

PixelRect ChangeLog::Since(uint64_t& seen, int width, int height) const {
  PixelRect changed;
  if (seen == 0 || seen < dropped_) {
    changed = {0, 0, width, height};
  } else {
    for (int i = 0; i < count_; ++i) {
      const Entry& e = entries_[(first_ + i) % kKept];
      if (e.serial > seen) changed.Include(e.rect);
    }
  }
  // Later marks go into a new entry, which this reader has not seen.
  open_ = false;
  seen = gLastSerial.load(std::memory_order_relaxed);
  changed = {std::max(changed.x0, 0), std::max(changed.y0, 0), std::min(changed.x1, width), std::min(changed.y1, height)};
  return changed.empty() ? PixelRect{} : changed;
}

}  // namespace sf
