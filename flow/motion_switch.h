#pragma once
// The reduced-motion option: the choice lives in the store under "ReducedMotion" (1 reduced,
// 0 full) and drives the engine's animation and effect settings, which outlast the scene.
// Bound to a settings button (Toggle) or set by the front end through the store.
#include "platform/core/object.h"
#include "platform/ui/widgets.h"

namespace sf {

class MotionSwitch : public Component {
 public:
  Ref<Text> label;  // optional: shows the current choice

  // Applies the stored choice.
  void Start() override;

  void Reduce() { Set(true); }
  void Restore() { Set(false); }
  void Toggle();
  void Set(bool reduced);
  bool reduced() const;

  // Applies a choice to the engine without storing it (the boot scene and tests).
  static void Apply(Engine& engine, bool reduced);
};

}  // namespace sf
