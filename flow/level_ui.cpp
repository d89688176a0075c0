#include "flow/level_ui.h"

#include "flow/keys.h"
#include "platform/core/engine.h"
#include "platform/reflect/reflect.h"
#include "platform/store/store.h"

namespace sf {

SF_COMPONENT(LevelUI, Component) {
  t.Field("id", &LevelUI::id);
  t.Field("lockObject", &LevelUI::lockObject);
  t.Field("levelText", &LevelUI::levelText);
  t.Field("sceneControl", &LevelUI::sceneControl);
  t.Op("Load", &LevelUI::Load);
  t.Op("Avaible", &LevelUI::Avaible);
  t.Op("OpenLevel", &LevelUI::OpenLevel);
}

std::string LevelUI::nameOfLevel() const { return keys::Level(id); }

bool LevelUI::isAvaible() const { return engine().store().GetInt(nameOfLevel()) == 1; }

void LevelUI::OnCreate() {
  button_ = GetComponent<Button>();
  if (Button* b = button_.Get()) b->onClick.AddListener(this, "OpenLevel", [this] { OpenLevel(); });
  if (Text* t = levelText.Get()) t->SetText(std::to_string(id));
  Load();
  // The lock follows the store only here; a level opened later loses its lock when the panel
  // is next created.
  if (GameObject* lock = lockObject.Get()) lock->SetActive(!isAvaible());
}

void LevelUI::OnEnable() {
  if (Button* b = button_.Get()) b->SetInteractable(isAvaible());
}

void LevelUI::Load() {
  if (isAvaible()) return;
  // Without a SceneControl there is no running level to compare with; the flag stays as stored.
  SceneControl* control = sceneControl.Get();
  if (!control) return;
  engine().store().SetInt(nameOfLevel(), control->PassedLevel(id) ? 1 : 0);
}

void LevelUI::Avaible(bool _isSell) { engine().store().SetInt(nameOfLevel(), _isSell ? 1 : 0); }

void LevelUI::OpenLevel() {
  if (SceneControl* control = sceneControl.Get()) control->OpenLevel(id);
}

}  // namespace sf
