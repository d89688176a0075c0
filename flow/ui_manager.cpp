/*
 * Passes requests on to the coin wallet, the step slider and the event lists, and redraws the
 * texts that depend on them. OnCreate connects the wallet to the store, and Start then shows its
 * coins. During play, isEarn is the flag between starting a game and winning it: InvokeStartGame
 * clears it, and the routine begun by StartCheckProgress waits for it before asking the game hub
 * for the win.
 */
#include "flow/ui_manager.h"

#include <string>

#include "economy/advertisement.h"
#include "flow/game_manager.h"
#include "flow/scene_control.h"
#include "platform/core/engine.h"
#include "platform/reflect/reflect.h"

namespace sf {

SF_COMPONENT(UIManager, Component) {
  t.Field("coinController", &UIManager::coinController);
  t.Field("sliderController", &UIManager::sliderController);
  t.Field("bannerAds", &UIManager::bannerAds);
  t.Field("events", &UIManager::events);
  t.Field("sceneControl", &UIManager::sceneControl);
  t.Field("earnMoneyText", &UIManager::earnMoneyText);
  t.Field("earnMoneyValue", &UIManager::earnMoneyValue);
  t.Field("isEarn", &UIManager::isEarn);
  t.Field("onStepDone", &UIManager::onStepDone);
  t.Field("onPurchase", &UIManager::onPurchase);
  t.Op("InvokeLoadScene", &UIManager::InvokeLoadScene);
  t.Op("InvokeStartGame", &UIManager::InvokeStartGame);
  // InvokeWin and InvokeLose have two overloads each, so the casts are needed to say which one is
  // registered.
  t.Op("InvokeWin", static_cast<void (UIManager::*)()>(&UIManager::InvokeWin));
  t.Op("InvokeWin", static_cast<void (UIManager::*)(float)>(&UIManager::InvokeWin));
  t.Op("InvokeLose", static_cast<void (UIManager::*)()>(&UIManager::InvokeLose));
  t.Op("InvokeLose", static_cast<void (UIManager::*)(float)>(&UIManager::InvokeLose));
  t.Op("StartCheckProgress", &UIManager::StartCheckProgress);
  t.Op("SetEarnMoney", &UIManager::SetEarnMoney);
  t.Op("UpdateEarnMoney", &UIManager::UpdateEarnMoney);
  t.Op("DisableMoneyValue", &UIManager::DisableMoneyValue);
  t.Op("AddCoin", &UIManager::AddCoin);
  t.Op("MultiCoin", &UIManager::MultiCoin);
  t.Op("SpendCoin", &UIManager::SpendCoin);
  t.Op("WriteTotalCoint", &UIManager::WriteTotalCoint);
  t.Op("SaveCoin", &UIManager::SaveCoin);
  t.Op("SliderUp", &UIManager::SliderUp);
  t.Op("SliderFull", &UIManager::SliderFull);
}

void UIManager::OnCreate() {
  // An object that fails to claim the instance stops here, leaving its wallet without the store
  // and the purchase callback.
  if (!ClaimInstance(this)) return;
  coinController.UseStore(engine().store());
  // Capturing this is sound because the wallet is a member of the hub and is destroyed with it.
  coinController.onSpent = [this] { onPurchase.Invoke(); };
}

void UIManager::Start() {
  coinController.Start();
  coinController.WriteCurrentCoin();
}

void UIManager::InvokeLoadScene() { events.game.InvokeLoadScene(); }

void UIManager::InvokeStartGame() {
  // Cleared before the start lists run, so an earn check begun by one of them waits for this
  // game's money and not the last one's.
  isEarn = false;
  events.game.InvokeStartGame();
}

void UIManager::InvokeWin() {
  // The win list runs before the save, so coins that a listener adds directly to the wallet are
  // there when it is saved.
  events.game.endEvents.InvokeWin();
  coinController.SaveCoin();
}

void UIManager::InvokeWin(float time) { Invoke("InvokeWin", time); }

void UIManager::InvokeLose() {
  events.game.endEvents.InvokeLose();
  coinController.SaveCoin();
}

void UIManager::InvokeLose(float time) { Invoke("InvokeLose", time); }

void UIManager::StartCheckProgress() { StartRoutine(CheckEarn()); }

Routine UIManager::CheckEarn() {
  // Waits, one look per end of frame, for the bidding screen to report the money taken.
  while (!isEarn) co_await EndOfFrame{};
  // The win is asked of the game hub, not of this object's own InvokeWin; with no game hub the
  // routine just ends. If isEarn is already set, the loop is skipped and this is reached without
  // waiting.
  if (GameManager* gm = GameManager::Instance()) gm->InvokeWin();
}

UIManager& UIManager::SetEarnMoney(int32_t _earnMoney) {
  earnMoneyValue = _earnMoney;
  return UpdateEarnMoney();
}

UIManager& UIManager::UpdateEarnMoney() {
  if (Text* text = earnMoneyText.Get()) text->SetText("$" + std::to_string(earnMoneyValue));
  return *this;
}

// Only the caption is emptied: earnMoneyValue stays, so UpdateEarnMoney can show the same amount
// again.
UIManager& UIManager::DisableMoneyValue() {
  if (Text* text = earnMoneyText.Get()) text->SetText("");
  return *this;
}

namespace {
// The wallet refuses a negative amount; the log says which operation was refused.
bool RefuseNegative(UIManager& hub, const char* op, int32_t value) {
  // Zero is accepted and goes on to the wallet.
  if (value >= 0) return false;
  hub.engine().Log("UIManager." + std::string(op) + " refused a negative amount (" + std::to_string(value) +
                   ") on '" + hub.gameObject().Path() + "'; the coins are unchanged");
  return true;
}
}  // namespace

void UIManager::AddCoin(int32_t value) {
  if (RefuseNegative(*this, "AddCoin", value)) return;
  coinController.AddCoin(value);
  // The amount replaces the previous one and is not summed: AddCoin(50) and then AddCoin(20) leave
  // 20. The "$" caption changes only when UpdateEarnMoney is called.
  earnMoneyValue = value;
  coinController.WriteCurrentCoin();
}

void UIManager::MultiCoin(int32_t value) {
  if (RefuseNegative(*this, "MultiCoin", value)) return;
  coinController.MultiCoin(value).WriteCurrentCoin();
}

void UIManager::SpendCoin(int32_t value) {
  if (RefuseNegative(*this, "SpendCoin", value)) return;
  coinController.SpendCoin(value).WriteCurrentCoin().WriteTotalCoin();
}

void UIManager::WriteTotalCoint() { coinController.WriteTotalCoin(); }

void UIManager::SaveCoin() { coinController.SaveCoin().WriteTotalCoin(); }

void UIManager::SliderUp() {
  // The target is read before the step so the test below can tell whether it rose: from 2 to 3
  // raises onStepDone, while 3 staying at 3 only restarts the glide.
  const float before = sliderController.targetValue();
  sliderController.SliderUp();
  RestartSliderAnimation();
  if (sliderController.targetValue() > before) onStepDone.Invoke();
}

// The sheet's ticks repeat the request after the last step; only the first one is a step done.
void UIManager::SliderFull() {
  const float before = sliderController.targetValue();
  sliderController.SliderFull();
  RestartSliderAnimation();
  if (sliderController.targetValue() > before) onStepDone.Invoke();
}

void UIManager::RestartSliderAnimation() {
  // The earlier glide is stopped first, so two routines never move the slider at once; 0 means
  // none has been started yet.
  if (sliderAnimation_ != 0) StopRoutine(sliderAnimation_);
  sliderAnimation_ = StartRoutine(sliderController.SliderAnimation());
}

}  // namespace sf
