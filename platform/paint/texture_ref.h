#pragma once
// A texture as an authored field: a content-relative PNG path, loaded once by the content
// loader and shared by every field that names it. Authored as "textures/mask.png" or null.
//
//   struct Layer { TextureRef texture; };   t.Field("texture", &Layer::texture);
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

// Its codec is defined in texture_ref.cpp.
template <>
const ValueCodec& CodecFor<TextureRef>();

}  // namespace sf
