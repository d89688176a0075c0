/*
 * Passes a step's colour from its layer to the newspaper's own paint sphere; SetTextureLayer
 * drives the other setters, and a null layer leaves the sphere's colour as it was.
 */
#include "painting/news_paper_tool.h"

#include "platform/reflect/reflect.h"

namespace sf {

SF_COMPONENT(NewsPaper, PaintTool) { t.Field("vyrPaintSphere", &NewsPaper::vyrPaintSphere); }

NewsPaper& NewsPaper::SetColors(Color color) { return SetPaintColor(color); }

NewsPaper& NewsPaper::SetPaintColor(Color color) {
  if (PaintSphere* sphere = vyrPaintSphere.Get()) sphere->SetColor(color);
  return *this;
}

// Ignored, so the sphere keeps its own size and softness.
NewsPaper& NewsPaper::SetStepValues(const std::shared_ptr<PaintSoftValue>&) { return *this; }

NewsPaper& NewsPaper::SetTextureLayer(const TextureLayer* textureLayer) {
  if (!textureLayer) return *this;
  return SetColors(textureLayer->Color()).SetStepValues(textureLayer->PaintSoftValue());
}

}  // namespace sf
