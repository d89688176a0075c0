#pragma once
// A one-way drag waits for a flick of the finger in one allowed direction, then switches on
// an authored animation that carries an object to a target; once the object is there it
// reports the finished move once and, by default, moves the sheet on to its next step.
#include <cstdint>

#include "platform/core/events.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/ui/animation.h"

namespace sf {

// Screen directions of the finger's movement (x right, y up).
enum class LockDirectionEnum : int32_t { right = 0, left = 1, up = 2, down = 3 };

struct LockDirection {
  LockDirectionEnum directionEnum = LockDirectionEnum::right;
  float swapValue = 0;  // pixels of movement within one frame; 0 stands for 50
  bool right = false, left = false, up = false, down = false;

  // The threshold's default and the direction flags.
  LockDirection& Start();
  LockDirection& EditDirection();
  // Strictly past the threshold in the allowed direction; z is ignored.
  bool Allowed(Vec3 direction) const;
};

class DragOneWay : public Component {
 public:
  // After each enable the tool comes into view and its hint shows; until then touches are
  // not taken, so strokes in the rhythm of the step before never end this one unseen.
  static constexpr float kEntrance = 0.3f;

  LockDirection lockDirection;
  Ref<Animator> dragAnim;
  Ref<GameObject> moveTransform;
  Ref<GameObject> target;
  EventList<> OnEnableEvent;
  EventList<> onBeganMove;
  EventList<> onFinishMove;
  bool nextLayerWhenFinishMove = true;

  void InvokeBeganMove();
  // moveTransform's local x has reached target's local x.
  bool isArrive() const;
  void InvokeFinishMove();
  void InvokeOnEnable() { OnEnableEvent.Invoke(); }

  bool canDrag() const { return canDrag_; }
  bool blockTouch() const { return blockTouch_; }
  bool isFinishMove() const { return isFinishMove_; }
  Vec3 swap() const { return swap_; }
  float entranceLeft() const { return entranceLeft_; }

  void OnEnable() override;
  void Start() override;
  void Update() override;
  void OnDisable() override;

 protected:
  Vec3 swap_;

 private:
  bool isFinishMove_ = false;
  bool canDrag_ = false;
  bool blockTouch_ = true;
  float entranceLeft_ = 0;  // seconds of the entrance still to run
};

// The bowl's and the sheets' one-way drags: the same behaviour under their own names.
class BowlDrag : public DragOneWay {};
class PaperDrag : public DragOneWay {};

}  // namespace sf

SF_ENUM_NAMES(sf::LockDirectionEnum, {"right", sf::LockDirectionEnum::right},
              {"left", sf::LockDirectionEnum::left}, {"up", sf::LockDirectionEnum::up},
              {"down", sf::LockDirectionEnum::down})
