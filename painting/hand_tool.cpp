/*
 * Passes a step's colour from its layer to the hand's own paint sphere; SetTextureLayer drives the
 * other setters, and without a sphere the colour is simply dropped.
 */
#include "painting/hand_tool.h"

#include "platform/reflect/reflect.h"

namespace sf {

SF_COMPONENT(Hand, PaintTool) { t.Field("vyrPaintSphere", &Hand::vyrPaintSphere); }

Hand& Hand::SetColors(Color color) { return SetPaintColor(color); }

Hand& Hand::SetPaintColor(Color color) {
  if (PaintSphere* sphere = vyrPaintSphere.Get()) sphere->SetColor(color);
  return *this;
}

// The settings are never read, so a layer that leaves them null works too.
Hand& Hand::SetStepValues(const std::shared_ptr<PaintSoftValue>&) { return *this; }

Hand& Hand::SetTextureLayer(const TextureLayer* textureLayer) {
  if (!textureLayer) return *this;
  return SetColors(textureLayer->Color()).SetStepValues(textureLayer->PaintSoftValue());
}

}  // namespace sf
