#pragma once
// The scene-wide hub of the game's moments: scene loaded, play started, picture complete,
// level won or lost. Each announcement runs the game lists, then reaches the interface hub.
// It also plays the spray can's two haptic taps.
#include <cstdint>

#include "flow/game_events.h"
#include "flow/igame_events.h"
#include "platform/core/object.h"
#include "platform/core/singleton.h"

namespace sf {

template <class T>
class TypeBuilder;

class GameManager : public Component, public Singleton<GameManager>, public IGameEvents {
 public:
  GameEvents gameEvents;  // authored

  void OnCreate() override;
  void Start() override;

  void InvokeLoadScene() override;
  void InvokeStartGame() override;
  void InvokeOnCompletedPaint();
  void InvokeWin() override;
  void InvokeWin(float time) override;
  void InvokeLose() override;
  void InvokeLose(float time) override;

  GameManager& HapticLightImpact();
  GameManager& HapticHeavyImpact();

  int32_t currentLevel() const { return currentLevel_; }
  bool isStartPlay() const { return isStartPlay_; }

  static void Describe(TypeBuilder<GameManager>& t);

 private:
  int32_t currentLevel_ = 0;   // build index recorded when the scene is announced
  bool isStartPlay_ = false;   // play starts once per scene
};

}  // namespace sf
