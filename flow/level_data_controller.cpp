/*
 * Walks the authored list in order and has each button still present reload its stored open flag,
 * skipping empty references.
 */
#include "flow/level_data_controller.h"

#include "platform/reflect/reflect.h"

namespace sf {

SF_COMPONENT(LevelDataController, Component) {
  t.Field("levelUIs", &LevelDataController::levelUIs);
  t.Op("UpdateLevelDatas", &LevelDataController::UpdateLevelDatas);
}

void LevelDataController::UpdateLevelDatas() {
  for (size_t i = 0; i < levelUIs.size(); ++i)
    if (LevelUI* ui = levelUIs[i].Get()) ui->Load();
}

}  // namespace sf
