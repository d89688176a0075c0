#pragma once
// The newspaper sheet tool: it paints in the step's colour with the size and softness
// authored on its own paint sphere; the layer's brush settings are not its business.
#include "painting/paint_tool.h"
#include "platform/paint/painting.h"

namespace sf {

class NewsPaper : public PaintTool {
 public:
  Ref<PaintSphere> vyrPaintSphere;

  NewsPaper& SetColors(Color color) override;
  NewsPaper& SetPaintColor(Color color) override;
  NewsPaper& SetStepValues(const std::shared_ptr<PaintSoftValue>& stepValues) override;
  NewsPaper& SetTextureLayer(const TextureLayer* textureLayer) override;
};

}  // namespace sf
