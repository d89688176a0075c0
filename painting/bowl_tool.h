#pragma once
// The bowl: it takes nothing from its layer and paints nothing itself. Its step ends when the
// bowl's one-way drag arrives at its target.
#include "painting/paint_tool.h"

namespace sf {

class Bowl : public PaintTool {
 public:
  // Takes nothing from the layer.
  Bowl& SetTextureLayer(const TextureLayer* textureLayer) override;
};

}  // namespace sf
