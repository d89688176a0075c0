#pragma once
// Refreshes every level button of the menu at once.
#include <vector>

#include "flow/level_ui.h"
#include "platform/core/object.h"

namespace sf {

class LevelDataController : public Component {
 public:
  std::vector<Ref<LevelUI>> levelUIs;

  void UpdateLevelDatas();
};

}  // namespace sf
