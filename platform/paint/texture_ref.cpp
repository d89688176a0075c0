#include "platform/paint/texture_ref.h"

#include <memory>
#include <string>

#include "platform/reflect/codecs.h"

namespace sf {

namespace {
bool ReadTextureRef(void* p, const Json& j, ReadContext& ctx) {
  auto& v = *static_cast<TextureRef*>(p);
  if (j.is_null()) return v = TextureRef{}, true;
  if (!j.is_string()) return ctx.Fault("a PNG file path or null", j), false;
  auto tex = std::static_pointer_cast<const Texture>(ctx.ResolveResource("texture", j.get<std::string>()));
  if (!tex) return false;
  v.path = j.get<std::string>();
  v.texture = std::move(tex);
  return true;
}
}  // namespace

template <>
const ValueCodec& CodecFor<TextureRef>() {
  static constexpr ValueCodec codec{
      [] { return std::string("texture"); }, &ReadTextureRef,
      [](const void* p, Json& out) {
        auto& v = *static_cast<const TextureRef*>(p);
        out = v.path.empty() ? Json(nullptr) : Json(v.path);
      },
      [](const void* s, void* d, CloneContext&) { *static_cast<TextureRef*>(d) = *static_cast<const TextureRef*>(s); }};
  return codec;
}

}  // namespace sf
