#pragma once
// The stencil: it takes nothing from its layer. Its authored animation relays its start and
// end to event lists, and the end moves the sheet on to the next step.
#include "painting/paint_tool.h"
#include "platform/core/events.h"

namespace sf {

class Stencil : public PaintTool {
 public:
  EventList<> onStartAnim;
  EventList<> onFinishAnim;

  // Takes nothing from the layer.
  Stencil& SetTextureLayer(const TextureLayer* textureLayer) override;

  // Called by the stencil's animation events.
  void InvokeStartAnim();
  // Relays the end, then ends the step, also when no list was authored.
  void InvokeFinishAnim();
  // Ends the sheet's open step; nothing when no step is open or no sheet exists.
  void NextLayer();
};

}  // namespace sf
