#pragma once
// Inside the content loader, shared by its files and included by no one else: the cache's
// entries, the readers of one content file, and the content itself.
//   content.cpp           the build list, scenes and assets, the cache
//   content_files.cpp     where files come from (a folder, memory)
//   content_reader.cpp    one file's objects, components and fields
//   content_pictures.cpp  textures, pictures and meshes named by fields
//   content_check.cpp     the check of a whole content folder
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/content/content.h"
#include "platform/content/content_json.h"
#include "platform/paint/texture_ref.h"
#include "platform/reflect/codecs.h"

namespace sf::loader {

inline bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
inline bool StartsWith(const std::string& s, const std::string& head) { return s.compare(0, head.size(), head) == 0; }

constexpr int kOldestFormat = 1;  // older formats would be upgraded in CheckFormat, or refused
constexpr size_t kMaxAssetDepth = 32;

inline std::string Stem(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = file.rfind('.');
  return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

// Content paths are written from the content folder, names joined by '/'; nothing may lead
// outside it. `extension` is required unless empty.
inline bool CheckPath(const std::string& path, const std::string& extension, std::string& why) {
  if (path.empty()) return why = "an empty path", false;
  for (char c : path)
    if (static_cast<unsigned char>(c) < 0x20 || c == '\\' || c == ':')
      return why = c == '\\' ? "write '/' between names, not '\\'" : "a character that paths may not hold", false;
  if (path[0] == '/') return why = "an absolute path; write it from the content folder", false;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    std::string part = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
    if (part.empty()) return why = "an empty name between '/'", false;
    if (part == "." || part == "..") return why = "'" + part + "' in the path; write it from the content folder", false;
    if (slash == std::string::npos) break;
    pos = slash + 1;
  }
  if (!extension.empty() && !EndsWith(path, extension)) return why = "not a " + extension + " file", false;
  return true;
}

struct AssetEntry {
  bool loading = false;
  bool missing = false;
  std::string missingWhy;
  const TypeInfo* type = nullptr;
  int typeLine = 0;
  std::shared_ptr<Asset> asset;
  std::vector<ContentFault> faults;  // of its own file
  std::vector<std::string> deps;     // the assets it refers to
};

// A picture of the content: decoded (textures), or kept as its file's bytes and decoded when
// asked (pictures, PictureRef), or both when both were asked for.
struct TextureEntry {
  std::shared_ptr<const Texture> texture;
  std::shared_ptr<const TextureSource> picture;
  std::string error;
  uint64_t bytes = 0;  // decoded, counted in the content's budget
  bool usable() const { return texture || picture; }
};

// One load request (a scene, an asset, a folder): it sees the faults of every asset it uses,
// each once, also when the asset was loaded and cached by an earlier request.
struct Session {
  std::vector<ContentFault>& faults;
  std::set<std::string> replayed;
};

// Faults grouped by file, `first` (the file asked for) ahead of the files it uses, the others
// in the order they first appear; each file's faults by line.
inline void GroupFaults(std::vector<ContentFault>& faults, size_t from, const std::string& first = "") {
  std::vector<std::string> order;
  if (!first.empty()) order.push_back(first);
  for (size_t i = from; i < faults.size(); ++i)
    if (std::find(order.begin(), order.end(), faults[i].file) == order.end()) order.push_back(faults[i].file);
  auto rank = [&](const ContentFault& f) {
    return static_cast<size_t>(std::find(order.begin(), order.end(), f.file) - order.begin());
  };
  std::stable_sort(faults.begin() + static_cast<std::ptrdiff_t>(from), faults.end(),
                   [&](const ContentFault& a, const ContentFault& b) {
                     size_t ra = rank(a), rb = rank(b);
                     return ra != rb ? ra < rb : a.line < b.line;
                   });
}

class ContentImpl;

// Reads one parsed content file, reporting faults at their pointer and line.
class FileReader : public ReadContext {
 public:
  FileReader(ContentImpl& content, std::string file, const JsonDocument& doc, std::vector<ContentFault>& sink,
             Session& session)
      : content_(content), file_(std::move(file)), doc_(doc), sink_(sink), session_(session) {}

  void Fault(const std::string& expected, const Json& found) override {
    std::string p = Pointer();
    Add(p, expected, doc_.Has(p) ? DescribeValue(found) : "nothing");
  }
  void FaultText(const std::string& expected, const std::string& found) { Add(Pointer(), expected, found); }
  void Add(const std::string& pointer, const std::string& expected, const std::string& found) {
    sink_.push_back({file_, doc_.LineOf(pointer), pointer, expected, found});
  }

  GameObject* ResolveObject(const std::string& path) override {
    FaultText("an asset, a texture or a plain value (asset files cannot refer to scene objects)", Quote(path));
    return nullptr;
  }
  Component* ResolveComponent(const std::string& path, const TypeInfo&) override {
    ResolveObject(path);
    return nullptr;
  }
  std::shared_ptr<Asset> ResolveAsset(const std::string& path, const TypeInfo& type) override;
  std::shared_ptr<const void> ResolveResource(const std::string& kind, const std::string& path) override;

  // Pushes that are also remembered, so a place can be returned to later (the field pass).
  void In(const std::string& token) {
    Push(token);
    tokens_.push_back(token);
  }
  void Out() {
    Pop();
    tokens_.pop_back();
  }
  struct At {
    FileReader& r;
    At(FileReader& reader, const std::string& token) : r(reader) { r.In(token); }
    ~At() { r.Out(); }
    At(const At&) = delete;
    At& operator=(const At&) = delete;
  };

  // The root must be an object with a format this game reads.
  bool CheckFormat();
  void CheckKeys(const Json& object, std::initializer_list<const char*> keys, const std::string& what);
  // Reads every entry of `fields` into the object, through the type's registered fields.
  void ReadFields(const TypeInfo& type, const std::function<void*(const TypeInfo& owner)>& self, const Json& fields);

  const std::string& file() const { return file_; }
  const std::vector<std::string>& tokens() const { return tokens_; }
  std::vector<std::string>& deps() { return deps_; }
  Session& session() { return session_; }

 protected:
  ContentImpl& content_;
  std::string file_;
  const JsonDocument& doc_;
  std::vector<ContentFault>& sink_;
  Session& session_;
  std::vector<std::string> tokens_;
  std::vector<std::string> deps_;
};

class SceneReader final : public FileReader {
 public:
  SceneReader(ContentImpl& content, std::string file, const JsonDocument& doc, std::vector<ContentFault>& sink,
              Session& session, Scene& scene)
      : FileReader(content, std::move(file), doc, sink, session), scene_(scene) {}

  GameObject* ResolveObject(const std::string& path) override;
  Component* ResolveComponent(const std::string& path, const TypeInfo& type) override;
  void Defer(std::function<void(ReadContext&)> check) override {
    deferred_.push_back({std::move(check), pointerTokens()});
  }

  void ReadList(const char* key, bool templates);
  void ReadFieldPass();
  void CheckClickCycles();
  // Takes back every object made, leaving the scene empty.
  void Clear();

 private:
  struct Pending {
    Component* component;
    const TypeInfo* type;
    const Json* fields;
    std::vector<std::string> at;
  };
  void ReadObject(const Json& j, GameObject* parent, bool isTemplate);
  void ReadComponent(const Json& j, GameObject* object);
  const TypeInfo* ComponentType(const Json& j);
  GameObject* Find(const std::string& path, std::string& why) const;

  Scene& scene_;
  std::vector<GameObject*> roots_;
  std::vector<GameObject*> templates_;
  std::vector<Pending> pending_;
  struct Deferred {
    std::function<void(ReadContext&)> check;
    std::vector<std::string> pointer;
  };
  std::vector<Deferred> deferred_;
};

class ContentImpl final : public Content {
 public:
  explicit ContentImpl(std::shared_ptr<const ContentFiles> files) : files_(std::move(files)) {
    if (auto* disk = dynamic_cast<const DiskFiles*>(files_.get())) folder_ = disk->root();
  }

  bool ReadBuildList(std::vector<ContentFault>& faults);

  const std::vector<std::string>& ScenePaths() const override { return scenePaths_; }
  std::shared_ptr<const ContentFiles> files() const override { return files_; }
  std::vector<SceneEntry> BuildList() override;
  bool BuildScene(const std::string& path, Scene& scene, std::vector<ContentFault>& faults) override;
  std::shared_ptr<Asset> LoadAsset(const std::string& path, const TypeInfo& type,
                                   std::vector<ContentFault>& faults) override;
  std::shared_ptr<const Texture> LoadTexture(const std::string& path, std::vector<ContentFault>& faults) override;
  std::vector<std::shared_ptr<Asset>> LoadFolder(const std::string& folder, const TypeInfo& type,
                                                 std::vector<ContentFault>& faults) override;
  std::vector<ContentFault> CheckAll() override;
  void Refresh(const std::vector<std::string>& pictures) override;

  // From inside a file being read: the fault, if any, goes to the place of the reference.
  std::shared_ptr<Asset> ResolveAssetFrom(FileReader& r, const std::string& raw, const TypeInfo& type);
  std::shared_ptr<const Texture> ResolveTextureFrom(FileReader& r, const std::string& raw);
  std::shared_ptr<const TextureSource> ResolvePictureFrom(FileReader& r, const std::string& raw);
  std::shared_ptr<const void> ResolveMeshFrom(FileReader& r, const std::string& shape);

 private:
  AssetEntry& Load(const std::string& path, Session& s);
  void ReadAssetFile(const std::string& path, AssetEntry& e, Session& s);
  void Replay(const std::string& path, Session& s);
  bool Faulty(const std::string& path, std::set<std::string>& seen) const;
  // The entry of a picture, checked once; `decoded`: its pixels are wanted now and kept, else
  // only the file's bytes are.
  TextureEntry& TextureAt(const std::string& path, bool decoded);
  // Drops the cached assets and textures that nothing outside the cache holds any more; they
  // are read again when asked for. `keepPictures`: the pictures dropped are set aside instead
  // (out of the budget, in place of those set aside the time before), and taken back if asked
  // for while there.
  void Trim(bool keepPictures = false);
  // Once a scene is read: of the pictures set aside, only the small decoded ones stay (until
  // the next scene is read), for what a scene asks for once it runs (the shop's pictures).
  void DropLeftOver();
  static constexpr uint64_t kSmallPictureBytes = 256 * 1024;
  // The written form of a path, then where it leads on disk.
  bool CheckPathIn(const std::string& path, const std::string& extension, std::string& why) const {
    if (!CheckPath(path, extension, why)) return false;
    if (files_->LeadsOutside(path))
      return why = "a symbolic link that leads outside the content folder; write it from the content folder", false;
    return true;
  }
  std::string Unreadable(const std::string& path) const {
    return files_->Exists(path) ? "not a readable file, or larger than 64 MiB" : "no such file";
  }
  void BuildLogged(size_t index, Scene& scene);

  std::shared_ptr<const ContentFiles> files_;
  std::vector<std::string> scenePaths_;
  std::vector<std::string> sceneNames_;
  std::vector<ContentFault> openFaults_;
  std::map<std::string, AssetEntry> assets_;
  std::vector<std::string> loading_;
  std::map<std::string, TextureEntry> textures_;
  // The pictures the last scene left that nobody holds, while the next scene is read (and the
  // small ones while it runs): most (the shop's, the looks', the studio's) it names again, and
  // need not be decoded again.
  std::map<std::string, TextureEntry> leftOver_;
  std::set<std::string> checkedMeshes_;  // the meshes named so far that proved readable
};

}  // namespace sf::loader
