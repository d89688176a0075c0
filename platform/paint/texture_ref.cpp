#include "platform/paint/texture_ref.h"

namespace sf {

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
