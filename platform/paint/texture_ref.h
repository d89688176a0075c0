#pragma once
// A texture as an authored field: a content-relative PNG path, loaded once by the content
// loader and shared by every field that names it. Authored as "textures/mask.png" or null.
//
//   struct Layer { TextureRef texture; };   t.Field("texture", &Layer::texture);
#include <memory>
#include <string>

#include "platform/reflect/reflect.h"
#include "platform/paint/texture.h"

namespace sf {

struct TextureRef {
  std::string path;                         // as authored; empty for none
  std::shared_ptr<const Texture> texture;   // null for none

  const Texture* get() const { return texture.get(); }
  explicit operator bool() const { return texture != nullptr; }
};

template <>
struct Codec<TextureRef> {
  static std::string Name() { return "texture"; }
  static bool Read(TextureRef& v, const Json& j, ReadContext& ctx) {
    if (j.is_null()) return v = TextureRef{}, true;
    if (!j.is_string()) return ctx.Fault("a PNG file path or null", j), false;
    auto tex = std::static_pointer_cast<const Texture>(ctx.ResolveResource("texture", j.get<std::string>()));
    if (!tex) return false;
    v.path = j.get<std::string>();
    v.texture = std::move(tex);
    return true;
  }
  static Json Write(const TextureRef& v) { return v.path.empty() ? Json(nullptr) : Json(v.path); }
  static void Copy(const TextureRef& s, TextureRef& d, CloneContext&) { d = s; }
};

}  // namespace sf
