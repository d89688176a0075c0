#pragma once
// A record that keeps only its newest entries (a ring), counting what it had to drop, so a
// diagnostic stream that runs for hours stays within a fixed size.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

namespace sf {

template <class T>
class BoundedLog {
 public:
  explicit BoundedLog(size_t capacity) : capacity_(capacity) {}

  void Push(T entry) {
    if (capacity_ == 0) {
      ++dropped_;
      return;
    }
    if (entries_.size() == capacity_) {
      entries_.pop_front();
      ++dropped_;
    }
    entries_.push_back(std::move(entry));
  }
  // The kept entries, oldest first.
  std::vector<T> Entries() const { return {entries_.begin(), entries_.end()}; }
  // The kept entries, leaving the log empty; `dropped` (if given) gets the number dropped
  // since the last take, and that count starts again from 0.
  std::vector<T> Take(uint64_t* dropped = nullptr) {
    std::vector<T> out(std::make_move_iterator(entries_.begin()), std::make_move_iterator(entries_.end()));
    entries_.clear();
    if (dropped) *dropped = dropped_;
    dropped_ = 0;
    return out;
  }
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  // Dropped since the last Take.
  uint64_t dropped() const { return dropped_; }

 private:
  size_t capacity_;
  std::deque<T> entries_;
  uint64_t dropped_ = 0;
};

}  // namespace sf
