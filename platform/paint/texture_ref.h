#pragma once
// A texture as an authored field: a content-relative PNG path, loaded once by the content
// loader and shared by every field that names it. Authored as "textures/mask.png" or null.
//
//   struct Layer { TextureRef texture; };   t.Field("texture", &Layer::texture);
//
// A PictureRef is authored the same way but holds no pixels: the content keeps the picture as
// its file's bytes and decodes it when someone asks, for pictures needed only while a step
// of a level is open (its mask and its preview).
#include <memory>
#include <mutex>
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

// Where a picture's pixels come from while nobody holds them.
class TextureSource {
 public:
  virtual ~TextureSource() = default;
  // The pixels; null only when they cannot be had (a file that stopped decoding).
  virtual std::shared_ptr<const Texture> Pixels() const = 0;
  // Frees the pixels `held` (given by Pixels) now, when nothing but `held` holds them and the
  // source can; the texture itself lives on, empty, in the answer. Keep the answer until the
  // picture that replaces it has been made: the renderer knows a picture by its address, and
  // one made where a freed one was would be taken for it.
  virtual std::shared_ptr<const Texture> LetGo(const std::shared_ptr<const Texture>& held) const { return held; }
};

// A picture held as it was given (tests, pictures made at run time).
class HeldTexture final : public TextureSource {
 public:
  explicit HeldTexture(std::shared_ptr<const Texture> texture) : texture_(std::move(texture)) {}
  std::shared_ptr<const Texture> Pixels() const override { return texture_; }

 private:
  std::shared_ptr<const Texture> texture_;
};

// A PNG file's bytes, decoded when asked; the decoded pixels are shared by everyone asking
// while one of them still holds them, and freed when the last lets go.
class PngSource final : public TextureSource {
 public:
  PngSource(std::string name, std::string png) : name_(std::move(name)), png_(std::move(png)) {}
  std::shared_ptr<const Texture> Pixels() const override;
  std::shared_ptr<const Texture> LetGo(const std::shared_ptr<const Texture>& held) const override;
  size_t pngBytes() const { return png_.size(); }

 private:
  std::string name_;
  std::string png_;
  mutable std::mutex mutex_;
  mutable std::weak_ptr<Texture> decoded_;  // made here, so ours to empty (LetGo)
};

struct PictureRef {
  std::string path;                            // as authored; empty for none
  std::shared_ptr<const TextureSource> source;  // null for none

  PictureRef() = default;
  PictureRef(std::string p, std::shared_ptr<const TextureSource> s) : path(std::move(p)), source(std::move(s)) {}
  // A texture already in memory, held as it is.
  PictureRef(const TextureRef& held)  // NOLINT(google-explicit-constructor): a held texture is a picture
      : path(held.path), source(held.texture ? std::make_shared<HeldTexture>(held.texture) : nullptr) {}

  explicit operator bool() const { return source != nullptr; }
  // The pixels (decoded now unless someone holds them); null for none.
  std::shared_ptr<const Texture> Pixels() const { return source ? source->Pixels() : nullptr; }
  // The same picture with its pixels held, for as long as the answer is kept.
  TextureRef Held() const { return TextureRef{path, Pixels()}; }
  // See TextureSource::LetGo.
  std::shared_ptr<const Texture> LetGo(const std::shared_ptr<const Texture>& held) const {
    return source ? source->LetGo(held) : held;
  }
};

// Their codecs are defined in texture_ref.cpp.
template <>
const ValueCodec& CodecFor<TextureRef>();
template <>
const ValueCodec& CodecFor<PictureRef>();

}  // namespace sf
