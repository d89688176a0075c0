/*
 * Keeps a table of types and runs their fields and operations through type-erased functions. Types
 * go in through Add; the next lookup resolves each base type index to a pointer, and the searches
 * in TypeInfo follow those pointers from derived to base. A search reports the member together
 * with the type that declares it, because the member's function expects a pointer to that type.
 * CallOp and the dumps obtain that pointer from the declaring type's fromComponent.
 */
#include "platform/core/registry.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>

#include "platform/core/object.h"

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

// The Json wrapper selects the virtual overload; passing the bare value would make each of these
// call itself.
void ReadContext::Fault(const std::string& expected, int32_t found) { Fault(expected, Json(found)); }
void ReadContext::Fault(const std::string& expected, const std::string& found) { Fault(expected, Json(found)); }
void ReadContext::Fault(const std::string& expected, std::nullptr_t) { Fault(expected, Json(nullptr)); }

std::string ReadContext::Pointer() const {
  std::string p;
  // Escapes character by character, so the '~' of a fresh "~1" is not escaped again: keys "a/b"
  // and "m~n" give "/a~1b/m~0n". With no keys pushed the result is empty.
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

// An object outside the copied tree maps to itself, so a copy keeps its references to the outside.
// Scene::Instantiate fills both maps before it copies a field.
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

// A derived field hides a base field of the same name. On failure `owner` is left as it was.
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

const OpInfo* TypeInfo::FindOp(const std::string& n, const TypeInfo** owner) const {
  // The whole chain is tried for the overload without an argument first, so a base's InvokeWin()
  // wins over a derived InvokeWin(float).
  if (const OpInfo* plain = FindOp(n, ArgKind::None, owner)) return plain;
  for (const TypeInfo* t = this; t; t = t->base)
    for (const OpInfo& o : t->ops)
      if (o.name == n) {
        if (owner) *owner = t;
        return &o;
      }
  return nullptr;
}

std::vector<std::pair<const TypeInfo*, const FieldInfo*>> TypeInfo::AllFields() const {
  std::vector<const TypeInfo*> chain;
  for (const TypeInfo* t = this; t; t = t->base) chain.push_back(t);
  std::vector<std::pair<const TypeInfo*, const FieldInfo*>> out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (const FieldInfo& f : (*it)->fields) out.emplace_back(*it, &f);
  return out;
}

std::vector<std::pair<const TypeInfo*, const OpInfo*>> TypeInfo::AllOps() const {
  std::vector<std::pair<const TypeInfo*, const OpInfo*>> out;
  for (const TypeInfo* t = this; t; t = t->base)
    for (const OpInfo& o : t->ops)
      if (std::none_of(out.begin(), out.end(),
                       [&](auto& p) { return p.second->name == o.name && p.second->arg == o.arg; }))
        out.emplace_back(t, &o);
  return out;
}

void* TypeInfo::Upcast(void* self, const TypeInfo& owner) const {
  // Converts one base at a time, since each step may move the address. A null `self` also ends in
  // the exception.
  for (const TypeInfo* t = this; t && self; t = t->base) {
    if (t == &owner) return self;
    if (!t->toBase) break;
    self = t->toBase(self);
  }
  throw std::logic_error("type " + owner.name + " is not a registered base of " + name);
}

// ---- Registry ----

Registry& Registry::Get() {
  static Registry registry;
  return registry;
}

TypeInfo& Registry::Add(TypeInfo info) {
  if (byName_.count(info.name)) throw std::logic_error("type registered twice: " + info.name);
  // Held by pointer so the address survives growth of types_; the maps and the base links rely on
  // it.
  auto owned = std::make_unique<TypeInfo>(std::move(info));
  TypeInfo* raw = owned.get();
  types_.push_back(std::move(owned));
  byName_[raw->name] = raw;
  // emplace keeps the first entry, so a second name for the same C++ type is found by name only.
  byType_.emplace(raw->type, raw);
  linked_ = false;
  return *raw;
}

void Registry::Link() const {
  if (linked_) return;
  // Set before the work, so a typeName function that looks up a type returns here at once instead
  // of recursing.
  linked_ = true;
  for (auto& t : types_) {
    auto it = byType_.find(t->baseType);
    // A base not registered yet leaves null; a later Add clears linked_, and the next lookup links
    // again.
    t->base = it == byType_.end() ? nullptr : it->second;
  }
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

std::vector<const TypeInfo*> Registry::All() const {
  Link();
  std::vector<const TypeInfo*> out;
  for (auto& t : types_) out.push_back(t.get());
  std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->name < b->name; });
  return out;
}


// ---- calls and dumps ----

namespace {
// Yields the kind the operation declares, whatever was passed: true becomes 1 for Float, while the
// string "5" becomes 0 for Int.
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
      // Written as a negation so NaN fails too. Casting an out-of-range double is undefined, so
      // 3e9 gives 0; 2.9 passes and truncates to 2.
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

// `owner` must be the type that declares `op`, as FindOp reports it, not simply the target's own
// type.
void CallOp(Component& target, const OpInfo& op, const TypeInfo& owner, const ArgValue& arg) {
  op.call(owner.fromComponent(&target), Coerce(arg, op.arg));
}

Json CallOpForResult(Component& target, const OpInfo& op, const TypeInfo& owner, const ArgValue& arg,
                     bool* hasResult) {
  // Tells an operation without a result from one that answered null. The operation runs once
  // either way.
  if (hasResult) *hasResult = static_cast<bool>(op.callForResult);
  if (!op.callForResult) {
    CallOp(target, op, owner, arg);
    return Json();
  }
  return op.callForResult(owner.fromComponent(&target), Coerce(arg, op.arg));
}

Json DumpFields(Component& c) {
  Json out = Json::object();
  if (!c.Type()) return out;
  // Bases come first, so where names repeat the derived value overwrites the base's.
  for (auto& [owner, field] : c.Type()->AllFields())
    out[field->name] = field->write(owner->fromComponent(&c));
  return out;
}

Json DumpState(Component& c) {
  Json out = Json::object();
  if (!c.Type()) return out;
  std::vector<const TypeInfo*> chain;
  for (const TypeInfo* t = c.Type(); t; t = t->base) chain.push_back(t);
  // Each reader gets the pointer of the type that registered it; as with fields, a derived value
  // replaces a base value of the same name.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (const StateInfo& st : (*it)->states) out[st.name] = st.read((*it)->fromComponent(&c));
  return out;
}

}  // namespace sf
