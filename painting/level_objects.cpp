#include "painting/level_objects.h"

#include "flow/ui_manager.h"
#include "platform/reflect/reflect.h"

namespace sf {

SF_RECORD(LevelObjects) {
  t.Field("toolController", &LevelObjects::toolController);
  t.Field("paperTable", &LevelObjects::paperTable);
  t.Field("vyrMask", &LevelObjects::vyrMask);
  t.Field("virtualTexture", &LevelObjects::virtualTexture);
  t.Field("colorCounter", &LevelObjects::colorCounter);
  t.Field("colorLayer", &LevelObjects::colorLayer);
  // activeTool is run time only; the sheet's state dump shows it.
}

void LevelObjects::Start() {
  UIManager* ui = UIManager::Instance();
  if (!ui) return;
  if (Slider* slider = ui->sliderController.slider.Get()) slider->SetMaxValue(static_cast<float>(StepCount()));
  ui->sliderController.UpdateSlider();
}

LevelObjects& LevelObjects::UpdateValues(const TextureLayer& layer) { return UpdateMask(layer).UpdatePreview(layer); }

LevelObjects& LevelObjects::UpdateMask(const TextureLayer& layer) {
  if (PaintMask* mask = vyrMask.Get()) mask->SetMaskTexture(layer.Texture());
  return *this;
}

LevelObjects& LevelObjects::UpdatePreview(const TextureLayer& layer) {
  if (SpriteDisplay* preview = virtualTexture.Get()) {
    // The last picture shown stays held until the next one is decoded: the renderer knows a
    // picture by its address, and a new one must not take the old one's place unseen.
    preview->SetSprite(layer.VirtualPicture().Held());
    preview->gameObject().SetActive(true);
  }
  if (CountedColor* counted = colorLayer.Get()) counted->SetColor(layer.Color());
  return *this;
}

LevelObjects& LevelObjects::ActiveNextTool(const TextureLayer& layer) {
  // Hidden before the next tool is shown: when two steps use the same object, the other order
  // would leave it hidden.
  if (PaintTool* previous = activeTool.Get()) previous->ActiveSelf(false);
  PaintTool* tool = toolController ? toolController->GetTool(layer.Tool()) : nullptr;
  if (!tool) {
    // Forgets the hidden tool, so activeTool does not name a tool from an earlier step.
    activeTool.Reset();
    return *this;
  }
  // The layer is handed over first, so the tool appears with this step's values already set.
  activeTool = &tool->SetTextureLayer(&layer).ActiveSelf(true);
  return *this;
}

LevelObjects& LevelObjects::StartTouch() {
  if (SpriteDisplay* preview = virtualTexture.Get()) preview->gameObject().SetActive(false);
  return *this;
}

}  // namespace sf
