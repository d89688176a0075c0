/*
 * Binds each brush setting to a text name for the reflection system, which is given these strings
 * along with the member pointers.
 */
#include "painting/paint_soft_value.h"

#include "platform/reflect/reflect.h"

namespace sf {

SF_ASSET(PaintSoftValue, Asset) {
  t.Field("opacity", &PaintSoftValue::opacity);
  t.Field("radius", &PaintSoftValue::radius);
  t.Field("hardness", &PaintSoftValue::hardness);
  t.Field("speckle", &PaintSoftValue::speckle);
  t.Field("speckleSize", &PaintSoftValue::speckleSize);
  t.Field("flow", &PaintSoftValue::flow);
}

}  // namespace sf
