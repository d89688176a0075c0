#include "economy/product.h"

#include "platform/paint/texture_ref.h"
#include "platform/reflect/reflect.h"

namespace sf {

namespace {
template <class P>
void DescribeProduct(TypeBuilder<P>& t) {
  // The fields live in the generic base; the registry wants them as members of P.
  t.Field("product", static_cast<decltype(P::product) P::*>(&P::product));
  t.Field("image", static_cast<TextureRef P::*>(&P::image));
  t.Field("price", static_cast<int32_t P::*>(&P::price));
  t.StateOf("isSelll", [](const P& p) { return p.isSelll; });
  // A negative price would hand the product over for nothing.
  t.Check([](const P& p, ReadContext& ctx) {
    if (p.price >= 0) return;
    ctx.Push("price");
    ctx.Fault("a price of 0 or more coins", p.price);
    ctx.Pop();
  });
}
}  // namespace

SF_ASSET(ProductMaterial, Asset) { DescribeProduct(t); }
SF_ASSET(ProductTexture, Asset) { DescribeProduct(t); }
SF_ASSET(ProductObject, Asset) { DescribeProduct(t); }

}  // namespace sf
