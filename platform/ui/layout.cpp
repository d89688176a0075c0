/*
 * Registers the reference size and rectangle fields of Canvas and UIRect with reflection; it
 * computes no layout.
 */
#include "platform/ui/layout.h"

#include "platform/reflect/reflect.h"

namespace sf {

SF_COMPONENT(Canvas, Component) {
  t.Field("referenceWidth", &Canvas::referenceWidth);
  t.Field("referenceHeight", &Canvas::referenceHeight);
}

SF_COMPONENT(UIRect, Component) {
  t.Field("anchor", &UIRect::anchor);
  t.Field("size", &UIRect::size);
}

}  // namespace sf
