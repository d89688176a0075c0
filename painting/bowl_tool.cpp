/*
 * Registers Bowl, whose SetTextureLayer ignores its argument, null included.
 */
#include "painting/bowl_tool.h"

#include "platform/reflect/reflect.h"

namespace sf {

SF_COMPONENT(Bowl, PaintTool) {}

Bowl& Bowl::SetTextureLayer(const TextureLayer*) { return *this; }

}  // namespace sf
