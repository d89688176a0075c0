#pragma once
// The interchangeable tools of one kind, handed out one per step of that kind: the first,
// then each next one, and the last again once the list runs out (A, B, C, C, C, ...).
#include <cstdint>
#include <string>
#include <vector>

#include "painting/paint_tool.h"
#include "painting/type_of_tool.h"

namespace sf {

struct ToolList {
  std::string ToolName;  // a label for authoring; not read
  TypeOfTool typeOfTool = TypeOfTool::spray;
  std::vector<Ref<PaintTool>> tool;
  int32_t counter = 0;
  bool isBeforeCall = false;

  // 0 on the first call ever, whatever `counter` says; later calls advance `counter` and
  // answer it held within the list.
  int32_t getCounter();
  // The tool for the next step of this kind; null for a list without tools or a tool that
  // no longer exists.
  PaintTool* getTool();
  int32_t ToolCount() const { return static_cast<int32_t>(tool.size()); }
};

}  // namespace sf
