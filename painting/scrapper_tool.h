#pragma once
// The scraper tool: it paints in the step's colour with the size and softness authored on its
// own paint sphere; the layer's brush settings are not its business.
#include "painting/paint_tool.h"
#include "platform/paint/painting.h"

namespace sf {

class Scrapper : public PaintTool {
 public:
  Ref<PaintSphere> vyrPaintSphere;

  Scrapper& SetColors(Color color) override;
  Scrapper& SetPaintColor(Color color) override;
  Scrapper& SetStepValues(const std::shared_ptr<PaintSoftValue>& stepValues) override;
  Scrapper& SetTextureLayer(const TextureLayer* textureLayer) override;
};

}  // namespace sf
