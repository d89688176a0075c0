#pragma once
// A texture as an authored field: a content-relative PNG path, loaded once by the content
// loader and shared by every field that names it. Authored as "textures/mask.png" or null.
//
//   struct Layer { TextureRef texture; };   t.Field("texture", &Layer::texture);
//   (registering the field needs platform/paint/texture_ref_codec.h)
#include <memory>
#include <string>

#include "platform/reflect/codec_fwd.h"
#include "platform/paint/texture.h"

namespace sf {

struct TextureRef {
  std::string path;                         // as authored; empty for none
  std::shared_ptr<const Texture> texture;   // null for none

  const Texture* get() const { return texture.get(); }
  explicit operator bool() const { return texture != nullptr; }
};

// Its codec is in platform/paint/texture_ref_codec.h, for the files that register texture
// fields.
template <>
struct Codec<TextureRef>;

}  // namespace sf
