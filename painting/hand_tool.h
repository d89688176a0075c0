#pragma once
// The hand tool: it paints in the step's colour with the size and softness authored on its
// own paint sphere; the layer's brush settings are not its business.
#include "painting/paint_tool.h"
#include "platform/paint/painting.h"

namespace sf {

class Hand : public PaintTool {
 public:
  Ref<PaintSphere> vyrPaintSphere;

  Hand& SetColors(Color color) override;
  Hand& SetPaintColor(Color color) override;
  Hand& SetStepValues(const std::shared_ptr<PaintSoftValue>& stepValues) override;
  Hand& SetTextureLayer(const TextureLayer* textureLayer) override;
};

}  // namespace sf
