#pragma once
// The level sequence of a level scene: the running build index, the next one, loading the
// next, the same or a chosen level, the "passed" tests of the level buttons and the captions.
// It keeps no state: every answer is computed from the active scene and the build list.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/ui/widgets.h"

namespace sf {

class SceneControl : public Component {
 public:
  std::vector<Ref<Text>> levelText;  // captions "Level " + level number; may be empty
  int32_t firstLevel = 0;            // build index of the first level scene
  Ref<Image> image;                  // held for the scene
  // Build index of the last level scene, for build lists that keep further scenes (the spray
  // tuning scene) after the levels; 0 means the last scene of the build list ends the road.
  int32_t lastLevel = 0;

  void Start() override;

  int32_t currentLevel() const;
  int32_t nextLevelId() const;

  void RestartGame();
  void NextLevel();
  // NextLevel after `seconds`: the level's way out plays before the next one loads, so a
  // second tap of the same button lands on it (disabled) rather than on the next level.
  void InvokeNextLevel(float seconds);
  void VisibleThisWhenLastScene(GameObject* obj);
  void OpenLevel(int32_t levelId);
  void OpenLevel(const std::string& levelName);
  // Bindable, hence not const: bindings take non-const operations.
  bool PassedLevel(int32_t id);
  bool EqualLevel(int32_t id);

 private:
  bool IsLastScene() const;
  void Load(int64_t buildIndex);
};

}  // namespace sf
