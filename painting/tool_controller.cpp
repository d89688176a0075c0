#include "painting/tool_controller.h"

#include "flow/game_manager.h"
#include "platform/reflect/reflect.h"

namespace sf {

SF_COMPONENT(ToolController, Component) {
  t.Field("toolLists", &ToolController::toolLists);
  t.Op("SetVisible", &ToolController::SetVisible);
}

void ToolController::Start() {
  // Kept for the life of the scene: the complete picture hides the tools for good.
  if (GameManager* gm = GameManager::Instance())
    gm->gameEvents.onCompletePaint.AddListener(this, "SetVisible", [this] { SetVisible(); });
}

PaintTool* ToolController::GetTool(TypeOfTool kind) {
  for (ToolList& list : toolLists)
    if (list.typeOfTool == kind) return list.getTool();
  return nullptr;
}

void ToolController::SetVisible() { gameObject().SetActive(false); }

}  // namespace sf
