#pragma once
// The spray can as the sheet sees it: the one tool that takes the step's brush settings as
// well as its colour. Only the paint-sphere side lives here for now; the jet effect, the
// can's colour, the touch reactions, the drag target and the detector ray come with the
// can's motion and keep this contract.
#include "painting/paint_tool.h"
#include "platform/paint/painting.h"

namespace sf {

class Spray : public PaintTool {
 public:
  Ref<PaintSphere> vyrPaintSphere;

  // Colours the paint sphere (the jet and the can follow with the can's motion).
  Spray& SetColors(Color color) override;
  Spray& SetPaintColor(Color color) override;
  // The sphere's radius, opacity and hardness from the step; none leaves the sphere as it is.
  Spray& SetStepValues(const std::shared_ptr<PaintSoftValue>& stepValues) override;
  Spray& SetTextureLayer(const TextureLayer* textureLayer) override;
};

}  // namespace sf
