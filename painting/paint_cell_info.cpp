/*
 * Registers a cell's column and row as a record held by its component.
 */
#include "painting/paint_cell_info.h"

#include "platform/reflect/reflect.h"

namespace sf {

SF_RECORD(GridLocation) {
  t.Field("x", &GridLocation::x);
  t.Field("y", &GridLocation::y);
}

SF_COMPONENT(PaintCubeInfo, Component) { t.Field("location", &PaintCubeInfo::location); }

}  // namespace sf
