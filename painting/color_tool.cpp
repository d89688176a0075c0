#include "painting/color_tool.h"

#include "platform/reflect/reflect.h"

namespace sf {

namespace {
template <class T>
void DescribeColourTool(TypeBuilder<T>& t) {
  t.Field("vyrPaintSphere", &T::vyrPaintSphere);
}
}  // namespace

SF_COMPONENT_AS(Hand, Hand, "Hand", PaintTool) { DescribeColourTool(t); }
SF_COMPONENT_AS(Scrapper, Scrapper, "Scrapper", PaintTool) { DescribeColourTool(t); }
SF_COMPONENT_AS(NewsPaper, NewsPaper, "NewsPaper", PaintTool) { DescribeColourTool(t); }

}  // namespace sf
