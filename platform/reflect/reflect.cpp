/*
 * Does the JSON work that the codec templates hand off: short float arrays, registered records,
 * event listeners and colours. Records go through a TypeInfo's field closures, with the object's
 * address first moved to the class that owns the field. Bad input is reported to the ReadContext
 * and answered with false instead of an exception. Keys and indexes are pushed before a nested
 * value is read and popped on the way out, so a fault carries the path of the value that caused
 * it.
 */
#include "platform/reflect/reflect.h"

#include <string>

namespace sf {

// A missing registration throws instead of becoming a fault, so callers can use the reference
// unchecked. Types register during static initialisation, so a call made that early may come
// before the type it asks for.
const TypeInfo& RequireType(const std::type_info& t) {
  const TypeInfo* info = Registry::Get().Find(std::type_index(t));
  if (!info) throw std::logic_error(std::string("type used in a field is not registered: ") + t.name());
  return *info;
}

// ---- codecs defined out of line ----

namespace detail {

// `out` needs room for `max` floats. Entries past the end of a shorter array keep what the caller
// put there, which is how [r, g, b] gets its alpha of 1. A bad element stops the loop with the
// earlier ones already written.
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

// Fields that the JSON leaves out keep the values already in `self`. The result is false for a
// non-object or an unknown key; a fault inside a known field is recorded in `ctx` only, because
// `f->read` returns nothing.
bool ReadRecord(const TypeInfo& type, void* self, const Json& j, ReadContext& ctx) {
  if (!j.is_object()) return ctx.Fault("an object with the fields of " + type.name, j), false;
  bool ok = true;
  for (auto it = j.begin(); it != j.end(); ++it) {
    ctx.Push(it.key());
    const TypeInfo* owner = nullptr;
    if (const FieldInfo* f = type.FindField(it.key(), &owner)) {
      // The closure casts its void* straight to the owner's class, so the address must be that of
      // the owner's part of the object, which can differ from `self`.
      f->read(type.Upcast(self, *owner), it.value(), ctx);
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
  for (auto& [owner, f] : type.AllFields()) out[f->name] = f->write(type.Upcast(self, *owner));
  return out;
}

void CopyRecord(const TypeInfo& type, const void* src, void* dst, CloneContext& ctx) {
  for (auto& [owner, f] : type.AllFields()) f->copy(type.Upcast(src, *owner), type.Upcast(dst, *owner), ctx);
}

namespace {
// Stores the constant under the exact type of the operation's kind, since ArgOf::From later looks
// for that type alone. `out` is assigned only after a successful read.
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

// Checks the keys, finds the type, picks the operation, resolves the target, then reads the
// constant. It stops early when a required string, the type or the operation is missing; later
// faults only clear `ok`, so one pass can report both a bad target and a bad argument.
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
  // Returns a pointer into `j`, or null after reporting. All three keys are asked for before the
  // result is tested, so each missing one gets its own fault.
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
    ArgKind guess = a.is_boolean()          ? ArgKind::Bool
                    : a.is_number_integer() ? ArgKind::Int
                    : a.is_number()         ? ArgKind::Float
                    : a.is_string()         ? ArgKind::String
                                            : ArgKind::None;
    // For "arg": 3 an int overload wins, and a float one is tried next because the float codec
    // accepts integers. A string may also be an object's path. If nothing fits, any overload with
    // an argument is taken, so that reading the constant reports the kind it needs: true given to
    // a float operation faults with "a number".
    info = t->FindOp(opName, guess, &owner);
    if (!info && guess == ArgKind::Int) info = t->FindOp(opName, ArgKind::Float, &owner);
    if (!info && guess == ArgKind::String) info = t->FindOp(opName, ArgKind::Object, &owner);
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
  // Matching by name alone lets the argument checks below explain a mismatch instead of calling
  // the operation unknown.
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
      bool read = ReadConstant(out.constant, info->arg, j["arg"], ctx);
      ok = read && ok;
      // The target's own fields decide (an Animator's states), so the check waits for them.
      if (read && c && info->checkArg)
        ctx.Defer([target = Ref<Component>(c), owner, info, constant = out.constant,
                   found = j["arg"]](ReadContext& later) {
          Component* tc = target.Get();
          if (!tc) return;
          std::string expected = info->checkArg(owner->fromComponent(tc), constant);
          if (!expected.empty()) later.Fault(expected, found);
        });
    }
    ctx.Pop();
  } else if (info->arg != ArgKind::None && info->arg != carried) {
    // Without a constant, the operation must take what the list carries: a float list can drive a
    // float operation, but a string one needs an "arg".
    ctx.Push("arg");
    ctx.Fault(std::string("a constant argument (") + ArgKindName(info->arg) + ") for " + t->name +
                  "." + info->name,
              Json("nothing"));
    ctx.Pop();
    ok = false;
  }
  return ok;
}

// A target that is gone is written as empty strings for both target and type. "arg" appears only
// when a constant was stored.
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

// `v` changes only on success. As an example, "#FF8000" gives 255/255 = 1, 128/255 = about 0.502,
// 0, and the preset alpha of 1.
bool Codec<Color>::Read(Color& v, const Json& j, ReadContext& ctx) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    auto hex = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
      float ch[4] = {0, 0, 0, 1};
      bool good = true;
      // The length of 7 or 9 leaves whole pairs after the '#', so `s[i + 1]` stays in range and
      // `k` ends at 2 or 3.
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
