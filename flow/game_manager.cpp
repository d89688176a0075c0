/*
 * Announces each moment of a level first to the game's own lists and then to the interface hub,
 * when there is one. Start announces the loaded scene by itself; play, the complete picture, a win
 * and a loss wait for a call or a binding. The timed win and lose calls only schedule the plain
 * ones, so both routes run the same steps.
 */
#include "flow/game_manager.h"

#include "flow/ui_manager.h"
#include "platform/core/engine.h"
#include "platform/audio/haptics.h"
#include "platform/reflect/reflect.h"

namespace sf {

SF_COMPONENT(GameManager, Component) { GameManager::Describe(t); }

void GameManager::Describe(TypeBuilder<GameManager>& t) {
  t.Field("gameEvents", &GameManager::gameEvents);
  t.Field("currentLevel", &GameManager::currentLevel_);
  t.Field("isStartPlay", &GameManager::isStartPlay_);
  t.Op("InvokeLoadScene", &GameManager::InvokeLoadScene);
  t.Op("InvokeStartGame", &GameManager::InvokeStartGame);
  t.Op("InvokeOnCompletedPaint", &GameManager::InvokeOnCompletedPaint);
  t.Op("InvokeWin", static_cast<void (GameManager::*)()>(&GameManager::InvokeWin));
  t.Op("InvokeWin", static_cast<void (GameManager::*)(float)>(&GameManager::InvokeWin));
  t.Op("InvokeLose", static_cast<void (GameManager::*)()>(&GameManager::InvokeLose));
  t.Op("InvokeLose", static_cast<void (GameManager::*)(float)>(&GameManager::InvokeLose));
  t.Op("HapticLightImpact", &GameManager::HapticLightImpact);
  t.Op("HapticHeavyImpact", &GameManager::HapticHeavyImpact);
}

void GameManager::OnCreate() {
  if (!ClaimInstance(this)) return;
}

void GameManager::Start() { InvokeLoadScene(); }

// Each step below looks the interface hub up afresh: a listener of the game lists may have
// removed it in the meantime.

void GameManager::InvokeLoadScene() {
  // The index is recorded before the lists run, so their listeners already read the new
  // currentLevel.
  Scene* active = engine().activeScene();
  currentLevel_ = active ? active->buildIndex() : scene().buildIndex();
  gameEvents.InvokeLoadScene();
  if (UIManager* ui = UIManager::Instance()) ui->events.game.InvokeLoadScene();
}

void GameManager::InvokeStartGame() {
  if (isStartPlay_) return;
  // Set before the lists run, so a listener that calls InvokeStartGame again returns at once
  // instead of announcing twice.
  isStartPlay_ = true;
  gameEvents.InvokeStartGame();
  if (UIManager* ui = UIManager::Instance()) {
    // Cleared before the interface lists run, so their listeners find it false.
    ui->isEarn = false;
    ui->events.game.InvokeStartGame();
  }
}

void GameManager::InvokeOnCompletedPaint() {
  gameEvents.InvokeOnCompletePaint();
  if (UIManager* ui = UIManager::Instance()) ui->events.game.InvokeOnCompletePaint();
}

void GameManager::InvokeWin() {
  gameEvents.endEvents.InvokeWin();
  if (UIManager* ui = UIManager::Instance()) ui->events.game.endEvents.InvokeWin();
  // Saved after both win lists, so whatever their listeners change in the coin controller comes
  // before the save.
  if (UIManager* ui = UIManager::Instance()) ui->coinController.SaveCoin();
}

// The string must match the name registered in Describe; renaming one means renaming the other.
void GameManager::InvokeWin(float time) { Invoke("InvokeWin", time); }

void GameManager::InvokeLose() {
  gameEvents.endEvents.InvokeLose();
  // The interface's lose lists and the save follow one second later.
  if (UIManager* ui = UIManager::Instance()) ui->InvokeLose(1.0f);
}

void GameManager::InvokeLose(float time) { Invoke("InvokeLose", time); }

GameManager& GameManager::HapticLightImpact() {
  engine().Service<Haptics>().Play(HapticPattern::LightImpact);
  return *this;
}

GameManager& GameManager::HapticHeavyImpact() {
  engine().Service<Haptics>().Play(HapticPattern::HeavyImpact);
  return *this;
}

}  // namespace sf
