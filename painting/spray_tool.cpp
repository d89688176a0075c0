#include "painting/spray_tool.h"

#include "platform/reflect/reflect.h"

namespace sf {

SF_COMPONENT(Spray, PaintTool) { t.Field("vyrPaintSphere", &Spray::vyrPaintSphere); }

Spray& Spray::SetColors(Color color) { return SetPaintColor(color); }

Spray& Spray::SetPaintColor(Color color) {
  if (PaintSphere* sphere = vyrPaintSphere.Get()) sphere->SetColor(color);
  return *this;
}

Spray& Spray::SetStepValues(const std::shared_ptr<PaintSoftValue>& stepValues) {
  PaintSphere* sphere = vyrPaintSphere.Get();
  if (!sphere || !stepValues) return *this;
  sphere->SetRadius(stepValues->radius);
  sphere->SetOpacity(stepValues->opacity);
  sphere->SetHardness(stepValues->hardness);
  return *this;
}

Spray& Spray::SetTextureLayer(const TextureLayer* textureLayer) {
  if (!textureLayer) return *this;
  return SetColors(textureLayer->Color()).SetStepValues(textureLayer->PaintSoftValue());
}

}  // namespace sf
