#pragma once
// One button of the level menu. It remembers in the store under "Level" + id whether its
// level is open, shows a lock while it is not, and opens its level through SceneControl.
#include <cstdint>
#include <string>

#include "flow/scene_control.h"
#include "platform/core/object.h"
#include "platform/ui/widgets.h"

namespace sf {

class LevelUI : public Component {
 public:
  int32_t id = 0;
  Ref<GameObject> lockObject;
  Ref<Text> levelText;
  Ref<SceneControl> sceneControl;

  std::string nameOfLevel() const;
  bool isAvaible() const;  // the stored flag is exactly 1

  void OnCreate() override;
  void OnEnable() override;

  // Opens the level when the running scene has passed it; an open level is never lowered.
  void Load();
  void Avaible(bool _isSell);
  void OpenLevel();

 private:
  Ref<Button> button_;  // the button of the same object, found on creation
};

}  // namespace sf
