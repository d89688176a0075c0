#pragma once
// Where a paint cell lies in its spray step's grid: column x and row y, in the layout of the
// layer's boolean grid.
#include <cstdint>

#include "platform/core/object.h"

namespace sf {

struct GridLocation {
  int32_t x = 0;  // column
  int32_t y = 0;  // row
  friend bool operator==(const GridLocation&, const GridLocation&) = default;
};

class PaintCubeInfo : public Component {
 public:
  GridLocation location;

  GridLocation getLocation() const { return location; }
};

}  // namespace sf
