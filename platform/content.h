#pragma once
// Authored content on disk: the build list, scene files, asset files, textures and resources
// folders, all under one content folder. Every fault is reported as one line naming the
// file, the line where known, the JSON pointer, what was expected and what was found.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/asset.h"
#include "platform/engine.h"
#include "platform/registry.h"

namespace sf {

struct ContentFault {
  std::string file;     // content-relative path
  int line = 0;         // 0 when unknown
  std::string pointer;  // JSON pointer of the bad value, "" for the whole file
  std::string expected;
  std::string found;
  // "scenes/level1.json:12: /objects/3/components/0/type: expected a registered component
  // type, found \"Papr\""
  std::string ToString() const;
};

class Content {
 public:
  // Reads the build list (build.json) of `folder`. Faults go to `faults`; returns null when the
  // build list itself cannot be used.
  static std::unique_ptr<Content> Open(const std::filesystem::path& folder,
                                       std::vector<ContentFault>& faults);
  virtual ~Content() = default;

  const std::filesystem::path& folder() const { return folder_; }
  // One entry per scene file, in build-list order; building an entry loads its scene file
  // into the scene. A scene that fails to load stays empty and its faults go to the engine log.
  virtual std::vector<SceneEntry> BuildList() = 0;
  // Loads (once, then shared) the asset at a content-relative path, checking its type.
  virtual std::shared_ptr<Asset> LoadAsset(const std::string& path, const TypeInfo& type,
                                           std::vector<ContentFault>& faults) = 0;
  // All assets of `type` under a content-relative folder, sorted by asset name.
  virtual std::vector<std::shared_ptr<Asset>> LoadFolder(const std::string& folder,
                                                         const TypeInfo& type) = 0;
  // Validates every file reachable from the build list and every asset file in the folder.
  virtual std::vector<ContentFault> CheckAll() = 0;

 protected:
  std::filesystem::path folder_;
};

// What game code sees of the content at run time (resources folders), as an engine service.
class Resources {
 public:
  void Attach(Content* content) { content_ = content; }
  bool attached() const { return content_ != nullptr; }
  template <class T>
  std::vector<std::shared_ptr<T>> LoadAll(const std::string& folder) {
    std::vector<std::shared_ptr<T>> out;
    if (!content_) return out;
    for (auto& a : content_->LoadFolder(folder, *Registry::Get().Find<T>()))
      if (auto t = std::dynamic_pointer_cast<T>(a)) out.push_back(std::move(t));
    return out;
  }

 private:
  Content* content_ = nullptr;
};

}  // namespace sf
