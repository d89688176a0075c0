/*
 * Registers the bowl without fields of its own. The colour and brush setters throw, but
 * SetTextureLayer must accept quietly, because LevelObjects calls it on whichever tool a step
 * opens.
 */
#include "painting/bowl_tool.h"

#include "platform/reflect/reflect.h"

namespace sf {

SF_COMPONENT(Bowl, PaintTool) {}

Bowl& Bowl::SetColors(Color) { throw UnsupportedOperation("Bowl", "SetColors"); }
Bowl& Bowl::SetPaintColor(Color) { throw UnsupportedOperation("Bowl", "SetPaintColor"); }
Bowl& Bowl::SetStepValues(const std::shared_ptr<PaintSoftValue>&) {
  throw UnsupportedOperation("Bowl", "SetStepValues");
}
Bowl& Bowl::SetTextureLayer(const TextureLayer*) { return *this; }

}  // namespace sf
