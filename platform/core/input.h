#pragma once
// Touch input as the game reads it: the number of fingers, each finger's record for the
// current frame, and the mouse position. A source (headless script or device) fills it at the
// start of every frame.
#include <vector>

#include "platform/core/math.h"

namespace sf {

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

struct Touch {
  TouchPhase phase = TouchPhase::Began;
  Vec2 position;       // screen pixels, y up
  Vec2 deltaPosition;  // movement since the previous frame, pixels
};

class Input {
 public:
  int touchCount() const { return fingers_; }
  // Finger i's record; an index outside the fingers reported gives a default record.
  Touch GetTouch(int i) const;
  Vec2 mousePosition() const { return mouse_; }

  void SetTouches(std::vector<Touch> touches) {
    touches_ = std::move(touches);
    fingers_ = static_cast<int>(touches_.size());
  }
  // The count reported may differ from the records given (the runner's `fingers N`).
  void SetFingerCount(int n) { fingers_ = n < 0 ? 0 : n; }
  void SetMousePosition(Vec2 p) { mouse_ = p; }

 private:
  std::vector<Touch> touches_;
  int fingers_ = 0;
  Vec2 mouse_;
};

}  // namespace sf
