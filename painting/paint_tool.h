#pragma once
// The object the player handles during one step. The sheet talks to every kind through this
// base: it hands the tool the step's layer, then shows it; it hides the tool of the step
// before. Every operation returns the tool so that calls chain.
#include <memory>
#include <stdexcept>
#include <string>

#include "painting/paint_soft_value.h"
#include "painting/texture_layer.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace sf {

// Raised by an operation that a tool kind does not offer; the sheet never reaches one.
class UnsupportedOperation : public std::logic_error {
 public:
  UnsupportedOperation(const std::string& tool, const std::string& operation)
      : std::logic_error(tool + " does not support " + operation) {}
};

class PaintTool : public Component {
 public:
  Vec3 offset;  // where the drag holds the tool; only the spray can reads it

  // Virtual operations, in slot order. The base does nothing for the first four.
  virtual PaintTool& SetColors(Color color);
  virtual PaintTool& SetPaintColor(Color color);
  // The brush settings may be null (hand, scraper and newspaper layers may leave them out).
  virtual PaintTool& SetStepValues(const std::shared_ptr<PaintSoftValue>& stepValues);
  // Takes from the layer what the tool needs for the step; called before the tool is shown.
  // A null layer changes nothing.
  virtual PaintTool& SetTextureLayer(const TextureLayer* textureLayer);
  // Shows (true) or hides (false) the tool's object.
  virtual PaintTool& ActiveSelf(bool active = true);

  // The bindable form without an argument: shows the tool, as ActiveSelf() does.
  void Show() { ActiveSelf(true); }
};

}  // namespace sf
