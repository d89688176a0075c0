/*
 * Registers the layer kinds with their authored fields and holds the base layer's default coverage
 * answer and its guarded cell write.
 */
#include "painting/texture_layer.h"

#include <cstring>

#include "platform/reflect/reflect.h"
#include "platform/paint/texture_ref.h"

namespace sf {

SF_LAYER_RECORD_(TextureLayer, void, true) {
  t.Field("texture", &TextureLayer::texture);
  t.Field("virtualPicture", &TextureLayer::virtualPicture);
}

namespace {
// Each colour kind is its own ColorLayer class with its own members, so the shared field list has
// to be a template.
template <class T>
void DescribeColorLayer(TypeBuilder<T>& t) {
  t.Field("color", &T::color);
  t.Field("paintSoftValue", &T::paintSoftValue);
}
}  // namespace

SF_LAYER_RECORD_(ScrapperLayer, TextureLayer, false) { DescribeColorLayer(t); }
SF_LAYER_RECORD_(HandLayer, TextureLayer, false) { DescribeColorLayer(t); }
SF_LAYER_RECORD_(NewsPaperLayer, TextureLayer, false) { DescribeColorLayer(t); }

SF_LAYER_RECORD_(BowlLayer, TextureLayer, false) {}
SF_LAYER_RECORD_(StencilLayer, TextureLayer, false) {}

bool TextureLayer::IsFill(float) { return false; }

bool TextureLayer::isSpray() const { return std::strcmp(TypeOfToolName(Tool()), "spray") == 0; }

// The kind is checked as well because ReplaceCells can give cells to a layer of any kind.
void TextureLayer::SetCells(int32_t x, int32_t y, bool boolean) {
  if (!isSpray() || !cells_) return;
  cells_->Set(x, y, boolean);
}

}  // namespace sf
