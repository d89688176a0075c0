#include "painting/paint_cell.h"

#include "painting/paper.h"
#include "platform/core/engine.h"
#include "platform/reflect/reflect.h"

namespace sf {

SF_COMPONENT(PaintCube, Component) {
  t.Field("info", &PaintCube::info);
  t.Field("pressTime", &PaintCube::pressTime);
  t.Field("clear", &PaintCube::clear);
  t.Field("fill", &PaintCube::fill);
  // Taken on the first frame, never authored.
  t.StateOf("location", [](const PaintCube& c) { return c.location; });
  t.StateOf("meshRenderer", [](const PaintCube& c) { return c.meshRenderer; });
  t.Op("TouchOver", &PaintCube::TouchOver);
  t.Op("ResetPressTime", &PaintCube::ResetPressTime);
}

void PaintCube::Start() {
  // Without its info the cell would mark whatever location it happens to hold.
  if (PaintCubeInfo* source = info.Get()) {
    location = source->getLocation();
    located_ = true;
  }
  meshRenderer = GetComponent<MeshDisplay>();
  if (MeshDisplay* display = meshRenderer.Get()) display->SetEnabled(false);
  // Kept for the life of the scene: every opening starts the contact time over.
  if (Paper* paper = Paper::Instance())
    paper->openNextStep.AddListener(this, "ResetPressTime", [this] { ResetPressTime(); });
}

void PaintCube::OnContactStay(Collider&) { TouchOver(); }

void PaintCube::TouchOver() {
  pressTime += engine().deltaTime();
  if (pressTime < kMarkTime || !located_) return;
  Paper* paper = Paper::Instance();
  if (TextureLayer* layer = paper ? paper->textureLayer() : nullptr) layer->SetCells(location.y, location.x, false);
}

}  // namespace sf
