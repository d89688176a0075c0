/*
 * Registers the three kinds of ColorTool under their own names, with one shared template
 * describing their field.
 */
#include "painting/color_tool.h"

#include "platform/reflect/reflect.h"

namespace sf {

namespace {
// A template because each kind is a distinct class with its own member pointer.
template <class T>
void DescribeColorTool(TypeBuilder<T>& t) {
  t.Field("vyrPaintSphere", &T::vyrPaintSphere);
}
}  // namespace

SF_COMPONENT_AS(Hand, Hand, "Hand", PaintTool) { DescribeColorTool(t); }
SF_COMPONENT_AS(Scrapper, Scrapper, "Scrapper", PaintTool) { DescribeColorTool(t); }
SF_COMPONENT_AS(NewsPaper, NewsPaper, "NewsPaper", PaintTool) { DescribeColorTool(t); }

}  // namespace sf
