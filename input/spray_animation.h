#pragma once
// Poses the spray can while the drag is available by holding the "SprayMove" state at the
// point given by the can's world x, and eases two parts of the can back to rest otherwise.
#include "platform/core/object.h"
#include "platform/ui/animation.h"

namespace sf {

class SprayAnimation : public Component {
 public:
  static constexpr const char* kState = "SprayMove";
  Ref<Animator> animator;
  Ref<GameObject> moveObject;       // eased back to its local origin
  Ref<GameObject> animationObject;  // eased back to its local origin and no rotation
  float moveSpeed = 0;              // per second
  float turnSpeed = 0;              // per second

  void OnBeganTouch();
  void OnEndTouch(float pressTime);
  void AnimationOfSpray();
  // Normalised time of "SprayMove" for a world x: -2.5 is its start, 2.5 its end.
  static float PoseTime(float worldX) { return (worldX + 2.5f) / 5.0f; }

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
};

}  // namespace sf
