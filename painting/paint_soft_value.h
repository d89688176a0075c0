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
};

}  // namespace sf
