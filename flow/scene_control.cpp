#include "flow/scene_control.h"

#include <limits>

#include "platform/core/engine.h"
#include "platform/reflect/reflect.h"

namespace sf {

SF_COMPONENT(SceneControl, Component) {
  t.Field("levelText", &SceneControl::levelText);
  t.Field("firstLevel", &SceneControl::firstLevel);
  t.Field("image", &SceneControl::image);
  t.Field("lastLevel", &SceneControl::lastLevel);
  t.Op("RestartGame", &SceneControl::RestartGame);
  t.Op("NextLevel", &SceneControl::NextLevel);
  t.Op("InvokeNextLevel", &SceneControl::InvokeNextLevel);
  t.Op("VisibleThisWhenLastScene", &SceneControl::VisibleThisWhenLastScene);
  t.Op("OpenLevel", static_cast<void (SceneControl::*)(int32_t)>(&SceneControl::OpenLevel));
  t.Op("OpenLevel", static_cast<void (SceneControl::*)(const std::string&)>(&SceneControl::OpenLevel));
  t.Op("PassedLevel", &SceneControl::PassedLevel);
  t.Op("EqualLevel", &SceneControl::EqualLevel);
}

// Level arithmetic mixes authored numbers (ids, firstLevel) with build indices; it is done in
// 64 bits so that no authored value can overflow it.

int32_t SceneControl::currentLevel() const {
  Scene* active = engine().activeScene();
  return active ? active->buildIndex() : scene().buildIndex();
}

// With `lastLevel` authored, the road ends there: the bidding screen's next level stays on
// it and NextLevel wraps to the first level, so no scene after the levels is met on the way.
bool SceneControl::IsLastScene() const {
  if (lastLevel > 0) return currentLevel() >= lastLevel;
  return currentLevel() + 1 == engine().SceneCount();
}

int32_t SceneControl::nextLevelId() const {
  int32_t b = currentLevel();
  return IsLastScene() ? b : b + 1;
}

void SceneControl::Load(int64_t buildIndex) {
  // An index outside the 32-bit range names no scene; -1 lets the engine refuse it with its
  // diagnostic line, like any other index outside the build list.
  bool fits = buildIndex >= std::numeric_limits<int32_t>::min() && buildIndex <= std::numeric_limits<int32_t>::max();
  engine().LoadScene(fits ? static_cast<int>(buildIndex) : -1);
}

void SceneControl::RestartGame() { Load(currentLevel()); }

void SceneControl::NextLevel() { Load(IsLastScene() ? firstLevel : currentLevel() + 1); }

void SceneControl::InvokeNextLevel(float seconds) {
  if (!IsInvoking("NextLevel")) Invoke("NextLevel", seconds);
}

void SceneControl::VisibleThisWhenLastScene(GameObject* obj) {
  if (obj) obj->SetActive(!IsLastScene());
}

void SceneControl::OpenLevel(int32_t levelId) { Load(int64_t{levelId} - firstLevel + 1); }

void SceneControl::OpenLevel(const std::string& levelName) { engine().LoadScene(levelName); }

bool SceneControl::PassedLevel(int32_t id) { return int64_t{id} - firstLevel < currentLevel(); }

bool SceneControl::EqualLevel(int32_t id) { return int64_t{id} - firstLevel == currentLevel(); }

void SceneControl::Start() {
  std::string caption = "Level " + std::to_string(int64_t{currentLevel()} - firstLevel + 1);
  for (const Ref<Text>& label : levelText)
    if (Text* text = label.Get()) text->SetText(caption);
}

}  // namespace sf
