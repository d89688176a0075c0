#pragma once
// The scene-wide hub of the interface: owns the coin wallet and the step slider, shows the
// money just earned, carries the interface's copies of the game lists and the shop
// notifications, and runs the earn check that turns a closed bidding screen into a win.
#include <cstdint>

#include "flow/coin_controller.h"
#include "flow/igame_events.h"
#include "flow/slider_controller.h"
#include "flow/ui_events.h"
#include "platform/core/events.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/core/singleton.h"
#include "platform/ui/widgets.h"

namespace sf {

class BannerAds;
class SceneControl;

class UIManager : public Component, public Singleton<UIManager>, public IGameEvents {
 public:
  CoinController coinController;
  SliderController sliderController;
  Ref<BannerAds> bannerAds;  // the scene's banner; no operation of the hub uses it
  UIEvents events;
  Ref<SceneControl> sceneControl;
  Ref<Text> earnMoneyText;
  int32_t earnMoneyValue = 0;  // the money just earned
  bool isEarn = false;         // true once the player has taken the money
  // Raised when the step slider's target rises: a step of the recipe is done (the last one
  // too). The feedback of the moment (sound, burst, the caption's tick) is authored on it.
  EventList<> onStepDone;
  // Raised when the wallet pays for a purchase.
  EventList<> onPurchase;

  void OnCreate() override;
  void Start() override;

  void InvokeLoadScene() override;
  void InvokeStartGame() override;
  void InvokeWin() override;
  void InvokeWin(float time) override;
  void InvokeLose() override;
  void InvokeLose(float time) override;

  void StartCheckProgress();
  Routine CheckEarn();

  UIManager& SetEarnMoney(int32_t _earnMoney);
  UIManager& UpdateEarnMoney();
  UIManager& DisableMoneyValue();

  void AddCoin(int32_t value);
  void MultiCoin(int32_t value);
  void SpendCoin(int32_t value);
  void WriteTotalCoint();
  void SaveCoin();

  void SliderUp();
  void SliderFull();

 private:
  void RestartSliderAnimation();
  RoutineId sliderAnimation_ = 0;
};

}  // namespace sf
