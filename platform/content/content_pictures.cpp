#include "platform/content/content_loader.h"

#include <set>

#include "platform/paint/texture.h"
#include "platform/render/mesh.h"
#include "platform/ui/display.h"

namespace sf::loader {

TextureEntry& ContentImpl::TextureAt(const std::string& path, bool decoded) {
  auto [it, fresh] = textures_.try_emplace(path);
  TextureEntry& e = it->second;
  if (fresh) {
    // Left by the scene before and still within the budget: taken back as it was.
    auto left = leftOver_.find(path);
    if (left != leftOver_.end() && textureBytes_ + left->second.bytes <= textureBudget_) {
      e = std::move(left->second);
      leftOver_.erase(left);
      textureBytes_ += e.bytes;
      fresh = false;
    }
  }
  if (!fresh) {
    // Asked for decoded after being kept as bytes: decoded now, counted already.
    if (decoded && !e.texture && e.picture) e.texture = e.picture->Pixels();
    return e;
  }
  auto bytes = files_->Read(path);
  if (!bytes) {
    e.error = Unreadable(path);
    return e;
  }
  std::string error;
  // The size a picture decodes to is in its header; the budget is checked before decoding.
  const auto* head = reinterpret_cast<const unsigned char*>(bytes->data());
  uint64_t need = 0;
  if (bytes->size() >= 24 && bytes->compare(12, 4, "IHDR") == 0) {
    auto be32 = [head](size_t at) {
      return (uint64_t{head[at]} << 24) | (uint64_t{head[at + 1]} << 16) | (uint64_t{head[at + 2]} << 8) | head[at + 3];
    };
    const uint64_t w = be32(16), h = be32(20);
    need = w * h * 4;
    if (textureBytes_ + need > textureBudget_) {
      auto mib = [](uint64_t b) {
        return b < (1 << 20) ? std::to_string(b) + " bytes" : std::to_string((b + (1 << 20) - 1) >> 20) + " MiB";
      };
      e.error = "a " + std::to_string(w) + "x" + std::to_string(h) + " picture (" + mib(need) +
                " decoded) past the content's budget for decoded pictures, " + mib(textureBudget_) + " (" +
                mib(textureBytes_) + " already used)";
      return e;
    }
  }
  if (decoded) {
    if (auto tex = DecodePng(bytes->data(), bytes->size(), path, &error)) {
      e.bytes = uint64_t{4} * static_cast<uint64_t>(tex->width()) * static_cast<uint64_t>(tex->height());
      e.texture = std::make_shared<const Texture>(std::move(*tex));
    }
  } else if (CheckPng(bytes->data(), bytes->size(), path, &error)) {
    // A PNG that decodes has its header first, so `need` is its decoded size.
    e.bytes = need;
    e.picture = std::make_shared<const PngSource>(path, std::move(*bytes));
  }
  if (!e.usable()) {
    // The decoder names the file itself; the fault line already does.
    e.error = StartsWith(error, path + ": ") ? error.substr(path.size() + 2) : error;
    if (e.error.empty()) e.error = "not a PNG image";
  }
  textureBytes_ += e.bytes;
  return e;
}

// A mesh is checked where it is named, as the renderer will read it; the renderer keeps its
// own copy, so nothing is held here but the names of the meshes that proved readable (a
// level names each spray can's parts twice, and a mesh file is read whole to be checked).
std::shared_ptr<const void> ContentImpl::ResolveMeshFrom(FileReader& r, const std::string& shape) {
  static const auto kChecked = std::make_shared<const int>(0);
  if (checkedMeshes_.count(shape) != 0) return kChecked;
  std::string error;
  std::shared_ptr<Mesh> mesh = LoadMesh(
      shape,
      [this](const std::string& path) -> std::optional<std::string> {
        if (files_->LeadsOutside(path)) return std::nullopt;
        return files_->Read(path);
      },
      &error);
  if (!mesh) r.FaultText("a mesh: a primitive (quad W H, box X Y Z, cylinder R H, sphere R) or a mesh file of the content",
                         Quote(shape) + " (" + error + ")");
  else checkedMeshes_.insert(shape);
  return mesh;
}

std::shared_ptr<const Texture> ContentImpl::ResolveTextureFrom(FileReader& r, const std::string& raw) {
  std::string why;
  if (!CheckPathIn(raw, ".png", why)) {
    r.FaultText("a content-relative PNG file path", Quote(raw) + " (" + why + ")");
    return nullptr;
  }
  TextureEntry& e = TextureAt(raw, true);
  if (!e.texture) r.FaultText("a readable PNG texture", Quote(raw) + " (" + e.error + ")");
  return e.texture;
}

std::shared_ptr<const TextureSource> ContentImpl::ResolvePictureFrom(FileReader& r, const std::string& raw) {
  std::string why;
  if (!CheckPathIn(raw, ".png", why)) {
    r.FaultText("a content-relative PNG file path", Quote(raw) + " (" + why + ")");
    return nullptr;
  }
  TextureEntry& e = TextureAt(raw, false);
  if (!e.usable()) {
    r.FaultText("a readable PNG texture", Quote(raw) + " (" + e.error + ")");
    return nullptr;
  }
  // Decoded already for another field: shared as it is, and dropped by Trim only once
  // neither holds it.
  return e.picture ? e.picture : std::make_shared<const HeldTexture>(e.texture);
}

std::shared_ptr<const Texture> ContentImpl::LoadTexture(const std::string& path, std::vector<ContentFault>& faults) {
  std::string why;
  if (!CheckPathIn(path, ".png", why)) {
    faults.push_back({path, 0, "", "a content-relative PNG file path", Quote(path) + " (" + why + ")"});
    return nullptr;
  }
  TextureEntry& e = TextureAt(path, true);
  if (!e.texture) faults.push_back({path, 0, "", "a readable PNG texture", e.error});
  return e.texture;
}

void ContentImpl::Refresh(const std::vector<std::string>& pictures) {
  const std::set<std::string> fresh(pictures.begin(), pictures.end());
  for (const std::string& path : fresh) {
    auto it = textures_.find(path);
    if (it != textures_.end()) {
      // Whoever holds the old pixels keeps them; they leave the budget with the entry.
      textureBytes_ -= std::min(textureBytes_, it->second.bytes);
      textures_.erase(it);
    }
    leftOver_.erase(path);
  }
  for (auto& [file, e] : assets_) {
    auto* material = dynamic_cast<Material*>(e.asset.get());
    if (!material || fresh.count(material->texture.path) == 0) continue;
    TextureEntry& picture = TextureAt(material->texture.path, true);
    if (picture.texture) material->texture.texture = picture.texture;
  }
}

}  // namespace sf::loader
