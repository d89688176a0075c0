#include "painting/paint_tool.h"

#include "platform/reflect/reflect.h"

namespace sf {

SF_COMPONENT_ABSTRACT(PaintTool, Component) {
  t.Field("offset", &PaintTool::offset);
  // An authored entry without an argument shows the tool, like the call without one.
  t.Op("ActiveSelf", &PaintTool::Show);
  t.Op("ActiveSelf", &PaintTool::ActiveSelf);
}

PaintTool& PaintTool::SetTextureLayer(const TextureLayer*) { return *this; }

PaintTool& PaintTool::ActiveSelf(bool active) {
  gameObject().SetActive(active);
  return *this;
}

}  // namespace sf
