#pragma once
// The one source of touch input of a level scene. Every frame it polls the platform's
// fingers, keeps a copy of the first finger's record, measures how long the touch has been
// held and raises touch began, touch held (with the press time) or touch ended (with the
// press time). Tools, drags and the sheet listen; the one-way drag also reads it directly.
// A touch that goes down on the interface (a button, a panel or its backdrop) or under an
// advert is the interface's: the controller raises nothing for it and reports no touch, so
// the painting and the tools never answer a tap meant for a panel.
#include <cstdint>

#include "platform/core/events.h"
#include "platform/core/input.h"
#include "platform/core/object.h"
#include "platform/core/singleton.h"

namespace sf {

enum class InputType : int32_t { mobile = 0, pc = 1 };

struct TouchEvents {
  EventList<> onBeganTouchEvent;
  EventList<float> onHoldEvent;      // press time after this frame's increment
  EventList<float> onEndTouchEvent;  // press time of the touch

  void InvokeBeganTouch() const { onBeganTouchEvent.Invoke(); }
  void InvokeHoldTouch(float value) const { onHoldEvent.Invoke(value); }
  void InvokeEndTouch(float pressTime) const { onEndTouchEvent.Invoke(pressTime); }
};

// Movement of the active position between dispatches.
struct DeltaPosition {
  Vec3 secondTouch;  // the latest position
  Vec3 result;       // difference between the latest two positions
  Vec3 firstTouch;   // the position given to the previous CalculateTouch
  float keepValue = 0;

  DeltaPosition& CalculateTouch(Vec3 pos);
  // Turns the stored movement by a quarter and answers the negated result: (x, y) reads as
  // (y, -x), then (x, y), (-y, x), (-x, -y) on later reads.
  Vec3 getTouchPosition();
};

class TouchController : public Component, public Singleton<TouchController> {
 public:
  InputType inputType = InputType::mobile;
  TouchEvents touchEvents;
  DeltaPosition deltaPosition;

  const Touch& touch() const { return touch_; }
  float pressTime() const { return pressTime_; }
  bool isTouch() const { return isTouch_; }
  // Held past the first hold frame: the press time exceeds this frame's time.
  bool canMove() const;
  Vec3 activePosition() const;
  // mobile: touch 0's movement since the previous frame; pc: deltaPosition's quarter turn.
  Vec3 getTouchPosition();

  void InvokeBeganTouch();
  void HoldTouch();
  // Raises the end list with the current press time; authored events may call it too.
  void InvokeEndTouch();

  // Whether the touch in progress reaches the game (false for one the interface took).
  bool touchIsGame() const { return game_; }

  void OnCreate() override;
  void OnInput() override;
  // The input phase skips a component before its first frame; the first poll happens here so
  // that a touch beginning on the scene's first frame is not lost.
  void Start() override { OnInput(); }

 private:
  // The interface (a shown button or tap-catching picture, or an advert) covers the point.
  bool InterfaceTakes(Vec2 point) const;

  Touch touch_;
  float pressTime_ = 0;
  bool isTouch_ = false;
  bool game_ = true;  // the touch in progress is the game's
  Vec2 start_;        // where the game's touch went down
};

}  // namespace sf

SF_ENUM_NAMES(sf::InputType, {"mobile", sf::InputType::mobile}, {"pc", sf::InputType::pc})
