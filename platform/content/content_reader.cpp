/*
 * Turns parsed content files into live objects, collecting faults with their place and mostly
 * reading on, so one load can report many. The base reader checks format and keys, passes asset
 * and resource names to the content, and fills fields through the type registry. Scenes take two
 * stages: ReadList makes the objects and components and queues the components, then ReadFieldPass
 * fills their fields, so a path may name an object written further down. Every list must therefore
 * be read before the field pass. The queue points into the JSON document, which has to stay alive
 * and unchanged until that pass ends.
 */
#include "platform/content/content_loader.h"

#include "platform/core/scene.h"
#include "platform/ui/widgets.h"

namespace sf::loader {

// ---- FileReader ----

std::shared_ptr<Asset> FileReader::ResolveAsset(const std::string& path, const TypeInfo& type) {
  return content_.ResolveAssetFrom(*this, path, type);
}

std::shared_ptr<const void> FileReader::ResolveResource(const std::string& kind, const std::string& path) {
  // For a mesh the result only says whether it proved readable: a shape checked before answers
  // with a shared placeholder, not a Mesh. Callers may test it for null but must not cast it.
  if (kind == "mesh") return content_.ResolveMeshFrom(*this, path);
  // A picture may stay as its file's bytes until its pixels are wanted, while a texture, below, is
  // decoded at once.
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
  // The document holds no value at this pointer, so Fault prints "nothing" and takes the line of
  // the nearest ancestor, here the root object.
  if (it == root.end()) return Fault(wanted, Json()), false;
  if (!it->is_number_integer()) return Fault(wanted + " (a whole number)", *it), false;
  // nlohmann-json stores non-negative whole numbers as unsigned. Read as signed,
  // 18446744073709551615 would become -1 and be reported as an old format, so it is compared
  // unsigned first. What passes this test also fits the signed read below.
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

// Unknown keys are reported but do not stop the reading of the object. "$schema" gets no special
// pass: it must be among `keys` like the others, and then must hold a string.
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

// `self` is asked for the object as the type that declares the field, which may be a base of
// `type`, because the field's reader expects a pointer to that type. An unknown field or a failed
// read costs only its own entry; the loop goes on with the next.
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
    // Taken after the field's own token was pushed, so the unwinding below stops at the field and
    // leaves that token for `at` to remove.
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
      // Six digits at most, so std::stoul can neither overflow nor throw.
      if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos)
        return why = Quote(part) + " is neither a name nor name[k]", nullptr;
      index = std::stoul(digits);
      name = part.substr(0, open);
    }
    // Catches "A//B", a trailing '/' and a bare "[2]".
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

// Gives a full answer only once all lists are read, which is why fields wait for the field pass.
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

// An object with a bad or missing name is still created, so that faults in its components and
// children are found in the same load. The recursion is bounded by the nesting limit that
// JsonDocument sets on parsing.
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
  // Only the top of a template is made with CreateTemplate; its descendants are ordinary children
  // of it. Only top objects are recorded, as Find reaches the rest through children().
  GameObject* o = isTemplate && !parent ? scene_.CreateTemplate(name) : scene_.CreateObject(name, parent);
  if (!parent) (isTemplate ? templates_ : roots_).push_back(o);

  // True only if the key is present and its value was read, so otherwise the setter is not called
  // and the object keeps what it was created with.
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
  // The component is already on the object and stays there, but it is not queued, so neither its
  // fields nor its type's check are run.
  if (it != j.end() && !it->is_object()) return Fault("an object of field values", *it);
  // Every component waits for the field pass: its type's check runs there, fields or not.
  pending_.push_back({c, type, it != j.end() ? &*it : nullptr, tokens()});
}

// Runs in rounds over the whole scene: all fields, then the types' checks, the click cycles, and
// last the deferred checks. Each round may rely on what the earlier ones filled in.
void SceneReader::ReadFieldPass() {
  for (Pending& p : pending_) {
    // Puts the reader back where the component was read, such as /objects/0/components/1/fields,
    // so that faults carry the right pointer and line. The same number of Out calls must follow.
    for (const std::string& t : p.at) In(t);
    Component* c = p.component;
    if (p.fields) ReadFields(*p.type, [c](const TypeInfo& owner) { return owner.fromComponent(c); }, *p.fields);
    for (size_t i = 0; i < p.at.size(); ++i) Out();
  }
  // Checks across fields and objects, once the whole scene is read: a name in one component
  // may point into another's fields (an animation event's operation, a state to play).
  for (Pending& p : pending_) {
    for (const std::string& t : p.at) In(t);
    // Checks run from the component's own type up through its bases, each given the pointer that
    // fits its owner.
    for (const TypeInfo* owner = p.type; owner; owner = owner->base)
      if (owner->check) owner->check(owner->fromComponent(p.component), *this);
    for (size_t i = 0; i < p.at.size(); ++i) Out();
  }
  // Needs the button targets that the field round resolved, and pending_ before it is emptied.
  CheckClickCycles();
  pending_.clear();
  for (Deferred& d : deferred_) {
    // Restores the exact place where Defer was called, including tokens a codec had pushed, which
    // tokens_ does not know. A check must not call Defer itself, because that would grow deferred_
    // during this loop.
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
      // Ends the search when it runs into a loop that does not pass through `start`; that loop is
      // reported when one of its own buttons is the start.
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

// Ends the use of this reader's objects: pending_ is not emptied here and may still point at their
// components, so ReadFieldPass must not be run afterwards.
void SceneReader::Clear() {
  for (GameObject* o : roots_) scene_.Destroy(o);
  for (GameObject* o : templates_) scene_.Destroy(o);
  roots_.clear();
  templates_.clear();
  scene_.CollectGarbage();
}

}  // namespace sf::loader
