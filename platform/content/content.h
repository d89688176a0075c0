#pragma once
// Authored content on disk: the build list, scene files, asset files, textures and resources
// folders, all under one content folder. Every fault is reported as one line naming the
// file, the line where known, the JSON pointer, what was expected and what was found.
// The formats are described for authors in docs/authoring.md.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/reflect/asset.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"

namespace sf {

class Texture;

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

// Where content files come from: a folder on disk, or files held in memory (tests, fuzzing).
// Paths are content-relative with '/' between names.
class ContentFiles {
 public:
  // Larger files are refused rather than read.
  static constexpr size_t kMaxFileBytes = size_t{64} << 20;

  virtual ~ContentFiles() = default;
  // The bytes of a file; nothing when it does not exist, is no regular file or is too large.
  virtual std::optional<std::string> Read(const std::string& path) const = 0;
  virtual bool Exists(const std::string& path) const = 0;
  // Files (not folders) directly in `folder` ("" for the top), or everywhere below it, as
  // content-relative paths in byte order.
  virtual std::vector<std::string> List(const std::string& folder, bool recursive) const = 0;
  // True when the path, once symbolic links are followed, lies outside the content folder:
  // such a path is refused like one written with "..".
  virtual bool LeadsOutside(const std::string& path) const {
    (void)path;
    return false;
  }
};

class DiskFiles final : public ContentFiles {
 public:
  // `linkFree`: nothing in the folder is a symbolic link (the web page writes its folder file
  // by file), so only a ".." or an absolute path leads out and no read looks for links.
  explicit DiskFiles(std::filesystem::path root, bool linkFree = false) : root_(std::move(root)), linkFree_(linkFree) {}
  const std::filesystem::path& root() const { return root_; }
  std::optional<std::string> Read(const std::string& path) const override;
  bool Exists(const std::string& path) const override;
  std::vector<std::string> List(const std::string& folder, bool recursive) const override;
  bool LeadsOutside(const std::string& path) const override;

 private:
  std::filesystem::path root_;
  bool linkFree_ = false;
};

class MemoryFiles final : public ContentFiles {
 public:
  void Put(const std::string& path, std::string bytes) { files_[path] = std::move(bytes); }
  void Remove(const std::string& path) { files_.erase(path); }
  std::optional<std::string> Read(const std::string& path) const override;
  bool Exists(const std::string& path) const override { return files_.count(path) != 0; }
  std::vector<std::string> List(const std::string& folder, bool recursive) const override;

 private:
  std::map<std::string, std::string> files_;
};

class Content {
 public:
  // The format version every content file carries as "format".
  static constexpr int kFormat = 1;
  // Resources folders (Resources::LoadAll) live under this content-relative folder.
  static constexpr const char* kResourcesFolder = "resources";

  // Reads the build list (build.json) of `folder`. Faults go to `faults`; returns null when the
  // build list itself cannot be used. Faults of single entries keep the list (and its build
  // indices) usable; those entries build empty scenes and log why.
  static std::unique_ptr<Content> Open(const std::filesystem::path& folder,
                                       std::vector<ContentFault>& faults);
  static std::unique_ptr<Content> Open(std::shared_ptr<const ContentFiles> files,
                                       std::vector<ContentFault>& faults);
  virtual ~Content() = default;

  // The folder on disk; empty for content opened from other files (memory).
  const std::filesystem::path& folder() const { return folder_; }
  // Where its files come from; what else reads the content (the renderer's meshes and font)
  // reads through these.
  virtual std::shared_ptr<const ContentFiles> files() const = 0;
  // Content-relative scene files of the build list, in order ("" for an unusable entry).
  virtual const std::vector<std::string>& ScenePaths() const = 0;
  // One entry per scene file, in build-list order; building an entry loads its scene file
  // into the scene. A scene that fails to load stays empty and its faults go to the engine log.
  // The entries refer to this Content, which must outlive the engine's use of them.
  virtual std::vector<SceneEntry> BuildList() = 0;
  // Sets the engine's build list and attaches the engine's Resources service.
  void Install(Engine& engine);

  // Loads a scene file into `scene`, which must still be building (no lifecycle step has run):
  // objects in file order, depth first, then their components, then every authored field, so
  // references to later objects resolve. On any fault (also in an asset the scene uses) the
  // scene is left empty and false is answered.
  virtual bool BuildScene(const std::string& path, Scene& scene, std::vector<ContentFault>& faults) = 0;
  // Loads (once, then shared) the asset at a content-relative path, checking its type. Answers
  // null, with the faults, when the file is missing, of another type or faulty.
  virtual std::shared_ptr<Asset> LoadAsset(const std::string& path, const TypeInfo& type,
                                           std::vector<ContentFault>& faults) = 0;
  // A PNG texture by content-relative path, decoded once and shared.
  virtual std::shared_ptr<const Texture> LoadTexture(const std::string& path,
                                                     std::vector<ContentFault>& faults) = 0;
  // All assets of `type` (or a subtype) directly in a content-relative folder, sorted by asset
  // name. Files of other asset types are left out; faulty files are left out with their faults.
  virtual std::vector<std::shared_ptr<Asset>> LoadFolder(const std::string& folder, const TypeInfo& type,
                                                         std::vector<ContentFault>& faults) = 0;
  // Validates the build list, every scene in it and under scenes/, every other .json file as an
  // asset (except under schema/) and every .png file. Faults are grouped by file.
  virtual std::vector<ContentFault> CheckAll() = 0;

  // The files at these pictures' paths were written anew (a browser's page writes a picture
  // that came after the game started over the stand-in it began with): each is read again
  // when next asked for, and the materials already read that show one take its new pixels
  // now. A picture that cannot be read anew keeps what it had.
  virtual void Refresh(const std::vector<std::string>& pictures) = 0;

  // The pictures the content holds at once share this many bytes, each counted at its decoded
  // size (RGBA8, 4 a pixel) also while kept as its file's bytes: a picture that would take
  // them past it is refused as a fault. What an ended scene alone used leaves the count, so
  // a play (and the folder's check) holds about one level's pictures: some 50 MiB for a level
  // of six steps of 1024 x 1024 masks and previews.
  static constexpr uint64_t kTextureBudget = uint64_t{1} << 30;
  // For tests: a smaller budget.
  void SetTextureBudget(uint64_t bytes) { textureBudget_ = bytes; }

 protected:
  std::filesystem::path folder_;
  uint64_t textureBudget_ = kTextureBudget;
  uint64_t textureBytes_ = 0;  // decoded so far
};

// Every registered field of an asset, as DumpFields gives them for components.
Json DumpAssetFields(const Asset& asset);
// The registered type of an asset object; null for an unregistered class.
const TypeInfo* AssetType(const Asset& asset);

// What game code sees of the content at run time (resources folders), as an engine service.
class Resources {
 public:
  void Attach(Content* content, Engine* log = nullptr) {
    content_ = content;
    log_ = log;
  }
  bool attached() const { return content_ != nullptr; }
  // Every asset of kind T in resources/<folder>, sorted by asset name. Faulty files are left
  // out and their faults go to the engine log.
  template <class T>
  std::vector<std::shared_ptr<T>> LoadAll(const std::string& folder) {
    std::vector<std::shared_ptr<T>> out;
    const TypeInfo* type = Registry::Get().Find<T>();
    if (!content_ || !type) return out;
    std::vector<ContentFault> faults;
    for (auto& a : content_->LoadFolder(ResourcePath(folder), *type, faults))
      if (auto t = std::dynamic_pointer_cast<T>(a)) out.push_back(std::move(t));
    if (log_)
      for (auto& f : faults) log_->Log(f.ToString());
    return out;
  }
  // "Shop/" -> "resources/Shop".
  static std::string ResourcePath(const std::string& folder);

 private:
  Content* content_ = nullptr;
  Engine* log_ = nullptr;
};

}  // namespace sf
