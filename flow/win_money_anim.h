#pragma once
// The money animation of a won level: it starts after a delay, and at its end it saves the
// wallet, redraws the "$" labels, fires its list and hides its object (which, for a pooled
// copy, returns it to its pool). The animation itself calls InvokeStartAnim and
// InvokeFinishAnim through its events.
#include <cstdint>

#include "platform/ui/animation.h"
#include "platform/core/events.h"
#include "platform/core/object.h"

namespace sf {

class WinMoneyAnim : public Component {
 public:
  Ref<Animator> animator;  // switched off until the animation is to start
  EventList<> onStartAnim;
  EventList<> onFinishAnim;

  // StartAnim after `time` whole seconds, as the delayed call "StartAnim".
  void StartAnimationAwait(int32_t time);
  void StartAnim();
  void InvokeStartAnim();
  void InvokeFinishAnim();
};

}  // namespace sf
