#pragma once
// The first level's hint of a finger dragging the can. It shows with its step (its object is
// switched on with the spray's hint) until the player's first stroke, which the store then
// remembers under "FingerHint": from then on, on every later play, it switches itself off.
#include "platform/core/object.h"

namespace sf {

class TouchController;

class FingerHint : public Component {
 public:
  void OnEnable() override;
  void OnDisable() override;

  // The first stroke: remembered, and the hint goes.
  void Stroke();
  bool done() const;

 private:
  Ref<TouchController> listened_;
};

}  // namespace sf
