#pragma once
// The level's tools, one list per kind. Each step that opens asks it for the next tool of the
// step's kind; when the picture is complete it hides itself and every tool placed below it.
#include <vector>

#include "painting/tool_list.h"
#include "platform/core/object.h"

namespace sf {

class ToolController : public Component {
 public:
  std::vector<ToolList> toolLists;

  // getTool of the first list of `kind`; null when no list has that kind.
  PaintTool* GetTool(TypeOfTool kind);
  // Deactivates the controller's own object.
  void SetVisible();

  void Start() override;
};

}  // namespace sf
