#include "frontends/desktop/pointer.h"

namespace sf {

void PointerFeed::Press(Vec2 p) {
  if (down_) return;
  down_ = true;
  position_ = p;
  // Lifted and put down again before the game saw the lift: the finger simply stayed.
  if (releasePending_) {
    releasePending_ = false;
    return;
  }
  pressPending_ = true;
}

void PointerFeed::Move(Vec2 p) {
  if (down_) position_ = p;
}

void PointerFeed::Release(Vec2 p) {
  if (!down_) return;
  down_ = false;
  releasePending_ = true;
  position_ = p;
}

std::optional<Touch> PointerFeed::NextFrame() {
  Touch t;
  t.position = position_;
  if (pressPending_) {
    // A new press: began, even when it was released again before this frame (the release
    // follows next frame).
    pressPending_ = false;
    reported_ = true;
    t.phase = TouchPhase::Began;
    t.deltaPosition = {};
    last_ = position_;
    return t;
  }
  if (!reported_) return std::nullopt;
  t.deltaPosition = position_ - last_;
  last_ = position_;
  if (releasePending_) {
    releasePending_ = false;
    reported_ = false;
    t.phase = TouchPhase::Ended;
    return t;
  }
  t.phase = t.deltaPosition == Vec2{} ? TouchPhase::Stationary : TouchPhase::Moved;
  return t;
}

}  // namespace sf
