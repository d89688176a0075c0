#include "platform/paint/texture_ref.h"

namespace sf {

std::shared_ptr<const Texture> PngSource::Pixels() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (auto held = decoded_.lock()) return held;
  // The bytes were checked when the content read them; decoding them again cannot fail
  // but for want of memory.
  std::optional<Texture> decoded = DecodePng(png_.data(), png_.size(), name_);
  if (!decoded) return nullptr;
  auto pixels = std::make_shared<const Texture>(std::move(*decoded));
  decoded_ = pixels;
  return pixels;
}

}  // namespace sf
