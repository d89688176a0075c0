#include "platform/content/content.h"

#include <cstdio>
#include <algorithm>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <set>
#include <stdexcept>
#include <unordered_set>

#include "platform/content/content_json.h"
#include "platform/reflect/reflect.h"
#include "platform/core/scene.h"
#include "platform/store/store.h"
#include "platform/paint/texture.h"
#include "platform/paint/texture_ref.h"
#include "platform/render/font.h"
#include "platform/render/mesh.h"
#include "platform/ui/widgets.h"

namespace sf {

namespace fs = std::filesystem;

std::string ContentFault::ToString() const {
  std::string s = file;
  if (line > 0) s += ":" + std::to_string(line);
  s += ": ";
  if (!pointer.empty()) s += pointer + ": ";
  s += "expected " + expected + ", found " + found;
  return Printable(s);
}

// ---- file sources ----

namespace {
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
bool StartsWith(const std::string& s, const std::string& head) { return s.compare(0, head.size(), head) == 0; }
}  // namespace

bool DiskFiles::LeadsOutside(const std::string& path) const {
  std::error_code ec;
  const fs::path base = fs::canonical(root_, ec);
  if (ec) return false;  // no folder: nothing can be read from it anyway
  const fs::path real = fs::weakly_canonical(root_ / fs::path(path), ec);
  if (ec) return true;
  const fs::path inner = real.lexically_relative(base);
  return inner.empty() || *inner.begin() == "..";
}

std::optional<std::string> DiskFiles::Read(const std::string& path) const {
  std::error_code ec;
  if (LeadsOutside(path)) return std::nullopt;
  fs::path p = root_ / fs::path(path);
  if (!fs::is_regular_file(p, ec)) return std::nullopt;
  auto size = fs::file_size(p, ec);
  if (ec || size > kMaxFileBytes) return std::nullopt;
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes(static_cast<size_t>(size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

bool DiskFiles::Exists(const std::string& path) const {
  std::error_code ec;
  return fs::exists(root_ / fs::path(path), ec) && !LeadsOutside(path);
}

std::vector<std::string> DiskFiles::List(const std::string& folder, bool recursive) const {
  std::vector<std::string> out;
  std::error_code ec;
  fs::path dir = folder.empty() ? root_ : root_ / fs::path(folder);
  if (!fs::is_directory(dir, ec)) return out;
  auto add = [&](const fs::directory_entry& e) {
    std::error_code fec;
    if (!e.is_regular_file(fec)) return;
    std::string relative = e.path().lexically_relative(root_).generic_string();
    if (!LeadsOutside(relative)) out.push_back(std::move(relative));
  };
  if (recursive) {
    fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) add(*it);
  } else {
    fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) add(*it);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::optional<std::string> MemoryFiles::Read(const std::string& path) const {
  auto it = files_.find(path);
  if (it == files_.end() || it->second.size() > kMaxFileBytes) return std::nullopt;
  return it->second;
}

std::vector<std::string> MemoryFiles::List(const std::string& folder, bool recursive) const {
  std::vector<std::string> out;
  std::string prefix = folder.empty() ? "" : folder + "/";
  for (auto& [path, bytes] : files_) {
    if (!StartsWith(path, prefix)) continue;
    if (!recursive && path.find('/', prefix.size()) != std::string::npos) continue;
    out.push_back(path);
  }
  return out;
}

// ---- assets ----

const TypeInfo* AssetType(const Asset& asset) {
  const TypeInfo* t = Registry::Get().Find(std::type_index(typeid(asset)));
  return t && t->kind == TypeKind::Asset ? t : nullptr;
}

Json DumpAssetFields(const Asset& asset) {
  Json out = Json::object();
  const TypeInfo* t = AssetType(asset);
  if (!t) return out;
  auto* self = const_cast<Asset*>(&asset);
  for (auto& [owner, field] : t->AllFields()) out[field->name] = field->write(owner->fromAsset(self));
  return out;
}

std::string Resources::ResourcePath(const std::string& folder) {
  size_t b = folder.find_first_not_of('/');
  size_t e = folder.find_last_not_of('/');
  std::string inner = b == std::string::npos ? "" : folder.substr(b, e - b + 1);
  return inner.empty() ? Content::kResourcesFolder : std::string(Content::kResourcesFolder) + "/" + inner;
}

void Content::Install(Engine& engine) {
  engine.SetBuildList(BuildList());
  engine.Service<Resources>().Attach(this, &engine);
}

// ---- the loader ----

namespace {

constexpr int kOldestFormat = 1;  // older formats would be upgraded in CheckFormat, or refused
constexpr size_t kMaxAssetDepth = 32;

std::string Stem(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = file.rfind('.');
  return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

// Content paths are written from the content folder, names joined by '/'; nothing may lead
// outside it. `extension` is required unless empty.
bool CheckPath(const std::string& path, const std::string& extension, std::string& why) {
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
void GroupFaults(std::vector<ContentFault>& faults, size_t from, const std::string& first = "") {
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
  std::vector<SceneEntry> BuildList() override;
  bool BuildScene(const std::string& path, Scene& scene, std::vector<ContentFault>& faults) override;
  std::shared_ptr<Asset> LoadAsset(const std::string& path, const TypeInfo& type,
                                   std::vector<ContentFault>& faults) override;
  std::shared_ptr<const Texture> LoadTexture(const std::string& path, std::vector<ContentFault>& faults) override;
  std::vector<std::shared_ptr<Asset>> LoadFolder(const std::string& folder, const TypeInfo& type,
                                                 std::vector<ContentFault>& faults) override;
  std::vector<ContentFault> CheckAll() override;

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
  // are read again when asked for.
  void Trim();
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
};

// ---- FileReader ----

std::shared_ptr<Asset> FileReader::ResolveAsset(const std::string& path, const TypeInfo& type) {
  return content_.ResolveAssetFrom(*this, path, type);
}

std::shared_ptr<const void> FileReader::ResolveResource(const std::string& kind, const std::string& path) {
  if (kind == "mesh") return content_.ResolveMeshFrom(*this, path);
  if (kind == "picture") return content_.ResolvePictureFrom(*this, path);
  if (kind != "texture") {
    FaultText("a resource kind the loader reads (texture, picture, mesh)", Quote(kind));
    return nullptr;
  }
  return content_.ResolveTextureFrom(*this, path);
}

bool FileReader::CheckFormat() {
  const Json& root = doc_.root();
  if (!root.is_object()) {
    Fault("a JSON object {\"format\": " + std::to_string(Content::kFormat) + ", ...}", root);
    return false;
  }
  At at(*this, "format");
  std::string wanted = "the format version " + std::to_string(Content::kFormat);
  auto it = root.find("format");
  if (it == root.end()) return Fault(wanted, Json()), false;
  if (!it->is_number_integer()) return Fault(wanted + " (a whole number)", *it), false;
  bool newer = it->is_number_unsigned() ? it->get<uint64_t>() > static_cast<uint64_t>(Content::kFormat)
                                        : it->get<int64_t>() > Content::kFormat;
  if (newer) {
    FaultText(wanted + " or older", DescribeValue(*it) + " (the file was written for a newer version of the game)");
    return false;
  }
  if (it->get<int64_t>() < kOldestFormat) {
    FaultText(wanted, DescribeValue(*it) + " (an old format that this game no longer reads)");
    return false;
  }
  // Upgrades from older formats run here, one version at a time, once there are any.
  return true;
}

void FileReader::CheckKeys(const Json& object, std::initializer_list<const char*> keys, const std::string& what) {
  for (auto it = object.begin(); it != object.end(); ++it) {
    bool known = false;
    for (const char* k : keys) known = known || it.key() == k;
    if (!known) {
      At at(*this, it.key());
      FaultText(what, Quote(it.key()));
    } else if (it.key() == "$schema" && !it->is_string()) {
      At at(*this, it.key());
      Fault("the path of a JSON Schema (a string)", *it);
    }
  }
}

namespace {
std::string FieldList(const TypeInfo& type) {
  std::string names;
  for (auto& [owner, f] : type.AllFields()) names += (names.empty() ? "" : ", ") + f->name;
  return names.empty() ? " (it has none)" : " (" + names + ")";
}
}  // namespace

void FileReader::ReadFields(const TypeInfo& type, const std::function<void*(const TypeInfo& owner)>& self,
                            const Json& fields) {
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    At at(*this, it.key());
    const TypeInfo* owner = nullptr;
    const FieldInfo* f = type.FindField(it.key(), &owner);
    if (!f) {
      FaultText("a field of " + type.name + FieldList(type), Quote(it.key()));
      continue;
    }
    std::string here = Pointer();
    try {
      f->read(self(*owner), it.value(), *this);
    } catch (const std::exception& ex) {
      // A codec that gave up half way may have left its own place pushed.
      while (Pointer().size() > here.size()) Pop();
      FaultText("a value that " + type.name + "." + f->name + " can take",
                DescribeValue(it.value()) + " (" + Printable(ex.what()) + ")");
    }
  }
}

// ---- SceneReader ----

GameObject* SceneReader::Find(const std::string& path, std::string& why) const {
  if (path.empty()) return why = "an empty path", nullptr;
  bool tmpl = path[0] == '#';
  std::string rest = tmpl ? path.substr(1) : path;
  const std::vector<GameObject*>* level = tmpl ? &templates_ : &roots_;
  size_t pos = 0;
  for (;;) {
    size_t slash = rest.find('/', pos);
    std::string part = rest.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
    std::string name = part;
    size_t index = 0;
    if (!part.empty() && part.back() == ']') {
      size_t open = part.rfind('[');
      std::string digits = open == std::string::npos ? "" : part.substr(open + 1, part.size() - open - 2);
      if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos)
        return why = Quote(part) + " is neither a name nor name[k]", nullptr;
      index = std::stoul(digits);
      name = part.substr(0, open);
    }
    if (name.empty()) return why = "an empty name in the path", nullptr;
    GameObject* found = nullptr;
    size_t seen = 0;
    for (GameObject* o : *level)
      if (o->name() == name && seen++ == index) {
        found = o;
        break;
      }
    if (!found) {
      std::string where = pos == 0 ? (tmpl ? " among the templates" : " at the top of the scene")
                                   : " under " + Quote((tmpl ? "#" : "") + rest.substr(0, pos - 1));
      why = seen == 0 ? "no object " + Quote(name) + where
                      : "only " + std::to_string(seen) + " objects named " + Quote(name) + where;
      return nullptr;
    }
    if (slash == std::string::npos) return found;
    level = &found->children();
    pos = slash + 1;
  }
}

GameObject* SceneReader::ResolveObject(const std::string& path) {
  std::string why;
  GameObject* o = Find(path, why);
  if (!o) FaultText("a path to an object of this scene", Quote(path) + " (" + why + ")");
  return o;
}

Component* SceneReader::ResolveComponent(const std::string& path, const TypeInfo& type) {
  std::string why;
  GameObject* o = Find(path, why);
  if (!o) {
    FaultText("a path to an object with a " + type.name + " component", Quote(path) + " (" + why + ")");
    return nullptr;
  }
  if (Component* c = o->GetComponent(type)) return c;
  std::string names;
  for (auto& c : o->components()) names += (names.empty() ? "" : ", ") + c->TypeName();
  FaultText("an object with a " + type.name + " component",
            Quote(path) + (names.empty() ? " (it has no components)" : " (it has " + names + ")"));
  return nullptr;
}

void SceneReader::ReadList(const char* key, bool templates) {
  const Json& root = doc_.root();
  auto it = root.find(key);
  if (it == root.end()) return;
  At at(*this, key);
  if (!it->is_array()) return Fault("an array of objects", *it);
  for (size_t i = 0; i < it->size(); ++i) {
    At item(*this, std::to_string(i));
    ReadObject((*it)[i], nullptr, templates);
  }
}

void SceneReader::ReadObject(const Json& j, GameObject* parent, bool isTemplate) {
  if (!j.is_object()) return Fault("an object {\"name\": ..., \"components\": [...], \"children\": [...]}", j);
  CheckKeys(j, {"name", "active", "position", "rotation", "scale", "components", "children"},
            "a key of an object (name, active, position, rotation, scale, components, children)");
  std::string name;
  {
    At at(*this, "name");
    auto it = j.find("name");
    if (it == j.end()) {
      Fault("a name", Json());
    } else if (!it->is_string()) {
      Fault("a name (a string)", *it);
    } else {
      name = it->get<std::string>();
      if (name.empty()) Fault("a name that is not empty", *it);
      else if (name.find('/') != std::string::npos) Fault("a name without '/' (paths use it between names)", *it);
      else if (name[0] == '#') Fault("a name that does not start with '#' (paths to templates do)", *it);
      else if (name.back() == ']') Fault("a name that does not end with ']' (paths use name[k])", *it);
    }
  }
  GameObject* o = isTemplate && !parent ? scene_.CreateTemplate(name) : scene_.CreateObject(name, parent);
  if (!parent) (isTemplate ? templates_ : roots_).push_back(o);

  auto value = [&](const char* key, auto& v) {
    auto it = j.find(key);
    if (it == j.end()) return false;
    At at(*this, key);
    return Codec<std::decay_t<decltype(v)>>::Read(v, *it, *this);
  };
  bool active = true;
  if (value("active", active)) o->SetActive(active);
  Vec3 position{};
  if (value("position", position)) o->SetLocalPosition(position);
  Quat rotation{};
  if (value("rotation", rotation)) o->SetLocalRotation(rotation);
  Vec3 scale{1, 1, 1};
  if (value("scale", scale)) o->SetLocalScale(scale);

  if (auto it = j.find("components"); it != j.end()) {
    At at(*this, "components");
    if (!it->is_array()) {
      Fault("an array of components", *it);
    } else {
      for (size_t i = 0; i < it->size(); ++i) {
        At item(*this, std::to_string(i));
        ReadComponent((*it)[i], o);
      }
    }
  }
  if (auto it = j.find("children"); it != j.end()) {
    At at(*this, "children");
    if (!it->is_array()) {
      Fault("an array of objects", *it);
    } else {
      for (size_t i = 0; i < it->size(); ++i) {
        At item(*this, std::to_string(i));
        ReadObject((*it)[i], o, isTemplate);
      }
    }
  }
}

const TypeInfo* SceneReader::ComponentType(const Json& j) {
  At at(*this, "type");
  auto it = j.find("type");
  if (it == j.end()) return Fault("a component type", Json()), nullptr;
  if (!it->is_string()) return Fault("a component type (a string)", *it), nullptr;
  const std::string name = it->get<std::string>();
  const TypeInfo* t = Registry::Get().Find(name);
  if (!t) return Fault("a registered component type", *it), nullptr;
  if (t->kind != TypeKind::Component) {
    FaultText("a component type", Quote(name) + (t->kind == TypeKind::Asset ? " (an asset type)" : " (a record type)"));
    return nullptr;
  }
  if (t->abstract || !t->createComponent) {
    FaultText("a component type that can be placed", Quote(name) + " (it is abstract)");
    return nullptr;
  }
  return t;
}

void SceneReader::ReadComponent(const Json& j, GameObject* object) {
  if (!j.is_object()) return Fault("a component {\"type\": ..., \"fields\": {...}}", j);
  CheckKeys(j, {"type", "enabled", "fields"}, "a key of a component (type, enabled, fields)");
  const TypeInfo* type = ComponentType(j);
  if (!type) return;
  Component* c = object->AddComponent(*type);
  if (auto it = j.find("enabled"); it != j.end()) {
    At at(*this, "enabled");
    bool on = true;
    if (Codec<bool>::Read(on, *it, *this)) c->SetEnabled(on);
  }
  At at(*this, "fields");
  auto it = j.find("fields");
  if (it != j.end() && !it->is_object()) return Fault("an object of field values", *it);
  // Every component waits for the field pass: its type's check runs there, fields or not.
  pending_.push_back({c, type, it != j.end() ? &*it : nullptr, tokens()});
}

void SceneReader::ReadFieldPass() {
  for (Pending& p : pending_) {
    for (const std::string& t : p.at) In(t);
    Component* c = p.component;
    if (p.fields) ReadFields(*p.type, [c](const TypeInfo& owner) { return owner.fromComponent(c); }, *p.fields);
    for (size_t i = 0; i < p.at.size(); ++i) Out();
  }
  // Checks across fields and objects, once the whole scene is read: a name in one component
  // may point into another's fields (an animation event's operation, a state to play).
  for (Pending& p : pending_) {
    for (const std::string& t : p.at) In(t);
    for (const TypeInfo* owner = p.type; owner; owner = owner->base)
      if (owner->check) owner->check(owner->fromComponent(p.component), *this);
    for (size_t i = 0; i < p.at.size(); ++i) Out();
  }
  CheckClickCycles();
  pending_.clear();
  for (Deferred& d : deferred_) {
    std::vector<std::string> here = std::exchange(pointerTokens(), d.pointer);
    d.check(*this);
    pointerTokens() = std::move(here);
  }
  deferred_.clear();
}

namespace {
// The buttons that a button's click list presses directly.
std::vector<std::pair<size_t, Button*>> Presses(const Button& b) {
  std::vector<std::pair<size_t, Button*>> out;
  const auto& entries = b.onClick.authored();
  for (size_t i = 0; i < entries.size(); ++i) {
    auto* target = dynamic_cast<Button*>(entries[i].target.Get());
    if (target && entries[i].op && entries[i].op->name == "Press") out.emplace_back(i, target);
  }
  return out;
}
}  // namespace

// A click list that presses its own button, directly or through other buttons' click lists,
// would recurse for ever: each is reported at the entry that starts the loop.
void SceneReader::CheckClickCycles() {
  for (Pending& p : pending_) {
    auto* start = dynamic_cast<Button*>(p.component);
    if (!start) continue;
    for (auto [index, first] : Presses(*start)) {
      // Depth-first from the pressed button, looking for the way back to `start`.
      std::vector<Button*> path{first};
      std::set<Button*> seen{first};
      std::vector<std::vector<std::pair<size_t, Button*>>> next{Presses(*first)};
      bool back = first == start;
      while (!back && !next.empty()) {
        if (next.back().empty()) {
          next.pop_back();
          path.pop_back();
          continue;
        }
        Button* b = next.back().back().second;
        next.back().pop_back();
        if (b == start) {
          back = true;
        } else if (seen.insert(b).second) {
          path.push_back(b);
          next.push_back(Presses(*b));
        }
      }
      if (!back) continue;
      std::string loop;
      for (Button* b : path) loop += (loop.empty() ? "" : " -> ") + Quote(b->gameObject().Path());
      for (const std::string& t : p.at) In(t);
      {
        At list(*this, "onClick");
        At entry(*this, std::to_string(index));
        FaultText("a click list that does not lead back to its own button",
                  path.size() == 1 && first == start
                      ? "Button.Press of its own button (it would press itself for ever)"
                      : "presses of " + loop + " that come back to " +
                            Quote(start->gameObject().Path()) + " (they would press each other for ever)");
      }
      for (size_t i = 0; i < p.at.size(); ++i) Out();
      break;  // one fault per button is enough to show the loop
    }
  }
}

void SceneReader::Clear() {
  for (GameObject* o : roots_) scene_.Destroy(o);
  for (GameObject* o : templates_) scene_.Destroy(o);
  roots_.clear();
  templates_.clear();
  scene_.CollectGarbage();
}

// ---- ContentImpl ----

bool ContentImpl::ReadBuildList(std::vector<ContentFault>& faults) {
  const std::string file = "build.json";
  auto text = files_->Read(file);
  if (!text) {
    faults.push_back({file, 0, "", "the build list of the content folder", "nothing (" + Unreadable(file) + ")"});
    return false;
  }
  JsonDocument doc;
  std::vector<JsonProblem> problems;
  bool parsed = doc.Parse(*text, problems);
  std::vector<ContentFault> found;
  for (auto& p : problems) found.push_back({file, p.line, p.pointer, p.expected, p.found});
  bool usable = parsed;
  if (parsed) {
    Session session{found, {}};
    FileReader r(*this, file, doc, found, session);
    usable = r.CheckFormat();
    if (usable) {
      const Json& root = doc.root();
      r.CheckKeys(root, {"$schema", "format", "scenes"}, "a key of the build list ($schema, format, scenes)");
      FileReader::At at(r, "scenes");
      auto it = root.find("scenes");
      if (it == root.end() || !it->is_array()) {
        r.Fault("an array of scene files, the boot scene first", it == root.end() ? Json() : *it);
        usable = false;
      } else if (it->empty()) {
        r.Fault("at least one scene file (index 0 is the boot scene)", *it);
        usable = false;
      } else {
        for (size_t i = 0; i < it->size(); ++i) {
          FileReader::At item(r, std::to_string(i));
          const Json& e = (*it)[i];
          std::string path, why;
          if (!e.is_string()) {
            r.Fault("a scene file path", e);
          } else if (path = e.get<std::string>(); !CheckPathIn(path, ".json", why)) {
            r.FaultText("a content-relative scene file path", Quote(path) + " (" + why + ")");
            path.clear();
          } else if (!files_->Exists(path) || !files_->Read(path)) {
            r.FaultText("an existing scene file", Quote(path) + " (" + Unreadable(path) + ")");
          } else {
            auto same = std::find(sceneNames_.begin(), sceneNames_.end(), Stem(path));
            if (same != sceneNames_.end())
              r.FaultText("a scene whose name (its file name without extension) no other scene of the list has",
                          Quote(path) + " (scene " + std::to_string(same - sceneNames_.begin()) + " is also named " +
                              Quote(Stem(path)) + ")");
          }
          scenePaths_.push_back(path);
          sceneNames_.push_back(path.empty() ? "" : Stem(path));
        }
      }
    }
  }
  GroupFaults(found, 0);
  openFaults_ = found;
  faults.insert(faults.end(), found.begin(), found.end());
  return usable;
}

std::vector<SceneEntry> ContentImpl::BuildList() {
  std::vector<SceneEntry> out;
  for (size_t i = 0; i < scenePaths_.size(); ++i)
    out.push_back({sceneNames_[i], [this, i](Scene& scene) { BuildLogged(i, scene); }});
  return out;
}

void ContentImpl::BuildLogged(size_t index, Scene& scene) {
  const std::string& path = scenePaths_[index];
  if (path.empty()) {
    scene.engine().Log("Content: build index " + std::to_string(index) +
                       " names no usable scene file; the scene stays empty (see build.json)");
    return;
  }
  // The scene before this one has ended: what only it used goes before this one is read (a
  // long play keeps the pictures of the scene in play, not of every level played, and two
  // levels' pictures are never held at once). What both use is read again.
  Trim();
  std::vector<ContentFault> faults;
  if (BuildScene(path, scene, faults)) return;
  for (const ContentFault& f : faults) scene.engine().Log(f.ToString());
  scene.engine().Log("Content: scene " + Quote(sceneNames_[index]) + " stays empty: " + std::to_string(faults.size()) +
                     (faults.size() == 1 ? " fault" : " faults"));
}

bool ContentImpl::BuildScene(const std::string& path, Scene& scene, std::vector<ContentFault>& faults) {
  size_t before = faults.size();
  std::string why;
  if (!CheckPathIn(path, ".json", why)) {
    faults.push_back({path, 0, "", "a content-relative scene file path", Quote(path) + " (" + why + ")"});
    return false;
  }
  if (!scene.building()) {
    faults.push_back({path, 0, "", "a scene that is still being built", "one whose lifecycle has started"});
    return false;
  }
  auto text = files_->Read(path);
  if (!text) {
    faults.push_back({path, 0, "", "a scene file", "nothing (" + Unreadable(path) + ")"});
    return false;
  }
  JsonDocument doc;
  std::vector<JsonProblem> problems;
  bool parsed = doc.Parse(*text, problems);
  for (auto& p : problems) faults.push_back({path, p.line, p.pointer, p.expected, p.found});
  if (parsed) {
    Session session{faults, {}};
    SceneReader r(*this, path, doc, faults, session, scene);
    if (r.CheckFormat()) {
      r.CheckKeys(doc.root(), {"$schema", "format", "objects", "templates"},
                  "a key of a scene file ($schema, format, objects, templates)");
      r.ReadList("objects", false);
      r.ReadList("templates", true);
      r.ReadFieldPass();
    }
    if (faults.size() != before) r.Clear();
  }
  GroupFaults(faults, before, path);
  return faults.size() == before;
}

std::shared_ptr<Asset> ContentImpl::ResolveAssetFrom(FileReader& r, const std::string& raw, const TypeInfo& type) {
  std::string why;
  if (!CheckPathIn(raw, ".json", why)) {
    r.FaultText("a content-relative asset file path", Quote(raw) + " (" + why + ")");
    return nullptr;
  }
  if (loading_.size() >= kMaxAssetDepth) {
    r.FaultText("assets that refer to each other at most " + std::to_string(kMaxAssetDepth) + " deep", Quote(raw));
    return nullptr;
  }
  AssetEntry& e = Load(raw, r.session());
  if (e.loading) {
    std::string chain;
    for (auto it = std::find(loading_.begin(), loading_.end(), raw); it != loading_.end(); ++it) chain += *it + " -> ";
    r.FaultText("an asset that does not lead back to itself", Quote(raw) + " (" + chain + raw + ")");
    return nullptr;
  }
  r.deps().push_back(raw);
  if (e.missing) {
    r.FaultText("an existing asset file", Quote(raw) + " (" + e.missingWhy + ")");
    return nullptr;
  }
  if (!e.asset) return nullptr;  // the file's own faults are reported already
  if (!e.type->IsA(type)) {
    r.FaultText("a " + type.name + " asset", Quote(raw) + " (a " + e.type->name + ")");
    return nullptr;
  }
  return e.asset;
}

AssetEntry& ContentImpl::Load(const std::string& path, Session& s) {
  auto [it, fresh] = assets_.try_emplace(path);
  AssetEntry& e = it->second;
  if (!fresh) {
    if (!e.loading) Replay(path, s);
    return e;
  }
  e.loading = true;
  loading_.push_back(path);
  ReadAssetFile(path, e, s);
  loading_.pop_back();
  e.loading = false;
  Replay(path, s);
  return e;
}

void ContentImpl::ReadAssetFile(const std::string& path, AssetEntry& e, Session& s) {
  auto text = files_->Read(path);
  if (!text) {
    e.missing = true;
    e.missingWhy = Unreadable(path);
    return;
  }
  JsonDocument doc;
  std::vector<JsonProblem> problems;
  bool parsed = doc.Parse(*text, problems);
  for (auto& p : problems) e.faults.push_back({path, p.line, p.pointer, p.expected, p.found});
  if (!parsed) return;
  FileReader r(*this, path, doc, e.faults, s);
  if (!r.CheckFormat()) return;
  const Json& root = doc.root();
  r.CheckKeys(root, {"$schema", "format", "type", "fields"}, "a key of an asset file ($schema, format, type, fields)");
  const TypeInfo* t = nullptr;
  {
    FileReader::At at(r, "type");
    auto it = root.find("type");
    e.typeLine = doc.LineOf("/type");
    if (it == root.end()) {
      r.Fault("an asset type", Json());
    } else if (!it->is_string()) {
      r.Fault("an asset type (a string)", *it);
    } else if (!(t = Registry::Get().Find(it->get<std::string>()))) {
      r.Fault("a registered asset type", *it);
    } else if (t->kind != TypeKind::Asset) {
      r.FaultText("an asset type", DescribeValue(*it) + (t->kind == TypeKind::Component ? " (a component type)" : " (a record type)"));
      t = nullptr;
    } else if (t->abstract || !t->createAsset) {
      r.FaultText("an asset type that can be made", DescribeValue(*it) + " (it is abstract)");
      t = nullptr;
    }
  }
  if (!t) return;
  e.type = t;
  e.asset = t->createAsset();
  e.asset->name = Stem(path);
  e.asset->path = path;
  if (auto it = root.find("fields"); it != root.end()) {
    FileReader::At at(r, "fields");
    if (!it->is_object()) {
      r.Fault("an object of field values", *it);
    } else {
      Asset* a = e.asset.get();
      r.ReadFields(*t, [a](const TypeInfo& owner) { return owner.fromAsset(a); }, *it);
      for (const TypeInfo* owner = t; owner; owner = owner->base)
        if (owner->check) owner->check(owner->fromAsset(a), r);
    }
  }
  e.deps = std::move(r.deps());
}

// Both walk the assets an asset uses, and those they use, without recursion: chains of
// cached assets can grow longer than any one load's nesting.
void ContentImpl::Replay(const std::string& path, Session& s) {
  std::vector<const std::string*> todo{&path};
  while (!todo.empty()) {
    const std::string& p = *todo.back();
    todo.pop_back();
    if (!s.replayed.insert(p).second) continue;
    auto it = assets_.find(p);
    if (it == assets_.end()) continue;
    s.faults.insert(s.faults.end(), it->second.faults.begin(), it->second.faults.end());
    for (auto d = it->second.deps.rbegin(); d != it->second.deps.rend(); ++d) todo.push_back(&*d);
  }
}

bool ContentImpl::Faulty(const std::string& path, std::set<std::string>& seen) const {
  std::vector<const std::string*> todo{&path};
  while (!todo.empty()) {
    const std::string& p = *todo.back();
    todo.pop_back();
    if (!seen.insert(p).second) continue;
    auto it = assets_.find(p);
    if (it == assets_.end()) return true;
    const AssetEntry& e = it->second;
    if (e.missing || !e.asset || !e.faults.empty()) return true;
    for (const std::string& d : e.deps) todo.push_back(&d);
  }
  return false;
}

std::shared_ptr<Asset> ContentImpl::LoadAsset(const std::string& path, const TypeInfo& type,
                                              std::vector<ContentFault>& faults) {
  std::string why;
  if (!CheckPathIn(path, ".json", why)) {
    faults.push_back({path, 0, "", "a content-relative asset file path", Quote(path) + " (" + why + ")"});
    return nullptr;
  }
  size_t before = faults.size();
  Session session{faults, {}};
  AssetEntry& e = Load(path, session);
  if (e.loading) {
    faults.push_back({path, 0, "", "an asset that does not lead back to itself", "a load of it while it loads"});
    return nullptr;
  }
  GroupFaults(faults, before, path);
  if (e.missing) {
    faults.push_back({path, 0, "", "an asset file", "nothing (" + e.missingWhy + ")"});
    return nullptr;
  }
  if (!e.asset) return nullptr;
  if (!e.type->IsA(type)) {
    faults.push_back({path, e.typeLine, "/type", "a " + type.name + " asset", Quote(e.type->name)});
    return nullptr;
  }
  std::set<std::string> seen;
  return Faulty(path, seen) ? nullptr : e.asset;
}

void ContentImpl::Trim() {
  // Assets hold other assets and textures: a pass that drops one may free others.
  for (bool dropped = true; dropped;) {
    dropped = false;
    for (auto it = assets_.begin(); it != assets_.end();) {
      const AssetEntry& e = it->second;
      if (e.asset && !e.loading && e.asset.use_count() == 1) {
        it = assets_.erase(it);
        dropped = true;
      } else {
        ++it;
      }
    }
  }
  // Dropped pictures leave the budget of decoded pictures: it bounds what is held at once, so
  // a long play that reads a level's pictures again never runs it out.
  for (auto it = textures_.begin(); it != textures_.end();) {
    const TextureEntry& e = it->second;
    if (e.usable() && (!e.texture || e.texture.use_count() == 1) && (!e.picture || e.picture.use_count() == 1)) {
      textureBytes_ -= std::min(textureBytes_, e.bytes);
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

TextureEntry& ContentImpl::TextureAt(const std::string& path, bool decoded) {
  auto [it, fresh] = textures_.try_emplace(path);
  TextureEntry& e = it->second;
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
// own copy, so nothing is held here.
std::shared_ptr<const void> ContentImpl::ResolveMeshFrom(FileReader& r, const std::string& shape) {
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

std::vector<std::shared_ptr<Asset>> ContentImpl::LoadFolder(const std::string& folder, const TypeInfo& type,
                                                            std::vector<ContentFault>& faults) {
  std::vector<std::shared_ptr<Asset>> out;
  std::string dir = folder;
  while (!dir.empty() && dir.back() == '/') dir.pop_back();
  std::string why;
  if (!dir.empty() && !CheckPathIn(dir, "", why)) {
    faults.push_back({folder, 0, "", "a content-relative folder", Quote(folder) + " (" + why + ")"});
    return out;
  }
  size_t before = faults.size();
  Session session{faults, {}};
  for (const std::string& f : files_->List(dir, false)) {
    if (!EndsWith(f, ".json")) continue;
    AssetEntry& e = Load(f, session);
    std::set<std::string> seen;
    if (e.asset && e.type->IsA(type) && !Faulty(f, seen)) out.push_back(e.asset);
  }
  GroupFaults(faults, before);
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a->name < b->name; });
  if (out.empty() && faults.size() == before)
    faults.push_back({dir, 0, "", "a folder holding " + type.name + " assets", "none"});
  return out;
}

std::vector<ContentFault> ContentImpl::CheckAll() {
  std::vector<ContentFault> out = openFaults_;
  MemoryStore store;
  Engine engine(store);
  std::set<std::string> scenes;
  for (size_t i = 0; i < scenePaths_.size(); ++i) {
    if (scenePaths_[i].empty() || !scenes.insert(scenePaths_[i]).second) continue;
    if (!files_->Exists(scenePaths_[i])) continue;  // build.json's own fault says so
    Scene scene(engine, sceneNames_[i], static_cast<int>(i));
    BuildScene(scenePaths_[i], scene, out);
  }
  for (const std::string& f : files_->List("scenes", true)) {
    if (!EndsWith(f, ".json") || !scenes.insert(f).second) continue;
    Scene scene(engine, Stem(f), -1);
    BuildScene(f, scene, out);
  }
  for (const std::string& f : files_->List("", true)) {
    if (f == "build.json" || StartsWith(f, "schema/") || scenes.count(f)) continue;
    if (EndsWith(f, ".json")) {
      Session session{out, {}};
      AssetEntry& e = Load(f, session);
      if (e.missing) out.push_back({f, 0, "", "an asset file", "nothing (" + e.missingWhy + ")"});
    } else if (EndsWith(f, ".png")) {
      // Checked, not kept decoded.
      TextureEntry& e = TextureAt(f, false);
      if (!e.usable()) out.push_back({f, 0, "", "a readable PNG texture", e.error});
    } else if (EndsWith(f, ".ttf")) {
      // The interface font is read as the renderer will read it, so a damaged one is refused here.
      auto bytes = files_->Read(f);
      std::string why = bytes ? Font::Check(*bytes) : Unreadable(f);
      if (!why.empty()) out.push_back({f, 0, "", "a usable TrueType font", "a damaged one (" + why + ")"});
    }
  }
  // Assets shared by several files are reported once.
  std::vector<ContentFault> unique;
  std::unordered_set<std::string> seen;
  for (ContentFault& f : out)
    if (seen.insert(f.ToString()).second) unique.push_back(std::move(f));
  GroupFaults(unique, 0);
  return unique;
}

}  // namespace

// ---- opening ----

std::unique_ptr<Content> Content::Open(std::shared_ptr<const ContentFiles> files, std::vector<ContentFault>& faults) {
  auto content = std::make_unique<ContentImpl>(std::move(files));
  if (!content->ReadBuildList(faults)) return nullptr;
  return content;
}

std::unique_ptr<Content> Content::Open(const std::filesystem::path& folder, std::vector<ContentFault>& faults) {
  return Open(std::make_shared<DiskFiles>(folder), faults);
}

}  // namespace sf
