#pragma once
// Finger 0 as the game reads it, from the desktop's mouse or the first finger on a touch
// screen: presses and moves between frames become one touch record per frame (began, moved
// or stationary, ended), so a press and release inside one frame still reads as a tap.
#include <optional>

#include "platform/core/input.h"

namespace sf {

class PointerFeed {
 public:
  // Screen pixels, y up.
  void Press(Vec2 p);
  void Move(Vec2 p);
  void Release(Vec2 p);
  bool down() const { return down_; }

  // The record for the frame about to run; nothing when no finger is on the screen.
  std::optional<Touch> NextFrame();

 private:
  bool down_ = false;
  bool pressPending_ = false;    // a press not reported yet
  bool releasePending_ = false;  // a release not reported yet
  bool reported_ = false;        // a finger is on the screen as far as the game knows
  Vec2 position_, last_;
};

}  // namespace sf
