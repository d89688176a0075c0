#pragma once
// How a texture field is authored: a content-relative PNG path, or null.
#include <memory>
#include <string>

#include "platform/paint/texture_ref.h"
#include "platform/reflect/reflect.h"

namespace sf {

template <>
struct Codec<TextureRef> {
  static std::string Name() { return "texture"; }
  static bool Read(TextureRef& v, const Json& j, ReadContext& ctx) {
    if (j.is_null()) return v = TextureRef{}, true;
    if (!j.is_string()) return ctx.Fault("a PNG file path or null", j), false;
    auto tex = std::static_pointer_cast<const Texture>(ctx.ResolveResource("texture", j.get<std::string>()));
    // The field is assigned only after the lookup succeeds, so a failed read leaves its previous
    // value whole.
    if (!tex) return false;
    v.path = j.get<std::string>();
    v.texture = std::move(tex);
    return true;
  }
  static Json Write(const TextureRef& v) { return v.path.empty() ? Json(nullptr) : Json(v.path); }
  static void Copy(const TextureRef& s, TextureRef& d, CloneContext&) { d = s; }
};

// Authored as a texture; the loader checks the file as it reads the field and keeps its bytes.
template <>
struct Codec<PictureRef> {
  static std::string Name() { return "texture"; }
  static bool Read(PictureRef& v, const Json& j, ReadContext& ctx) {
    if (j.is_null()) return v = PictureRef{}, true;
    if (!j.is_string()) return ctx.Fault("a PNG file path or null", j), false;
    auto source = std::static_pointer_cast<const TextureSource>(ctx.ResolveResource("picture", j.get<std::string>()));
    if (!source) return false;
    v = PictureRef(j.get<std::string>(), std::move(source));
    return true;
  }
  static Json Write(const PictureRef& v) { return v.path.empty() ? Json(nullptr) : Json(v.path); }
  static void Copy(const PictureRef& s, PictureRef& d, CloneContext&) { d = s; }
};

}  // namespace sf
