#pragma once
// The object the player handles during one step. The sheet talks to every kind through this
// base: it hands the tool the step's layer, then shows it; it hides the tool of the step
// before. Every operation returns the tool so that calls chain.
#include <memory>

#include "painting/paint_soft_value.h"
#include "painting/texture_layer.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace sf {

class PaintTool : public Component {
 public:
  Vec3 offset;  // where the drag holds the tool; only the spray can reads it

  // Takes from the layer what the tool needs for the step; called before the tool is shown.
  // A null layer changes nothing.
  virtual PaintTool& SetTextureLayer(const TextureLayer* textureLayer);
  // Shows (true) or hides (false) the tool's object.
  virtual PaintTool& ActiveSelf(bool active = true);

  // The bindable form without an argument: shows the tool, as ActiveSelf() does.
  void Show() { ActiveSelf(true); }
};

// The tools that paint in the step's colour: the spray can, the hand, the scraper and the
// newspaper sheet. The bowl and the stencil have no colour or brush and are plain PaintTools.
class ColoredTool : public PaintTool {
 public:
  virtual ColoredTool& SetColors(Color color) = 0;
  virtual ColoredTool& SetPaintColor(Color color) = 0;
  // The brush settings may be null (hand, scraper and newspaper layers may leave them out).
  virtual ColoredTool& SetStepValues(const std::shared_ptr<PaintSoftValue>& stepValues) = 0;
};

}  // namespace sf
