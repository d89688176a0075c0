/*
 * Takes the money animation from its delayed start to the saved wallet. StartAnimationAwait
 * schedules StartAnim, which enables the animator; the animation's own events then call the two
 * Invoke methods.
 */
#include "flow/win_money_anim.h"

#include "flow/ui_manager.h"
#include "platform/reflect/reflect.h"

namespace sf {

SF_COMPONENT(WinMoneyAnim, Component) {
  t.Field("animator", &WinMoneyAnim::animator);
  t.Field("onStartAnim", &WinMoneyAnim::onStartAnim);
  t.Field("onFinishAnim", &WinMoneyAnim::onFinishAnim);
  t.Op("StartAnimationAwait", &WinMoneyAnim::StartAnimationAwait);
  t.Op("StartAnim", &WinMoneyAnim::StartAnim);
  t.Op("InvokeStartAnim", &WinMoneyAnim::InvokeStartAnim);
  t.Op("InvokeFinishAnim", &WinMoneyAnim::InvokeFinishAnim);
}

void WinMoneyAnim::StartAnimationAwait(int32_t time) { Invoke("StartAnim", static_cast<float>(time)); }

void WinMoneyAnim::StartAnim() {
  if (Animator* a = animator.Get()) a->SetEnabled(true);
}

void WinMoneyAnim::InvokeStartAnim() { onStartAnim.Invoke(); }

void WinMoneyAnim::InvokeFinishAnim() {
  UIManager* ui = UIManager::Instance();
  // Without the interface hub the finish is skipped whole: nothing is saved, the list stays silent
  // and the object stays active.
  if (!ui) return;
  // Saved before the list fires, so its listeners run after the save.
  ui->coinController.SaveCoin().WriteTotalCoin();
  onFinishAnim.Invoke();
  gameObject().SetActive(false);
}

}  // namespace sf
