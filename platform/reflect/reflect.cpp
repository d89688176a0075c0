/*
 * Turns registered C++ values into JSON and back, and copies them, behind type-erased void
 * pointers. The first half defines the codecs of the basic value types; the second does the JSON
 * work that the templates in reflect.h call, so records, lists and listeners reach back into the
 * codecs for their parts. Readers answer true or false and describe bad input through the
 * ReadContext, whose Push and Pop must stay balanced because they track where in the document the
 * reader is. Type descriptions come from the Registry, looked up when a value is handled rather
 * than when its field is registered.
 */
#include "platform/reflect/reflect.h"

#include <cmath>
#include <limits>
#include <string>

#include "platform/reflect/codecs.h"

namespace sf {

// Throws instead of returning null, so callers can use the result directly. Since the codecs call
// it at use, a field may be registered before the type it holds; the type must be there by the
// first read, write, copy or name request.
const TypeInfo& RequireType(const std::type_info& t) {
  const TypeInfo* info = Registry::Get().Find(std::type_index(t));
  if (!info) throw std::logic_error(std::string("type used in a field is not registered: ") + t.name());
  return *info;
}

// ---- the value types' own codecs ----

namespace detail {
bool ReadFloats(float* out, size_t min, size_t max, const Json& j, ReadContext& ctx, const char* expected);
}  // namespace detail

namespace {

// For values that hold no link to another object, so the clone context has nothing to translate
// and assignment is enough.
template <class T>
void CopyPlain(const void* s, void* d, CloneContext&) {
  *static_cast<T*>(d) = *static_cast<const T*>(s);
}

bool ReadFloat(void* p, const Json& j, ReadContext& ctx) {
  if (!j.is_number()) return ctx.Fault("a number", j), false;
  double d = j.get<double>();
  // The range is tested on the double, before the cast: 1e39 is a fine double but has no float
  // value, and converting it would be undefined. A refused number leaves the target as it was.
  if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
    return ctx.Fault("a number within the float range", j), false;
  *static_cast<float*>(p) = static_cast<float>(d);
  return true;
}

bool ReadInt(void* p, const Json& j, ReadContext& ctx) {
  if (j.is_number_integer()) {
    // Large unsigned values are capped at 2^40 before the signed cast. Otherwise
    // 18446744073709551615 would become -1 and pass the range test below; capped, it is
    // 1099511627776 and is refused.
    auto wide = j.is_number_unsigned()
                    ? static_cast<long long>(std::min<unsigned long long>(j.get<unsigned long long>(), 1ull << 40))
                    : j.get<long long>();
    if (wide >= std::numeric_limits<int32_t>::min() && wide <= std::numeric_limits<int32_t>::max()) {
      *static_cast<int32_t*>(p) = static_cast<int32_t>(wide);
      return true;
    }
    return ctx.Fault("an integer within the 32-bit range", j), false;
  }
  // A number written with a fraction part lands here even when it is whole: 3.0 is a JSON float,
  // not an integer.
  return ctx.Fault("an integer", j), false;
}

bool ReadBool(void* p, const Json& j, ReadContext& ctx) {
  if (!j.is_boolean()) return ctx.Fault("true or false", j), false;
  *static_cast<bool*>(p) = j.get<bool>();
  return true;
}

bool ReadString(void* p, const Json& j, ReadContext& ctx) {
  if (!j.is_string()) return ctx.Fault("a string", j), false;
  *static_cast<std::string*>(p) = j.get<std::string>();
  return true;
}

// The numbers go to a local array first, so a bad second element cannot leave the vector half
// changed. ReadVec3 and ReadQuat work the same way.
bool ReadVec2(void* p, const Json& j, ReadContext& ctx) {
  float f[2];
  if (!detail::ReadFloats(f, 2, 2, j, ctx, "an array of 2 numbers [x, y]")) return false;
  *static_cast<Vec2*>(p) = {f[0], f[1]};
  return true;
}

bool ReadVec3(void* p, const Json& j, ReadContext& ctx) {
  float f[3];
  if (!detail::ReadFloats(f, 3, 3, j, ctx, "an array of 3 numbers [x, y, z]")) return false;
  *static_cast<Vec3*>(p) = {f[0], f[1], f[2]};
  return true;
}

bool ReadQuat(void* p, const Json& j, ReadContext& ctx) {
  float f[3];
  if (!detail::ReadFloats(f, 3, 3, j, ctx, "an array of 3 angles in degrees [x, y, z]")) return false;
  *static_cast<Quat*>(p) = Quat::Euler({f[0], f[1], f[2]});
  return true;
}

// Accepts a hex string or an array of channels, and assigns the colour once all channels have been
// accepted.
bool ReadColor(void* p, const Json& j, ReadContext& ctx) {
  Color& v = *static_cast<Color*>(p);
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    auto hex = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
      // Alpha starts at 1 and is replaced only by a fourth pair, so "#RRGGBB" is opaque.
      float ch[4] = {0, 0, 0, 1};
      bool good = true;
      // Takes two digits a step, starting after the '#'. The length is 7 or 9, so s[i + 1] exists
      // for each i reached: 1, 3, 5 and, with alpha, 7. "#FF8000" gives 255/255 = 1, 128/255 =
      // about 0.502, 0, and alpha 1.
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
  // The preset fourth value survives a three-element array, because ReadFloats writes just the
  // elements it is given.
  float f[4] = {0, 0, 0, 1};
  if (!detail::ReadFloats(f, 3, 4, j, ctx, "a colour [r, g, b] or [r, g, b, a] with channels from 0 to 1"))
    return false;
  for (float c : f)
    if (c < 0 || c > 1) return ctx.Fault("colour channels from 0 to 1", j), false;
  v = {f[0], f[1], f[2], f[3]};
  return true;
}

// Null is a valid value and clears the reference. A value of the wrong JSON type leaves the old
// reference, while a path that resolves to nothing clears it and answers false.
bool ReadObjectRef(void* p, const Json& j, ReadContext& ctx) {
  auto& v = *static_cast<Ref<GameObject>*>(p);
  if (j.is_null()) return v.Reset(), true;
  if (!j.is_string()) return ctx.Fault("an object path or null", j), false;
  GameObject* o = ctx.ResolveObject(j.get<std::string>());
  v = o;
  return o != nullptr;
}

}  // namespace

// The table holds plain function pointers, from functions and captureless lambdas, and is a
// compile-time constant, so it does not depend on the order of static initialisation. The
// specialisations below follow the same pattern.
template <>
const ValueCodec& CodecFor<float>() {
  static constexpr ValueCodec codec{
      [] { return std::string("float"); }, &ReadFloat,
      [](const void* v, Json& out) { out = *static_cast<const float*>(v); }, &CopyPlain<float>};
  return codec;
}

template <>
const ValueCodec& CodecFor<int32_t>() {
  static constexpr ValueCodec codec{
      [] { return std::string("int"); }, &ReadInt,
      [](const void* v, Json& out) { out = *static_cast<const int32_t*>(v); }, &CopyPlain<int32_t>};
  return codec;
}

template <>
const ValueCodec& CodecFor<bool>() {
  static constexpr ValueCodec codec{
      [] { return std::string("bool"); }, &ReadBool,
      [](const void* v, Json& out) { out = *static_cast<const bool*>(v); }, &CopyPlain<bool>};
  return codec;
}

template <>
const ValueCodec& CodecFor<std::string>() {
  static constexpr ValueCodec codec{
      [] { return std::string("string"); }, &ReadString,
      [](const void* v, Json& out) { out = *static_cast<const std::string*>(v); }, &CopyPlain<std::string>};
  return codec;
}

template <>
const ValueCodec& CodecFor<Vec2>() {
  static constexpr ValueCodec codec{[] { return std::string("Vec2"); }, &ReadVec2,
                                    [](const void* p, Json& out) {
                                      auto& v = *static_cast<const Vec2*>(p);
                                      out = Json::array({v.x, v.y});
                                    },
                                    &CopyPlain<Vec2>};
  return codec;
}

template <>
const ValueCodec& CodecFor<Vec3>() {
  static constexpr ValueCodec codec{[] { return std::string("Vec3"); }, &ReadVec3,
                                    [](const void* p, Json& out) {
                                      auto& v = *static_cast<const Vec3*>(p);
                                      out = Json::array({v.x, v.y, v.z});
                                    },
                                    &CopyPlain<Vec3>};
  return codec;
}

// The value is held as a quaternion, which does not keep the authored angles, so the angles
// written may differ from those read while describing the same rotation.
template <>
const ValueCodec& CodecFor<Quat>() {
  static constexpr ValueCodec codec{[] { return std::string("Euler"); }, &ReadQuat,
                                    [](const void* p, Json& out) {
                                      Vec3 e = static_cast<const Quat*>(p)->EulerAngles();
                                      out = Json::array({e.x, e.y, e.z});
                                    },
                                    &CopyPlain<Quat>};
  return codec;
}

template <>
const ValueCodec& CodecFor<Color>() {
  static constexpr ValueCodec codec{[] { return std::string("Color"); }, &ReadColor,
                                    [](const void* p, Json& out) {
                                      auto& v = *static_cast<const Color*>(p);
                                      out = Json::array({v.r, v.g, v.b, v.a});
                                    },
                                    &CopyPlain<Color>};
  return codec;
}

// Copying goes through ctx.Map instead of plain assignment, so a cloned object's reference can be
// redirected to the matching clone.
template <>
const ValueCodec& CodecFor<Ref<GameObject>>() {
  static constexpr ValueCodec codec{
      [] { return std::string("ref<GameObject>"); }, &ReadObjectRef,
      [](const void* p, Json& out) { detail::WriteObjectPath(out, static_cast<const Ref<GameObject>*>(p)->Get()); },
      [](const void* s, void* d, CloneContext& ctx) {
        *static_cast<Ref<GameObject>*>(d) = ctx.Map(static_cast<const Ref<GameObject>*>(s)->Get());
      }};
  return codec;
}

// ---- the generic codecs' JSON work ----

namespace detail {

// Matches names exactly, including case, and leaves `index` alone on failure. With the values Low
// and High, "low" is reported as needing "one of Low, High".
bool ReadEnum(size_t& index, const Json& j, ReadContext& ctx, size_t count,
              const std::string& (*nameAt)(size_t)) {
  if (j.is_string())
    for (size_t i = 0; i < count; ++i)
      if (nameAt(i) == j.get<std::string>()) {
        index = i;
        return true;
      }
  std::string names;
  for (size_t i = 0; i < count; ++i) names += (names.empty() ? "" : ", ") + nameAt(i);
  ctx.Fault("one of " + names, j);
  return false;
}

// Found means that a path was given, not that it led anywhere: `out` may still be null, so the
// caller tests the reference after its cast.
PathRead ReadComponentPath(Component*& out, const Json& j, ReadContext& ctx, const std::type_info& type) {
  if (j.is_null()) return PathRead::Null;
  if (!j.is_string()) return ctx.Fault("an object path or null", j), PathRead::Bad;
  out = ctx.ResolveComponent(j.get<std::string>(), RequireType(type));
  return PathRead::Found;
}

// As with components, Found can come with a null `out`; the caller's pointer cast then yields null
// and its read answers false.
PathRead ReadAssetPath(std::shared_ptr<Asset>& out, const Json& j, ReadContext& ctx, const std::type_info& type) {
  if (j.is_null()) return PathRead::Null;
  if (!j.is_string()) return ctx.Fault("an asset file path or null", j), PathRead::Bad;
  out = ctx.ResolveAsset(j.get<std::string>(), RequireType(type));
  return PathRead::Found;
}

bool ReadArray(const Json& j, ReadContext& ctx, const char* expected, size_t& count) {
  if (!j.is_array()) return ctx.Fault(expected, j), false;
  count = j.size();
  return true;
}

// There is no bounds check: `i` must be below the count that ReadArray gave for the same array.
const Json& Element(const Json& array, size_t i) { return array[i]; }
void WriteNull(Json& out) { out = nullptr; }
void WriteInt(Json& out, int32_t v) { out = v; }
void WriteString(Json& out, const std::string& s) { out = s; }
void WriteObjectPath(Json& out, const GameObject* o) { out = o ? Json(DescribeObject(o)) : Json(nullptr); }
void StartArray(Json& out) { out = Json::array(); }
// The reference points into the array's own storage, so fill it before the next Append, which may
// move the elements.
Json& Append(Json& array) {
  array.push_back(nullptr);
  return array.back();
}

// Adapts functions that fill a Json to ones that return it. A fresh Json is null, which is what
// shows as the default when `defaultValue` writes nothing, as for types that cannot be default
// constructed.
void AddField(TypeInfo& info, FieldInfo f, std::function<void(Json&)> defaultValue,
              std::function<void(const void* self, Json&)> write) {
  f.defaultValue = [d = std::move(defaultValue)] {
    Json out;
    d(out);
    return out;
  };
  f.write = [w = std::move(write)](const void* self) {
    Json out;
    w(self, out);
    return out;
  };
  info.fields.push_back(std::move(f));
}

void AddState(TypeInfo& info, const std::string& name, std::function<void(const void* self, Json&)> read) {
  StateInfo st;
  st.name = name;
  st.read = [r = std::move(read)](const void* self) {
    Json out;
    r(self, out);
    return out;
  };
  info.states.push_back(std::move(st));
}

void SetResult(OpInfo& op, std::function<void(void* self, const ArgValue&, Json&)> show) {
  op.callForResult = [s = std::move(show)](void* self, const ArgValue& arg) {
    Json out;
    s(self, arg, out);
    return out;
  };
}

}  // namespace detail

// ---- codecs defined out of line ----

namespace detail {

// `out` needs room for `max` floats. Elements beyond the authored length are not touched, and
// reading stops at the first bad one with earlier ones already stored, which is why callers pass
// temporaries.
bool ReadFloats(float* out, size_t min, size_t max, const Json& j, ReadContext& ctx,
                const char* expected) {
  if (!j.is_array() || j.size() < min || j.size() > max) return ctx.Fault(expected, j), false;
  for (size_t i = 0; i < j.size(); ++i) {
    // The index joins the path so that a fault names the element; the Pop comes before the early
    // return to keep the path balanced.
    ctx.Push(std::to_string(i));
    bool ok = Codec<float>::Read(out[i], j[i], ctx);
    ctx.Pop();
    if (!ok) return false;
  }
  return true;
}

// Fields missing from the JSON keep their present values. The answer is false for a non-object or
// an unknown key; the outcome of a field's own read is not part of it.
bool ReadRecord(const TypeInfo& type, void* self, const Json& j, ReadContext& ctx) {
  if (!j.is_object()) return ctx.Fault("an object with the fields of " + type.name, j), false;
  bool ok = true;
  for (auto it = j.begin(); it != j.end(); ++it) {
    ctx.Push(it.key());
    const TypeInfo* owner = nullptr;
    if (const FieldInfo* f = type.FindField(it.key(), &owner)) {
      // A field may come from a base type, and its reader casts the pointer to that type, so
      // `self` is first moved to the owner's part of the object.
      f->read(type.Upcast(self, *owner), it.value(), ctx);
    } else {
      ctx.Fault("a field of " + type.name, Json(it.key()));
      ok = false;
    }
    ctx.Pop();
  }
  return ok;
}

void WriteRecord(const TypeInfo& type, const void* self, Json& out) {
  out = Json::object();
  for (auto& [owner, f] : type.AllFields()) out[f->name] = f->write(type.Upcast(self, *owner));
}

// Redoes the registered fields one by one, base ones included. CodecParts::Copy has already
// assigned the whole record, which covers unregistered members; this pass lets references go
// through the clone context.
void CopyRecord(const TypeInfo& type, const void* src, void* dst, CloneContext& ctx) {
  for (auto& [owner, f] : type.AllFields()) f->copy(type.Upcast(src, *owner), type.Upcast(dst, *owner), ctx);
}

namespace {
// Reads the constant as the kind the operation takes, not the kind the JSON suggests: 2 for a
// Float operation is stored as 2.0f. The stored type must match exactly, since ArgOf::From falls
// back to a default value on any other.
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

// Checks the keys, finds the component type, picks the operation, then resolves the target and
// reads the constant. `out` may be partly filled when the answer is false, so the caller must
// discard it then.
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
  // A missing key and a non-string one are reported alike, with "nothing" shown for the missing
  // one. The pointer returned points into `j`.
  auto need = [&](const char* key) -> const Json* {
    if (!j.contains(key) || !j[key].is_string()) {
      ctx.Push(key);
      ctx.Fault("a string", j.contains(key) ? j[key] : Json("nothing"));
      ctx.Pop();
      return nullptr;
    }
    return &j[key];
  };
  // All three are looked up before any is tested, so one load reports each that is absent.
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
    // The integer test has to precede is_number, which is true for integers too. Null, arrays and
    // objects give None.
    ArgKind guess = a.is_boolean()          ? ArgKind::Bool
                    : a.is_number_integer() ? ArgKind::Int
                    : a.is_number()         ? ArgKind::Float
                    : a.is_string()         ? ArgKind::String
                                            : ArgKind::None;
    info = t->FindOp(opName, guess, &owner);
    // A whole number may be meant for a float operation, and a string may be an object's path, so
    // these two kinds get a second try.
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
  // Falls back to the name alone, so that an operation which exists but does not fit the argument
  // gets a fault about its argument below, not one about an unknown name.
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
  // Reading goes on without a target, so faults in the argument are still reported in the same
  // pass.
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
          // Runs later, after `out` and `j` may be gone, hence the copied constant and JSON value.
          // The target is held as a Ref and tested again because the component may no longer
          // exist.
          Component* tc = target.Get();
          if (!tc) return;
          // The check was registered on the type that owns the operation, perhaps a base of the
          // target's, so the component is converted to that type's address first. An empty answer
          // accepts the constant.
          std::string expected = info->checkArg(owner->fromComponent(tc), constant);
          if (!expected.empty()) later.Fault(expected, found);
        });
    }
    ctx.Pop();
  } else if (info->arg != ArgKind::None && info->arg != carried) {
    // Reached when neither a constant nor the event can supply the argument, such as a Float
    // operation bound to an event that carries none.
    ctx.Push("arg");
    ctx.Fault(std::string("a constant argument (") + ArgKindName(info->arg) + ") for " + t->name +
                  "." + info->name,
              Json("nothing"));
    ctx.Pop();
    ok = false;
  }
  return ok;
}

// Without a live target, "target" and "type" become empty strings rather than null, keeping the
// keys that ReadListener demands as strings.
void WriteListener(const AuthoredListener& l, Json& j) {
  j = Json::object();
  Component* c = l.target.Get();
  j["target"] = c ? DescribeObject(&c->gameObject()) : "";
  j["type"] = c ? c->TypeName() : "";
  j["op"] = l.op ? l.op->name : "";
  // An empty constant writes no "arg" key, which on reading means no argument or the one the event
  // carries. An object constant is written as its path.
  std::visit(
      [&](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, Ref<GameObject>>) j["arg"] = DescribeObject(v.Get());
        else if constexpr (!std::is_same_v<V, std::monostate>) j["arg"] = v;
      },
      l.constant);
}

}  // namespace detail

}  // namespace sf
