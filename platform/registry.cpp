/*
 * Keeps run-time descriptions of types and uses them to find, read, write, copy and call members
 * by name. Types enter through Registry::Add, and the first lookup after that links each one to
 * its base, so code should get a TypeInfo from a Registry lookup before walking its base chain.
 * Member searches go from the derived type to its bases, while dumps go from the base down. The
 * readers take JSON, push each key or index on the ReadContext while they handle it, and report
 * problems through Fault with a false result instead of throwing.
 */
#include "platform/registry.h"

#include <algorithm>
#include <stdexcept>

#include "platform/object.h"
#include "platform/reflect.h"

namespace sf {

const char* ArgKindName(ArgKind k) {
  switch (k) {
    case ArgKind::None: return "none";
    case ArgKind::Float: return "float";
    case ArgKind::Int: return "int";
    case ArgKind::Bool: return "bool";
    case ArgKind::String: return "string";
    case ArgKind::Object: return "object";
  }
  return "?";
}

// Builds a JSON Pointer from the keys pushed so far. Since '/' separates keys and '~' starts an
// escape, both are escaped inside a key: "a/b" then "c~d" gives "/a~1b/c~0d". With nothing pushed
// the result is empty, which means the whole document.
std::string ReadContext::Pointer() const {
  std::string p;
  for (const std::string& k : pointer_) {
    p += '/';
    for (char c : k) {
      if (c == '~') p += "~0";
      else if (c == '/') p += "~1";
      else p += c;
    }
  }
  return p;
}

// A pointer with no entry comes back unchanged, so a reference to something outside the cloned set
// keeps its original target.
GameObject* CloneContext::Map(GameObject* o) const {
  auto it = objects.find(o);
  return it == objects.end() ? o : it->second;
}
Component* CloneContext::Map(Component* c) const {
  auto it = components.find(c);
  return it == components.end() ? c : it->second;
}

std::string DescribeObject(const GameObject* o) { return o ? o->Path() : std::string(); }

// ---- TypeInfo ----

bool TypeInfo::IsA(const TypeInfo& other) const {
  for (const TypeInfo* t = this; t; t = t->base)
    if (t == &other) return true;
  return false;
}

// The nearest declaration wins, so a derived field hides a base field of the same name. `owner` is
// written only on a hit; on a miss it keeps the caller's value.
const FieldInfo* TypeInfo::FindField(const std::string& n, const TypeInfo** owner) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (const FieldInfo& f : t->fields)
      if (f.name == n) {
        if (owner) *owner = t;
        return &f;
      }
  return nullptr;
}

const OpInfo* TypeInfo::FindOp(const std::string& n, ArgKind arg, const TypeInfo** owner) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (const OpInfo& o : t->ops)
      if (o.name == n && o.arg == arg) {
        if (owner) *owner = t;
        return &o;
      }
  return nullptr;
}

// The overload without an argument is preferred over the whole chain before any other is
// considered. If a base has Play() and the derived type only Play(float), this returns the base's
// Play().
const OpInfo* TypeInfo::FindOp(const std::string& n, const TypeInfo** owner) const {
  if (const OpInfo* plain = FindOp(n, ArgKind::None, owner)) return plain;
  for (const TypeInfo* t = this; t; t = t->base)
    for (const OpInfo& o : t->ops)
      if (o.name == n) {
        if (owner) *owner = t;
        return &o;
      }
  return nullptr;
}

// Base fields come first, in declaration order. A name declared twice appears twice, and writers
// that assign by name then keep the derived one, in line with FindField.
std::vector<std::pair<const TypeInfo*, const FieldInfo*>> TypeInfo::AllFields() const {
  std::vector<const TypeInfo*> chain;
  for (const TypeInfo* t = this; t; t = t->base) chain.push_back(t);
  std::vector<std::pair<const TypeInfo*, const FieldInfo*>> out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (const FieldInfo& f : (*it)->fields) out.emplace_back(*it, &f);
  return out;
}

// Unlike AllFields, this starts at the derived type and drops a base operation whose name and
// argument kind are already listed. Overloads with different argument kinds all stay.
std::vector<std::pair<const TypeInfo*, const OpInfo*>> TypeInfo::AllOps() const {
  std::vector<std::pair<const TypeInfo*, const OpInfo*>> out;
  for (const TypeInfo* t = this; t; t = t->base)
    for (const OpInfo& o : t->ops)
      if (std::none_of(out.begin(), out.end(),
                       [&](auto& p) { return p.second->name == o.name && p.second->arg == o.arg; }))
        out.emplace_back(t, &o);
  return out;
}

// ---- Registry ----

Registry& Registry::Get() {
  // A function-local static is built on first use, so registrations that run during static
  // initialisation find it ready whatever their order.
  static Registry registry;
  return registry;
}

// The duplicate check comes before any change, so a throw leaves the registry as it was. Each
// TypeInfo lives in its own allocation, so the returned reference and the raw pointers in the maps
// stay valid while types_ grows.
TypeInfo& Registry::Add(TypeInfo info) {
  if (byName_.count(info.name)) throw std::logic_error("type registered twice: " + info.name);
  auto owned = std::make_unique<TypeInfo>(std::move(info));
  TypeInfo* raw = owned.get();
  types_.push_back(std::move(owned));
  byName_[raw->name] = raw;
  byType_.emplace(raw->type, raw);
  // The new type may be the base that an earlier one was waiting for, so the next lookup must link
  // again.
  linked_ = false;
  return *raw;
}

// Linking waits until a lookup because a derived type may be registered before its base. A base
// that is not registered becomes null and ends the chain there.
void Registry::Link() const {
  if (linked_) return;
  // Set before the work so that a typeName() callback which looks up a type re-enters here and
  // returns at once instead of recursing without end.
  linked_ = true;
  for (auto& t : types_) {
    auto it = byType_.find(t->baseType);
    t->base = it == byType_.end() ? nullptr : it->second;
  }
  // Runs after every base is set, so a callback that consults the registry sees complete chains.
  // Names already filled in are kept on a later relink.
  for (auto& t : types_)
    for (FieldInfo& f : t->fields)
      if (f.type.empty() && f.typeName) f.type = f.typeName();
}

const TypeInfo* Registry::Find(const std::string& name) const {
  Link();
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

const TypeInfo* Registry::Find(std::type_index t) const {
  Link();
  auto it = byType_.find(t);
  return it == byType_.end() ? nullptr : it->second;
}

// Sorted by name, which is unique, so the order does not depend on registration order.
std::vector<const TypeInfo*> Registry::All() const {
  Link();
  std::vector<const TypeInfo*> out;
  for (auto& t : types_) out.push_back(t.get());
  std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->name < b->name; });
  return out;
}

const TypeInfo& RequireType(const std::type_info& t) {
  const TypeInfo* info = Registry::Get().Find(std::type_index(t));
  if (!info) throw std::logic_error(std::string("type used in a field is not registered: ") + t.name());
  return *info;
}

// ---- calls and dumps ----

namespace {
// Fits a value to the kind an operation takes and never fails. Numbers and bools convert among
// themselves, so true becomes 1; a value that does not fit, such as a string for Float, becomes
// zero, an empty string or an empty reference.
ArgValue Coerce(const ArgValue& v, ArgKind want) {
  auto number = [&](double fallback) -> double {
    if (auto* f = std::get_if<float>(&v)) return *f;
    if (auto* i = std::get_if<int32_t>(&v)) return *i;
    if (auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
    return fallback;
  };
  switch (want) {
    case ArgKind::None: return {};
    case ArgKind::Float: return static_cast<float>(number(0));
    case ArgKind::Int: {
      double d = number(0);
      // Converting a double outside the int32 range is undefined, so such values become 0. The
      // test is negated so that NaN, which fails every comparison, also ends up as 0. In range the
      // fraction is dropped: -2.7 gives -2.
      if (!(d >= -2147483648.0 && d <= 2147483647.0)) d = 0;
      return static_cast<int32_t>(d);
    }
    case ArgKind::Bool: return number(0) != 0;
    case ArgKind::String:
      if (auto* s = std::get_if<std::string>(&v)) return *s;
      return std::string();
    case ArgKind::Object:
      if (auto* r = std::get_if<Ref<GameObject>>(&v)) return *r;
      return Ref<GameObject>();
  }
  return {};
}
}  // namespace

// `owner` must be the type that declares `op`, as returned by FindOp, because its fromComponent
// produces the pointer that op.call receives. Passing the component's most derived type instead
// could hand over the wrong pointer.
void CallOp(Component& target, const OpInfo& op, const TypeInfo& owner, const ArgValue& arg) {
  op.call(owner.fromComponent(&target), Coerce(arg, op.arg));
}

Json DumpFields(Component& c) {
  Json out = Json::object();
  if (!c.Type()) return out;
  for (auto& [owner, field] : c.Type()->AllFields())
    out[field->name] = field->write(owner->fromComponent(&c));
  return out;
}

// Goes from the base down, so a derived state entry replaces a base entry of the same name. A
// component without a type gives an empty object.
Json DumpState(Component& c) {
  Json out = Json::object();
  if (!c.Type()) return out;
  std::vector<const TypeInfo*> chain;
  for (const TypeInfo* t = c.Type(); t; t = t->base) chain.push_back(t);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (const StateInfo& st : (*it)->states) out[st.name] = st.read((*it)->fromComponent(&c));
  return out;
}

// ---- codecs defined out of line ----

namespace detail {

// The length is checked before anything is written. Entries past the end of a shorter array keep
// the caller's values, which is how optional trailing numbers get defaults. A bad element stops
// the loop with the earlier ones already stored, so callers should read into a temporary.
bool ReadFloats(float* out, size_t min, size_t max, const Json& j, ReadContext& ctx,
                const char* expected) {
  if (!j.is_array() || j.size() < min || j.size() > max) return ctx.Fault(expected, j), false;
  for (size_t i = 0; i < j.size(); ++i) {
    ctx.Push(std::to_string(i));
    bool ok = Codec<float>::Read(out[i], j[i], ctx);
    ctx.Pop();
    if (!ok) return false;
  }
  return true;
}

bool ReadFloats(float* out, size_t n, const Json& j, ReadContext& ctx, const char* expected) {
  return ReadFloats(out, n, n, j, ctx, expected);
}

// Walks the keys in the JSON, not the fields of the type, so a field left out keeps its current
// value. An unknown key is reported and the loop goes on, so one pass reports them all.
bool ReadRecord(const TypeInfo& type, void* self, const Json& j, ReadContext& ctx) {
  if (!j.is_object()) return ctx.Fault("an object with the fields of " + type.name, j), false;
  bool ok = true;
  for (auto it = j.begin(); it != j.end(); ++it) {
    ctx.Push(it.key());
    const TypeInfo* owner = nullptr;
    if (const FieldInfo* f = type.FindField(it.key(), &owner)) {
      f->read(self, it.value(), ctx);
    } else {
      ctx.Fault("a field of " + type.name, Json(it.key()));
      ok = false;
    }
    ctx.Pop();
  }
  return ok;
}

Json WriteRecord(const TypeInfo& type, const void* self) {
  Json out = Json::object();
  for (auto& [owner, f] : type.AllFields()) out[f->name] = f->write(self);
  return out;
}

void CopyRecord(const TypeInfo& type, const void* src, void* dst, CloneContext& ctx) {
  for (auto& [owner, f] : type.AllFields()) f->copy(src, dst, ctx);
}

namespace {
// `kind` comes from the chosen operation, not from the JSON, so 3 for a Float operation is read by
// the float codec and stored as a float. `out` changes only on success.
bool ReadConstant(ArgValue& out, ArgKind kind, const Json& j, ReadContext& ctx) {
  switch (kind) {
    case ArgKind::None: return true;
    case ArgKind::Float: {
      float v = 0;
      if (!Codec<float>::Read(v, j, ctx)) return false;
      out = v;
      return true;
    }
    case ArgKind::Int: {
      int32_t v = 0;
      if (!Codec<int32_t>::Read(v, j, ctx)) return false;
      out = v;
      return true;
    }
    case ArgKind::Bool: {
      bool v = false;
      if (!Codec<bool>::Read(v, j, ctx)) return false;
      out = v;
      return true;
    }
    case ArgKind::String: {
      std::string v;
      if (!Codec<std::string>::Read(v, j, ctx)) return false;
      out = v;
      return true;
    }
    case ArgKind::Object: {
      Ref<GameObject> v;
      if (!Codec<Ref<GameObject>>::Read(v, j, ctx)) return false;
      out = v;
      return true;
    }
  }
  return false;
}
}  // namespace

// Checks the keys, finds the type, picks the operation, resolves the target and then reads the
// argument. Failures up to the choice of operation leave `out` untouched; later ones return false
// with it partly filled, so callers must check the result. `carried` is the kind of value the list
// passes when it fires.
bool ReadListener(AuthoredListener& out, const Json& j, ArgKind carried, ReadContext& ctx) {
  if (!j.is_object()) return ctx.Fault("a listener {\"target\", \"type\", \"op\", \"arg\"}", j), false;
  bool ok = true;
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "target" && it.key() != "type" && it.key() != "op" && it.key() != "arg") {
      ctx.Push(it.key());
      ctx.Fault("one of the listener keys target, type, op, arg", Json(it.key()));
      ctx.Pop();
      ok = false;
    }
  // Returns a pointer into `j`, or null after a fault. All three keys are fetched before the test
  // below, so every missing one is reported.
  auto need = [&](const char* key) -> const Json* {
    if (!j.contains(key) || !j[key].is_string()) {
      ctx.Push(key);
      ctx.Fault("a string", j.contains(key) ? j[key] : Json("nothing"));
      ctx.Pop();
      return nullptr;
    }
    return &j[key];
  };
  const Json* target = need("target");
  const Json* type = need("type");
  const Json* op = need("op");
  if (!target || !type || !op) return false;
  const TypeInfo* t = Registry::Get().Find(type->get<std::string>());
  if (!t || t->kind != TypeKind::Component) {
    ctx.Push("type");
    ctx.Fault("a registered component type", *type);
    ctx.Pop();
    return false;
  }
  // Pick the overload: with a constant, the one taking an argument of the constant's kind;
  // without, the one taking none, else the one taking what the list carries.
  const TypeInfo* owner = nullptr;
  const std::string opName = op->get<std::string>();
  const OpInfo* info = nullptr;
  if (j.contains("arg")) {
    const Json& a = j["arg"];
    // The integer test must come before is_number, which is also true for integers. Null, arrays
    // and objects have no matching kind and give None.
    ArgKind guess = a.is_boolean()          ? ArgKind::Bool
                    : a.is_number_integer() ? ArgKind::Int
                    : a.is_number()         ? ArgKind::Float
                    : a.is_string()         ? ArgKind::String
                                            : ArgKind::None;
    info = t->FindOp(opName, guess, &owner);
    // An integer such as 5 also suits an operation that takes a float, but an Int overload wins if
    // there is one. In the same way a string may be an object's path, tried only when no String
    // overload exists.
    if (!info && guess == ArgKind::Int) info = t->FindOp(opName, ArgKind::Float, &owner);
    if (!info && guess == ArgKind::String) info = t->FindOp(opName, ArgKind::Object, &owner);
    // Nothing fits the constant, so take any overload with an argument. ReadConstant then judges
    // the value against a real kind, for example 2.5 against an Int operation, instead of the name
    // being reported as unknown.
    if (!info)
      for (auto& [o, each] : t->AllOps())
        if (each->name == opName && each->arg != ArgKind::None) {
          info = each;
          owner = o;
          break;
        }
  } else {
    info = t->FindOp(opName, ArgKind::None, &owner);
    if (!info && carried != ArgKind::None) info = t->FindOp(opName, carried, &owner);
  }
  // Matches by name alone, so a wrong argument is reported as such further down and a null here
  // means the type has no operation of that name.
  if (!info) info = t->FindOp(opName, &owner);
  if (!info) {
    std::string names;
    for (auto& [o, each] : t->AllOps()) names += (names.empty() ? "" : ", ") + each->name;
    ctx.Push("op");
    ctx.Fault("an operation of " + t->name + (names.empty() ? " (it has none)" : " (" + names + ")"), *op);
    ctx.Pop();
    return false;
  }
  ctx.Push("target");
  Component* c = ctx.ResolveComponent(target->get<std::string>(), *t);
  ctx.Pop();
  // Goes on after a failed target so that the argument is checked in the same pass.
  if (!c) ok = false;
  out.target = c;
  out.owner = owner;
  out.op = info;
  if (j.contains("arg")) {
    ctx.Push("arg");
    if (info->arg == ArgKind::None) {
      ctx.Fault("no argument: " + t->name + "." + info->name + " takes none", j["arg"]);
      ok = false;
    } else {
      // ReadConstant stands first in the && so that it runs, and reports, even when `ok` is
      // already false.
      ok = ReadConstant(out.constant, info->arg, j["arg"], ctx) && ok;
    }
    ctx.Pop();
  } else if (info->arg != ArgKind::None && info->arg != carried) {
    ctx.Push("arg");
    ctx.Fault(std::string("a constant argument (") + ArgKindName(info->arg) + ") for " + t->name +
                  "." + info->name,
              Json("nothing"));
    ctx.Pop();
    ok = false;
  }
  return ok;
}

// Produces the keys ReadListener accepts. The type written is the target's own, not the one that
// declares the operation, which the search through the bases finds again. An object constant is
// written as its path, and an unset constant leaves "arg" out.
Json WriteListener(const AuthoredListener& l) {
  Json j = Json::object();
  Component* c = l.target.Get();
  j["target"] = c ? DescribeObject(&c->gameObject()) : "";
  j["type"] = c ? c->TypeName() : "";
  j["op"] = l.op ? l.op->name : "";
  std::visit(
      [&](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, Ref<GameObject>>) j["arg"] = DescribeObject(v.Get());
        else if constexpr (!std::is_same_v<V, std::monostate>) j["arg"] = v;
      },
      l.constant);
  return j;
}

}  // namespace detail

// Takes a hex string or an array of three or four numbers, and alpha is 1 when omitted. `v` is
// assigned only once the whole value has passed, so a fault leaves the old colour.
bool Codec<Color>::Read(Color& v, const Json& j, ReadContext& ctx) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    auto hex = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    // These lengths leave three or four full digit pairs after the '#', so s[i + 1] stays in range
    // and k stays below 4. "#FF8000" gives 1, 128/255 (about 0.502), 0 and alpha 1.
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
      float ch[4] = {0, 0, 0, 1};
      bool good = true;
      for (size_t i = 1, k = 0; i + 1 < s.size() + 1 && i < s.size(); i += 2, ++k) {
        int hi = hex(s[i]), lo = hex(s[i + 1]);
        if (hi < 0 || lo < 0) good = false;
        else ch[k] = static_cast<float>(hi * 16 + lo) / 255.0f;
      }
      if (good) {
        v = {ch[0], ch[1], ch[2], ch[3]};
        return true;
      }
    }
    return ctx.Fault("a colour \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a]", j), false;
  }
  float f[4] = {0, 0, 0, 1};
  if (!detail::ReadFloats(f, 3, 4, j, ctx, "a colour [r, g, b] or [r, g, b, a] with channels from 0 to 1"))
    return false;
  for (float c : f)
    if (c < 0 || c > 1) return ctx.Fault("colour channels from 0 to 1", j), false;
  v = {f[0], f[1], f[2], f[3]};
  return true;
}

}  // namespace sf
