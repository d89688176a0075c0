/*
 * Switches the spray can between two modes every frame, depending on whether the drag is
 * available. When it is, the animator is enabled and its state is placed at a time computed from
 * the can's position; when not, the animator is disabled and the parts ease to rest.
 */
#include "input/spray_animation.h"

#include "flow/game_manager.h"
#include "input/drag_object.h"
#include "input/turn.h"
#include "platform/core/engine.h"
#include "platform/reflect/reflect.h"

namespace sf {

SF_COMPONENT(SprayAnimation, Component) {
  t.Field("animator", &SprayAnimation::animator);
  t.Field("moveObject", &SprayAnimation::moveObject);
  t.Field("animationObject", &SprayAnimation::animationObject);
  t.Field("moveSpeed", &SprayAnimation::moveSpeed);
  t.Field("turnSpeed", &SprayAnimation::turnSpeed);
  t.Op("OnBeganTouch", &SprayAnimation::OnBeganTouch);
  t.Op("OnEndTouch", &SprayAnimation::OnEndTouch);
  t.Op("AnimationOfSpray", &SprayAnimation::AnimationOfSpray);
}

void SprayAnimation::OnBeganTouch() {
  if (Animator* a = animator.Get()) a->SetEnabled(true);
}

void SprayAnimation::OnEndTouch(float) {
  if (Animator* a = animator.Get()) a->SetEnabled(false);
}

void SprayAnimation::AnimationOfSpray() {
  float dt = engine().deltaTime();
  // The share of the remaining distance covered this frame: speed 5 at 0.1 s gives 0.5, so an
  // offset of 2 becomes 1. The cap at 1 prevents overshooting on long frames.
  float t = Clamp01(moveSpeed * dt);
  if (GameObject* m = moveObject.Get()) m->SetLocalPosition(m->localPosition() + (Vec3{} - m->localPosition()) * t);
  t = Clamp01(moveSpeed * dt);
  GameObject* a = animationObject.Get();
  if (!a) return;
  a->SetLocalPosition(a->localPosition() + (Vec3{} - a->localPosition()) * t);
  a->SetLocalRotation(NlerpClamped(a->localRotation(), Quat::Identity(), turnSpeed * dt));
}

void SprayAnimation::Update() {
  DragObject* drag = DragObject::Instance();
  bool on = drag && drag->isDragAvaible();
  Animator* a = animator.Get();
  // Set on every update, so what OnBeganTouch or OnEndTouch chose lasts only until the next one.
  // Disabling comes before the easing so that the animator does not compete for the same parts.
  if (a) a->SetEnabled(on);
  if (!on) {
    AnimationOfSpray();
    return;
  }
  // World x of 0 gives 0.5, the middle of the state. Playing it anew each frame ties the pose to
  // position, not elapsed time.
  if (a) a->Play(kState, 0, PoseTime(gameObject().position().x));
}

void SprayAnimation::OnEnable() {
  if (GameManager* gm = GameManager::Instance()) gm->HapticHeavyImpact();
}

void SprayAnimation::OnDisable() { StopAllRoutines(); }

}  // namespace sf
