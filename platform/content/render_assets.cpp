/*
 * Adapts a content folder into two callbacks, one for decoded textures and one for raw files.
 */
#include "platform/content/render_assets.h"

#include <memory>

#include "platform/content/content.h"

namespace sf {

RenderAssets ContentRenderAssets(Content& content) {
  RenderAssets a;
  a.texture = [&content](const std::string& path, std::string* error) -> std::shared_ptr<const Texture> {
    std::vector<ContentFault> faults;
    auto t = content.LoadTexture(path, faults);
    // Only the first fault is reported; a failure that recorded none falls back to naming the
    // path.
    if (!t && error) *error = faults.empty() ? path + ": picture not found" : faults.front().ToString();
    return t;
  };
  a.file = [files = content.files()](const std::string& path) { return files->Read(path); };
  return a;
}

}  // namespace sf
