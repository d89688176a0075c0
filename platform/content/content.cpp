/*
 * Turns JSON files under a content folder into scenes and shared assets, collecting faults instead
 * of stopping at the first one. Opening reads build.json into parallel lists of paths and names;
 * the scene entries made from these call back into the same object when the engine builds a scene.
 * Asset files are read through one cache, where each entry keeps its own faults and the paths it
 * depends on, so later users get the same object and the same faults. Trimming the cache between
 * scenes releases what nothing else holds any more.
 */
#include "platform/content/content.h"

#include "platform/content/content_loader.h"
#include "platform/core/scene.h"

namespace sf {

std::string ContentFault::ToString() const {
  std::string s = file;
  if (line > 0) s += ":" + std::to_string(line);
  s += ": ";
  if (!pointer.empty()) s += pointer + ": ";
  s += "expected " + expected + ", found " + found;
  return Printable(s);
}

// ---- assets ----

const TypeInfo* AssetType(const Asset& asset) {
  // typeid on a reference gives the object's dynamic class, so a derived asset is looked up as
  // itself and not as Asset. Types registered as another kind answer null.
  const TypeInfo* t = Registry::Get().Find(std::type_index(typeid(asset)));
  return t && t->kind == TypeKind::Asset ? t : nullptr;
}

Json DumpAssetFields(const Asset& asset) {
  Json out = Json::object();
  const TypeInfo* t = AssetType(asset);
  if (!t) return out;
  auto* self = const_cast<Asset*>(&asset);
  // A field may be declared by a base type, so each one is read through the pointer that its own
  // declaring type makes of the asset. The const_cast above serves only to call fromAsset.
  for (auto& [owner, field] : t->AllFields()) out[field->name] = field->write(owner->fromAsset(self));
  return out;
}

// Strips slashes at both ends but not between names: "/Shop//" has b = 1 and e = 4, giving
// "resources/Shop". An empty string or one of slashes alone gives "resources" itself.
std::string Resources::ResourcePath(const std::string& folder) {
  size_t b = folder.find_first_not_of('/');
  size_t e = folder.find_last_not_of('/');
  std::string inner = b == std::string::npos ? "" : folder.substr(b, e - b + 1);
  return inner.empty() ? Content::kResourcesFolder : std::string(Content::kResourcesFolder) + "/" + inner;
}

// The engine receives callbacks and a plain pointer to this object, neither of which keeps it
// alive.
void Content::Install(Engine& engine) {
  engine.SetBuildList(BuildList());
  engine.Service<Resources>().Attach(this, &engine);
}

namespace loader {

// ---- ContentImpl ----

bool ContentImpl::ReadBuildList(std::vector<ContentFault>& faults) {
  // Answers whether the list as a whole can be used. A wrong format, or "scenes" being absent, no
  // array or empty, makes it unusable; an unknown key or a bad entry only adds a fault.
  const std::string file = "build.json";
  auto text = files_->Read(file);
  if (!text) {
    faults.push_back({file, 0, "", "the build list of the content folder", "nothing (" + Unreadable(file) + ")"});
    return false;
  }
  JsonDocument doc;
  std::vector<JsonProblem> problems;
  bool parsed = doc.Parse(*text, problems);
  // Gathered apart from the caller's faults, so that exactly the build list's own can be kept in
  // openFaults_, with which CheckAll starts its report.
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
            // The path is kept here, unlike for a malformed one, so building this entry later
            // tries the file again and reports the fault then.
            r.FaultText("an existing scene file", Quote(path) + " (" + Unreadable(path) + ")");
          } else {
            // Names are compared, not paths: "scenes/a.json" and "extra/a.json" clash because both
            // are named "a". The later scene still keeps its place in the list.
            auto same = std::find(sceneNames_.begin(), sceneNames_.end(), Stem(path));
            if (same != sceneNames_.end())
              r.FaultText("a scene whose name (its file name without extension) no other scene of the list has",
                          Quote(path) + " (scene " + std::to_string(same - sceneNames_.begin()) + " is also named " +
                              Quote(Stem(path)) + ")");
          }
          // Both lists grow by one for every entry, good or bad, because positions are build
          // indices. With ["scenes/a.json", 5, "scenes/b.json"] the middle path is "" and b keeps
          // index 2.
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

// An entry without a path returns before the trim, so what the previous scene used stays cached
// until a later entry with a path is built.
void ContentImpl::BuildLogged(size_t index, Scene& scene) {
  const std::string& path = scenePaths_[index];
  if (path.empty()) {
    scene.engine().Log("Content: build index " + std::to_string(index) +
                       " names no usable scene file; the scene stays empty (see build.json)");
    return;
  }
  // The scene before this one has ended: what only it used goes once this one is read (a
  // long play keeps the pictures of the scene in play, not of every level played). Its
  // pictures nobody holds are set aside meanwhile, outside the budget, and what both scenes
  // use is taken back from there rather than decoded again. Only small decoded ones (the
  // interface's and the shop's, a few hundred KB in all) stay aside while this scene runs, so
  // two levels' large pictures are still never held at once.
  Trim(true);
  std::vector<ContentFault> faults;
  const bool built = BuildScene(path, scene, faults);
  // Has to follow BuildScene, which can take set-aside pictures back only while they are still
  // there.
  DropLeftOver();
  if (built) return;
  for (const ContentFault& f : faults) scene.engine().Log(f.ToString());
  scene.engine().Log("Content: scene " + Quote(sceneNames_[index]) + " stays empty: " + std::to_string(faults.size()) +
                     (faults.size() == 1 ? " fault" : " faults"));
}

// Success means that no fault was added past `before`; callers such as CheckAll pass a list that
// already holds faults of other files.
bool ContentImpl::BuildScene(const std::string& path, Scene& scene, std::vector<ContentFault>& faults) {
  size_t before = faults.size();
  std::string why;
  if (!CheckPathIn(path, ".json", why)) {
    faults.push_back({path, 0, "", "a content-relative scene file path", Quote(path) + " (" + why + ")"});
    return false;
  }
  // Refused before anything is read, so a scene already running is neither added to nor cleared.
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
      // Objects and templates are both read before the field pass, so a field can refer to
      // something that stands later in the file.
      r.ReadList("objects", false);
      r.ReadList("templates", true);
      r.ReadFieldPass();
    }
    // Parse problems count as well, even when parsing succeeded. A document that did not parse has
    // put nothing into the scene, so there is nothing to clear.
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
  // loading_ holds the assets being read right now, outermost first, so its size is the nesting
  // depth. The test comes before Load and so also applies to an asset that is already cached.
  if (loading_.size() >= kMaxAssetDepth) {
    r.FaultText("assets that refer to each other at most " + std::to_string(kMaxAssetDepth) + " deep", Quote(raw));
    return nullptr;
  }
  AssetEntry& e = Load(raw, r.session());
  // An entry still loading was reached from its own dependencies. With loading_ = {a, b, c} and c
  // asking for b, the chain starts at b and reads "b -> c -> b"; a only leads to the loop and is
  // left out.
  if (e.loading) {
    std::string chain;
    for (auto it = std::find(loading_.begin(), loading_.end(), raw); it != loading_.end(); ++it) chain += *it + " -> ";
    r.FaultText("an asset that does not lead back to itself", Quote(raw) + " (" + chain + raw + ")");
    return nullptr;
  }
  // Recorded before the checks for missing and faulty files, so that Replay and Faulty can follow
  // the link from the user to the broken asset.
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

// The entry is put in the cache before its file is read; that is how a nested request notices a
// cycle. Missing and faulty files stay cached too, and are not read again while their entry
// exists. The returned reference must not be used after a Trim, which may erase the entry.
AssetEntry& ContentImpl::Load(const std::string& path, Session& s) {
  auto [it, fresh] = assets_.try_emplace(path);
  AssetEntry& e = it->second;
  if (!fresh) {
    // The faults of an entry still loading are incomplete, so they are not copied yet; callers
    // must test `loading` themselves.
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

// Faults go into the entry, not the session; Load copies them over with Replay afterwards. The
// asset is made before its fields are read, so a non-null asset may still have faults, and callers
// that hand assets out use Faulty to decide.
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
    // Kept in the entry because the parsed document is gone by the time LoadAsset may have to
    // report a type mismatch.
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
      // Each type's check gets the asset as that type, from the most derived up to the root, after
      // all fields have been read.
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
    // Each file is reported once per session, which also ends the walk on shared or circular
    // links. A new session reports the cached faults again.
    if (!s.replayed.insert(p).second) continue;
    auto it = assets_.find(p);
    if (it == assets_.end()) continue;
    s.faults.insert(s.faults.end(), it->second.faults.begin(), it->second.faults.end());
    // Pushed in reverse because the stack pops from the back: for deps {x, y} the faults of x and
    // everything below it come before those of y.
    for (auto d = it->second.deps.rbegin(); d != it->second.deps.rend(); ++d) todo.push_back(&*d);
  }
}

// True when the asset or anything it reaches is missing, was not made, has faults or is no longer
// cached.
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
  // An asset that is sound itself is still withheld when one it depends on is faulty; the faults
  // were already added by Load.
  return Faulty(path, seen) ? nullptr : e.asset;
}

void ContentImpl::DropLeftOver() {
  for (auto it = leftOver_.begin(); it != leftOver_.end();) {
    const TextureEntry& e = it->second;
    if (e.texture && !e.picture && e.bytes <= kSmallPictureBytes) ++it;
    else it = leftOver_.erase(it);
  }
}

void ContentImpl::Trim(bool keepPictures) {
  leftOver_.clear();
  // Assets hold other assets and textures: a pass that drops one may free others.
  for (bool dropped = true; dropped;) {
    dropped = false;
    for (auto it = assets_.begin(); it != assets_.end();) {
      const AssetEntry& e = it->second;
      // A count of 1 means that only the cache holds the asset. Entries without an asset, being
      // missing or unusable files, are kept.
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
    // A refusal goes too: one for the budget holds only while the pictures held then are.
    if ((!e.texture || e.texture.use_count() == 1) && (!e.picture || e.picture.use_count() == 1)) {
      // Clamped so that the unsigned total cannot wrap below zero.
      textureBytes_ -= std::min(textureBytes_, e.bytes);
      // it++ steps on before the node leaves the map, since extracting or erasing invalidates its
      // iterator. leftOver_ was emptied above, so no key can collide.
      if (keepPictures && e.usable()) leftOver_.insert(textures_.extract(it++));
      else it = textures_.erase(it);
    } else {
      ++it;
    }
  }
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
  // One session serves the whole folder, so an asset used by several of its files has its faults
  // added once.
  Session session{faults, {}};
  for (const std::string& f : files_->List(dir, false)) {
    if (!EndsWith(f, ".json")) continue;
    AssetEntry& e = Load(f, session);
    std::set<std::string> seen;
    if (e.asset && e.type->IsA(type) && !Faulty(f, seen)) out.push_back(e.asset);
  }
  GroupFaults(faults, before);
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a->name < b->name; });
  // An empty result always comes with a fault: either the files' own or this one.
  if (out.empty() && faults.size() == before)
    faults.push_back({dir, 0, "", "a folder holding " + type.name + " assets", "none"});
  return out;
}

}  // namespace loader

// ---- opening ----

std::unique_ptr<Content> Content::Open(std::shared_ptr<const ContentFiles> files, std::vector<ContentFault>& faults) {
  auto content = std::make_unique<loader::ContentImpl>(std::move(files));
  // Null only when the list is unusable; with faults in single entries the content is returned and
  // `faults` is not empty.
  if (!content->ReadBuildList(faults)) return nullptr;
  return content;
}

std::unique_ptr<Content> Content::Open(const std::filesystem::path& folder, std::vector<ContentFault>& faults) {
  return Open(std::make_shared<DiskFiles>(folder), faults);
}

}  // namespace sf
