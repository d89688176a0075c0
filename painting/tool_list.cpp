#include "painting/tool_list.h"

#include <algorithm>
#include <limits>

#include "platform/reflect/reflect.h"

namespace sf {

SF_RECORD(ToolList) {
  t.Field("ToolName", &ToolList::ToolName);
  t.Field("typeOfTool", &ToolList::typeOfTool);
  t.Field("tool", &ToolList::tool);
  t.Field("counter", &ToolList::counter);
  t.Field("isBeforeCall", &ToolList::isBeforeCall);
}

int32_t ToolList::getCounter() {
  if (!isBeforeCall) {
    isBeforeCall = true;
    return 0;
  }
  // Held at the top of the range: a long level (or an authored maximum) must not overflow.
  if (counter < std::numeric_limits<int32_t>::max()) ++counter;
  return std::clamp<int32_t>(counter, 0, std::max<int32_t>(ToolCount() - 1, 0));
}

PaintTool* ToolList::getTool() {
  int32_t index = getCounter();
  if (index >= ToolCount()) return nullptr;
  return tool[static_cast<size_t>(index)].Get();
}

}  // namespace sf
