#pragma once
// One set of brush settings, shared by any number of texture layers. Only the spray can
// applies them to its paint sphere; the other tools keep their own.
#include "platform/reflect/asset.h"

namespace sf {

class PaintSoftValue : public Asset {
 public:
  float opacity = 0;
  float radius = 0;  // scene units
  float hardness = 0;
  // The spray's look beyond its size: droplets about the rim (0 none to 1), the largest
  // droplet's radius as a share of the radius, and dabs a second while held (0: one a frame).
  float speckle = 0;
  float speckleSize = 0.06f;
  float flow = 0;
};

}  // namespace sf
