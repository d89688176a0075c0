#pragma once
// Which pixels of a texture changed, for readers that look now and then: a renderer that
// redraws only what changed on the sheet asks what changed since its last look. Marks made
// between two looks merge into one rectangle; a reader that fell more than kKept looks
// behind (or never looked) is told that everything changed.
#include <algorithm>
#include <cstdint>

namespace sf {

// Half-open pixel rectangle [x0, x1) x [y0, y1).
struct PixelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  void Include(const PixelRect& other) {
    if (other.empty()) return;
    if (empty()) {
      *this = other;
      return;
    }
    x0 = std::min(x0, other.x0), y0 = std::min(y0, other.y0);
    x1 = std::max(x1, other.x1), y1 = std::max(y1, other.y1);
  }
  friend bool operator==(const PixelRect& a, const PixelRect& b) = default;
};

class ChangeLog {
 public:
  // Pixels in `r` changed. The caller clips it to the texture (or not: readers clip).
  void Mark(const PixelRect& r);
  // Every pixel changed (a new picture, a fill).
  void MarkAll() { Mark({0, 0, kEverything, kEverything}); }

  // What changed since the look that left `seen` (0 for a reader that never looked: all of
  // it), clipped to width x height; empty when nothing did. Moves `seen` on, and starts a
  // new rectangle for the marks that follow, so each reader sees each change once.
  PixelRect Since(uint64_t& seen, int width, int height) const;

 private:
  static constexpr int kKept = 16;
  static constexpr int kEverything = 1 << 30;
  struct Entry {
    uint64_t serial = 0;  // unique across all logs, so a reader never mistakes another log's
    PixelRect rect;
  };
  mutable Entry entries_[kKept];  // a ring, the newest at (first_ + count_ - 1) % kKept
  mutable int first_ = 0, count_ = 0;
  mutable bool open_ = false;     // the newest entry still takes marks
  uint64_t dropped_ = 0;          // the newest serial that fell out of the ring
};

}  // namespace sf
