#include "platform/paint/texture_ref.h"

#include <memory>
#include <mutex>
#include <optional>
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


namespace {
// Authored as a texture; the loader checks the file as it reads the field and keeps its bytes.
bool ReadPictureRef(void* p, const Json& j, ReadContext& ctx) {
  auto& v = *static_cast<PictureRef*>(p);
  if (j.is_null()) return v = PictureRef{}, true;
  if (!j.is_string()) return ctx.Fault("a PNG file path or null", j), false;
  auto source = std::static_pointer_cast<const TextureSource>(ctx.ResolveResource("picture", j.get<std::string>()));
  if (!source) return false;
  v = PictureRef(j.get<std::string>(), std::move(source));
  return true;
}
}  // namespace

template <>
const ValueCodec& CodecFor<PictureRef>() {
  static constexpr ValueCodec codec{
      [] { return std::string("texture"); }, &ReadPictureRef,
      [](const void* p, Json& out) {
        auto& v = *static_cast<const PictureRef*>(p);
        out = v.path.empty() ? Json(nullptr) : Json(v.path);
      },
      [](const void* s, void* d, CloneContext&) { *static_cast<PictureRef*>(d) = *static_cast<const PictureRef*>(s); }};
  return codec;
}

std::shared_ptr<const Texture> PngSource::Pixels() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (auto held = decoded_.lock()) return held;
  // The bytes were checked when the content read them; decoding them again cannot fail
  // but for want of memory.
  std::optional<Texture> decoded = DecodePng(png_.data(), png_.size(), name_);
  if (!decoded) return nullptr;
  auto pixels = std::make_shared<Texture>(std::move(*decoded));
  decoded_ = pixels;
  return pixels;
}

std::shared_ptr<const Texture> PngSource::LetGo(const std::shared_ptr<const Texture>& held) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::shared_ptr<Texture> mine = decoded_.lock();
  // `held` and `mine` are the only holders: nobody else sees the texture emptied.
  if (!mine || mine != held || mine.use_count() != 2) return held;
  decoded_.reset();  // asked again, it is decoded again
  *mine = Texture();
  return mine;
}

}  // namespace sf
