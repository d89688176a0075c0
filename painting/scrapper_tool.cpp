/*
 * Passes a step's colour to the scraper's paint sphere and drops the step's brush settings, so
 * authored size and softness stay.
 */
#include "painting/scrapper_tool.h"

#include "platform/reflect/reflect.h"

namespace sf {

SF_COMPONENT(Scrapper, PaintTool) { t.Field("vyrPaintSphere", &Scrapper::vyrPaintSphere); }

Scrapper& Scrapper::SetColors(Color color) { return SetPaintColor(color); }

Scrapper& Scrapper::SetPaintColor(Color color) {
  if (PaintSphere* sphere = vyrPaintSphere.Get()) sphere->SetColor(color);
  return *this;
}

Scrapper& Scrapper::SetStepValues(const std::shared_ptr<PaintSoftValue>&) { return *this; }

// With no layer the sphere keeps the colour it had.
Scrapper& Scrapper::SetTextureLayer(const TextureLayer* textureLayer) {
  if (!textureLayer) return *this;
  return SetColors(textureLayer->Color()).SetStepValues(textureLayer->PaintSoftValue());
}

}  // namespace sf
