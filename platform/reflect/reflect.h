/*
 * Lets type-erased code read, write, copy and call members of classes it does not know. A macro
 * runs RegisterType during static initialisation, which stores a TypeInfo and passes a TypeBuilder
 * to the macro's body; the builder fills it with closures that cast a void* back to the class and
 * go through the member's Codec. In a Codec, Read reports to the context and answers whether it
 * succeeded, Write gives JSON, and Copy may remap references through the CloneContext. A closure's
 * void* must be the address of the class that registered it, not of a derived one.
 */
#pragma once
// Registration of types next to their classes, and the codecs that read, write and copy
// authored field values. Use in a .cpp, inside the class's namespace:
//
//   SF_COMPONENT(Paper, Component) {
//     t.Field("totalStep", &Paper::totalStep);
//     t.Op("NextStep", &Paper::NextStep);
//   }
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/reflect/asset.h"
#include "platform/reflect/codec_fwd.h"
#include "platform/core/events.h"
#include "platform/core/object.h"
#include "platform/core/registry.h"

namespace sf {

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};

// ---- scalars ----

template <>
struct Codec<float> {
  static std::string Name() { return "float"; }
  static bool Read(float& v, const Json& j, ReadContext& ctx) {
    if (!j.is_number()) return ctx.Fault("a number", j), false;
    double d = j.get<double>();
    // Checked while still a double, because converting a value outside float's range is undefined.
    // 1e39 faults here, as the largest float is about 3.4e38.
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
      return ctx.Fault("a number within the float range", j), false;
    v = static_cast<float>(d);
    return true;
  }
  static Json Write(const float& v) { return v; }
  static void Copy(const float& s, float& d, CloneContext&) { d = s; }
};

template <>
struct Codec<int32_t> {
  static std::string Name() { return "int"; }
  static bool Read(int32_t& v, const Json& j, ReadContext& ctx) {
    if (j.is_number_integer()) {
      // A plain cast would wrap a huge unsigned value: 18446744073709551615 would become -1 and
      // pass the range check. Capping at 2^40 keeps it positive and still far outside 32 bits, so
      // it is refused. A number written as 3.0 is not an integer to the JSON library and faults as
      // well.
      auto wide = j.is_number_unsigned() ? static_cast<long long>(std::min<unsigned long long>(
                                               j.get<unsigned long long>(), 1ull << 40))
                                         : j.get<long long>();
      if (wide >= std::numeric_limits<int32_t>::min() && wide <= std::numeric_limits<int32_t>::max()) {
        v = static_cast<int32_t>(wide);
        return true;
      }
      return ctx.Fault("an integer within the 32-bit range", j), false;
    }
    return ctx.Fault("an integer", j), false;
  }
  static Json Write(const int32_t& v) { return v; }
  static void Copy(const int32_t& s, int32_t& d, CloneContext&) { d = s; }
};

template <>
struct Codec<bool> {
  static std::string Name() { return "bool"; }
  static bool Read(bool& v, const Json& j, ReadContext& ctx) {
    // Numbers are not taken as truth values: 0 and 1 fault.
    if (!j.is_boolean()) return ctx.Fault("true or false", j), false;
    v = j.get<bool>();
    return true;
  }
  static Json Write(const bool& v) { return v; }
  static void Copy(const bool& s, bool& d, CloneContext&) { d = s; }
};

template <>
struct Codec<std::string> {
  static std::string Name() { return "string"; }
  static bool Read(std::string& v, const Json& j, ReadContext& ctx) {
    if (!j.is_string()) return ctx.Fault("a string", j), false;
    v = j.get<std::string>();
    return true;
  }
  static Json Write(const std::string& v) { return v; }
  static void Copy(const std::string& s, std::string& d, CloneContext&) { d = s; }
};

namespace detail {
bool ReadFloats(float* out, size_t n, const Json& j, ReadContext& ctx, const char* expected);
bool ReadFloats(float* out, size_t min, size_t max, const Json& j, ReadContext& ctx, const char* expected);
}  // namespace detail

template <>
struct Codec<Vec2> {
  static std::string Name() { return "Vec2"; }
  static bool Read(Vec2& v, const Json& j, ReadContext& ctx) {
    // Read into a local array first, so a bad second number leaves `v` as it was.
    float f[2];
    if (!detail::ReadFloats(f, 2, j, ctx, "an array of 2 numbers [x, y]")) return false;
    v = {f[0], f[1]};
    return true;
  }
  static Json Write(const Vec2& v) { return Json::array({v.x, v.y}); }
  static void Copy(const Vec2& s, Vec2& d, CloneContext&) { d = s; }
};

template <>
struct Codec<Vec3> {
  static std::string Name() { return "Vec3"; }
  static bool Read(Vec3& v, const Json& j, ReadContext& ctx) {
    float f[3];
    if (!detail::ReadFloats(f, 3, j, ctx, "an array of 3 numbers [x, y, z]")) return false;
    v = {f[0], f[1], f[2]};
    return true;
  }
  static Json Write(const Vec3& v) { return Json::array({v.x, v.y, v.z}); }
  static void Copy(const Vec3& s, Vec3& d, CloneContext&) { d = s; }
};

// Rotations are authored as Euler angles in degrees.
template <>
struct Codec<Quat> {
  static std::string Name() { return "Euler"; }
  static bool Read(Quat& v, const Json& j, ReadContext& ctx) {
    float f[3];
    if (!detail::ReadFloats(f, 3, j, ctx, "an array of 3 angles in degrees [x, y, z]")) return false;
    v = Quat::Euler({f[0], f[1], f[2]});
    return true;
  }
  // The angles are worked out from the quaternion, so they need not be the authored ones: several
  // sets of angles describe the same rotation.
  static Json Write(const Quat& v) {
    Vec3 e = v.EulerAngles();
    return Json::array({e.x, e.y, e.z});
  }
  static void Copy(const Quat& s, Quat& d, CloneContext&) { d = s; }
};

// Colours: [r, g, b] or [r, g, b, a] with channels from 0 to 1, or "#RRGGBB" / "#RRGGBBAA".
template <>
struct Codec<Color> {
  static std::string Name() { return "Color"; }
  static bool Read(Color& v, const Json& j, ReadContext& ctx);
  // Gives the four-number form even for a colour authored as "#RRGGBB".
  static Json Write(const Color& v) { return Json::array({v.r, v.g, v.b, v.a}); }
  static void Copy(const Color& s, Color& d, CloneContext&) { d = s; }
};

// ---- enums ----

template <class E>
struct Codec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static std::string Name() { return EnumNames<E>::Name(); }
  static bool Read(E& v, const Json& j, ReadContext& ctx) {
    // Names must match exactly, case included. A number, or a name not in the table, falls through
    // to the fault that lists the accepted names.
    if (j.is_string())
      for (auto& [n, e] : EnumNames<E>::Values())
        if (n == j.get<std::string>()) {
          v = e;
          return true;
        }
    std::string names;
    for (auto& [n, e] : EnumNames<E>::Values()) names += (names.empty() ? "" : ", ") + n;
    ctx.Fault("one of " + names, j);
    return false;
  }
  static Json Write(const E& v) {
    for (auto& [n, e] : EnumNames<E>::Values())
      if (e == v) return n;
    // Reached only by a value with no name in the table, which is written as its number; Read
    // accepts names alone.
    return static_cast<int>(v);
  }
  static void Copy(const E& s, E& d, CloneContext&) { d = s; }
};

// ---- references ----

template <>
struct Codec<Ref<GameObject>> {
  static std::string Name() { return "ref<GameObject>"; }
  static bool Read(Ref<GameObject>& v, const Json& j, ReadContext& ctx) {
    // Null is a valid, deliberately empty reference and counts as success. A path that resolves to
    // nothing also leaves `v` empty but answers false, and this codec adds no fault of its own for
    // it.
    if (j.is_null()) return v.Reset(), true;
    if (!j.is_string()) return ctx.Fault("an object path or null", j), false;
    GameObject* o = ctx.ResolveObject(j.get<std::string>());
    v = o;
    return o != nullptr;
  }
  static Json Write(const Ref<GameObject>& v) {
    return v ? Json(DescribeObject(v.Get())) : Json(nullptr);
  }
  static void Copy(const Ref<GameObject>& s, Ref<GameObject>& d, CloneContext& ctx) {
    // A plain assignment would leave the copy pointing at whatever the source points at; Map picks
    // the object the copy should refer to.
    d = ctx.Map(s.Get());
  }
};

const TypeInfo& RequireType(const std::type_info& t);

// A component on an authored object: the first component of the field's type on it.
template <class T>
struct Codec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
  static std::string Name() { return "ref<" + RequireType(typeid(T)).name + ">"; }
  static bool Read(Ref<T>& v, const Json& j, ReadContext& ctx) {
    if (j.is_null()) return v.Reset(), true;
    if (!j.is_string()) return ctx.Fault("an object path or null", j), false;
    // T must itself be registered, since its TypeInfo tells the context which component to look
    // for on the object; otherwise RequireType throws.
    Component* c = ctx.ResolveComponent(j.get<std::string>(), RequireType(typeid(T)));
    v = dynamic_cast<T*>(c);
    return v.Live();
  }
  static Json Write(const Ref<T>& v) {
    return v ? Json(DescribeObject(&v->gameObject())) : Json(nullptr);
  }
  static void Copy(const Ref<T>& s, Ref<T>& d, CloneContext& ctx) {
    // The cast to Component* selects Map's component form. The dynamic_cast then brings back the
    // field's type and gives an empty reference if the mapped component is null or not a T.
    d = dynamic_cast<T*>(ctx.Map(static_cast<Component*>(s.Get())));
  }
};

// An authored asset, by content-relative file path.
template <class T>
struct Codec<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<Asset, T>>> {
  static std::string Name() { return "asset<" + RequireType(typeid(T)).name + ">"; }
  static bool Read(std::shared_ptr<T>& v, const Json& j, ReadContext& ctx) {
    if (j.is_null()) return v.reset(), true;
    if (!j.is_string()) return ctx.Fault("an asset file path or null", j), false;
    // The cast shares ownership with the resolved pointer. An asset of another type becomes null,
    // so the field ends empty and the read answers false.
    v = std::dynamic_pointer_cast<T>(ctx.ResolveAsset(j.get<std::string>(), RequireType(typeid(T))));
    return v != nullptr;
  }
  static Json Write(const std::shared_ptr<T>& v) { return v ? Json(v->path) : Json(nullptr); }
  // Shares the asset instead of cloning it, so a change made through one holder shows in the
  // other.
  static void Copy(const std::shared_ptr<T>& s, std::shared_ptr<T>& d, CloneContext&) { d = s; }
};

// ---- lists ----

template <class T>
struct Codec<std::vector<T>> {
  static std::string Name() { return "list<" + Codec<T>::Name() + ">"; }
  static bool Read(std::vector<T>& v, const Json& j, ReadContext& ctx) {
    if (!j.is_array()) return ctx.Fault("an array", j), false;
    // Built aside and moved in at the end, even when some elements failed: those keep what their
    // codec left in a default T, and the others keep their authored indexes. Only a value that is
    // not an array leaves `v` untouched.
    std::vector<T> out(j.size());
    bool ok = true;
    for (size_t i = 0; i < j.size(); ++i) {
      ctx.Push(std::to_string(i));
      // Read stands left of the && so that it still runs after an earlier failure, and one load
      // reports each bad element.
      ok = Codec<T>::Read(out[i], j[i], ctx) && ok;
      ctx.Pop();
    }
    v = std::move(out);
    return ok;
  }
  static Json Write(const std::vector<T>& v) {
    Json a = Json::array();
    for (const T& e : v) a.push_back(Codec<T>::Write(e));
    return a;
  }
  static void Copy(const std::vector<T>& s, std::vector<T>& d, CloneContext& ctx) {
    // The list takes the source's length, then each element goes through its own codec. Assigning
    // the whole vector would skip the remapping of references inside the elements.
    d.resize(s.size());
    for (size_t i = 0; i < s.size(); ++i) Codec<T>::Copy(s[i], d[i], ctx);
  }
};

// ---- event lists ----

namespace detail {
// Reads one authored entry {"target": path, "type": Component, "op": name, "arg": constant}.
// `carried` is the kind of the list's own argument (None for lists without one).
bool ReadListener(AuthoredListener& out, const Json& j, ArgKind carried, ReadContext& ctx);
Json WriteListener(const AuthoredListener& l);
// Gives void unless the pack holds exactly one type, so CarriedKind can name the result without a
// special case.
template <class... A>
struct FirstOf {
  using type = void;
};
// Decaying drops const and references, so a list declared with `const std::string&` is matched as
// std::string.
template <class A>
struct FirstOf<A> {
  using type = std::decay_t<A>;
};
template <class... A>
constexpr ArgKind CarriedKind() {
  if constexpr (sizeof...(A) == 0) {
    return ArgKind::None;
  } else {
    using T = typename FirstOf<A...>::type;
    // Types are compared exactly, with no conversions: whatever is not one of these four counts as
    // an object.
    if constexpr (std::is_same_v<T, float>) return ArgKind::Float;
    else if constexpr (std::is_same_v<T, int32_t>) return ArgKind::Int;
    else if constexpr (std::is_same_v<T, bool>) return ArgKind::Bool;
    else if constexpr (std::is_same_v<T, std::string>) return ArgKind::String;
    else return ArgKind::Object;
  }
}
}  // namespace detail

template <class... A>
struct Codec<EventList<A...>> {
  static std::string Name() {
    ArgKind k = detail::CarriedKind<A...>();
    return k == ArgKind::None ? "event" : std::string("event<") + ArgKindName(k) + ">";
  }
  static bool Read(EventList<A...>& v, const Json& j, ReadContext& ctx) {
    if (!j.is_array()) return ctx.Fault("an array of listeners", j), false;
    bool ok = true;
    // Cleared only once the value is known to be an array, so other input leaves the old entries
    // in place. Reading again replaces the authored entries instead of adding to them.
    v.authored().clear();
    for (size_t i = 0; i < j.size(); ++i) {
      ctx.Push(std::to_string(i));
      AuthoredListener l;
      // A listener with a fault is left out while its valid neighbours are kept, so the list can
      // be shorter than the JSON array.
      if (detail::ReadListener(l, j[i], detail::CarriedKind<A...>(), ctx)) v.AddAuthored(l);
      else ok = false;
      ctx.Pop();
    }
    return ok;
  }
  static Json Write(const EventList<A...>& v) {
    Json a = Json::array();
    for (auto& l : v.authored()) a.push_back(detail::WriteListener(l));
    return a;
  }
  // A copy gets the authored entries, pointed at the copies; run-time entries are not copied.
  static void Copy(const EventList<A...>& s, EventList<A...>& d, CloneContext& ctx) {
    d.RemoveAllListeners();
    d.authored().clear();
    // Each entry is taken by value, so retargeting it does not touch the source's list.
    for (AuthoredListener l : s.authored()) {
      l.target = ctx.Map(l.target.Get());
      d.AddAuthored(l);
    }
  }
};

// ---- value records (registered with SF_RECORD), authored as JSON objects ----

namespace detail {
bool ReadRecord(const TypeInfo& type, void* self, const Json& j, ReadContext& ctx);
Json WriteRecord(const TypeInfo& type, const void* self);
void CopyRecord(const TypeInfo& type, const void* src, void* dst, CloneContext& ctx);
}  // namespace detail

template <class T, class>
struct Codec {
  // This is the fallback for types without a codec of their own. A double or a raw pointer stops
  // the build here; a class passes, but must be registered as well or RequireType throws at run
  // time.
  static_assert(std::is_class_v<T>, "no codec for this field type");
  static std::string Name() { return RequireType(typeid(T)).name; }
  static bool Read(T& v, const Json& j, ReadContext& ctx) {
    return detail::ReadRecord(RequireType(typeid(T)), &v, j, ctx);
  }
  static Json Write(const T& v) { return detail::WriteRecord(RequireType(typeid(T)), &v); }
  static void Copy(const T& s, T& d, CloneContext& ctx) {
    // The assignment carries over members that were never registered, then CopyRecord redoes the
    // registered ones with their references remapped. In the other order the assignment would put
    // the source's references back.
    d = s;
    detail::CopyRecord(RequireType(typeid(T)), &s, &d, ctx);
  }
};

// ---- operations' arguments ----

template <class A>
struct ArgOf {
  using T = std::decay_t<A>;
  static constexpr ArgKind kind = std::is_same_v<T, float>         ? ArgKind::Float
                                  : std::is_same_v<T, int32_t>     ? ArgKind::Int
                                  : std::is_same_v<T, bool>        ? ArgKind::Bool
                                  : std::is_same_v<T, std::string> ? ArgKind::String
                                                                   : ArgKind::Object;
  // Looks for the exact stored type and converts nothing. A float operation handed an int32_t 3
  // gets 0, not 3, which is why constants are stored by the operation's kind. A mismatch gives
  // null, an empty reference or a zero value, never an exception.
  static T From(const ArgValue& v) {
    if constexpr (std::is_same_v<T, GameObject*>) {
      auto* r = std::get_if<Ref<GameObject>>(&v);
      return r ? r->Get() : nullptr;
    } else if constexpr (std::is_same_v<T, Ref<GameObject>>) {
      auto* r = std::get_if<Ref<GameObject>>(&v);
      return r ? *r : Ref<GameObject>();
    } else {
      static_assert(kind != ArgKind::Object, "operation argument must be float, int, bool, string or an object");
      auto* p = std::get_if<T>(&v);
      return p ? *p : T{};
    }
  }
};

// ---- operations' results ----

namespace detail {
// How `call` shows what an operation answers: values as a field would be written, objects
// and components as the object's path (null for none). Other results are not shown.
template <class R>
constexpr bool ShowsResult() {
  using D = std::remove_cv_t<std::remove_reference_t<R>>;
  // Void is ruled out first. Pointers qualify only for objects and components, and a component
  // only by reference, not by value. For a false answer Op leaves `callForResult` empty.
  if constexpr (std::is_void_v<R>) return false;
  else if constexpr (std::is_pointer_v<D>)
    return std::is_base_of_v<GameObject, std::remove_cv_t<std::remove_pointer_t<D>>> ||
           std::is_base_of_v<Component, std::remove_cv_t<std::remove_pointer_t<D>>>;
  else if constexpr (std::is_reference_v<R> && std::is_base_of_v<Component, D>) return true;
  else return std::is_same_v<D, bool> || std::is_same_v<D, int32_t> || std::is_same_v<D, float> ||
              std::is_same_v<D, std::string> || std::is_same_v<D, Vec3>;
}
// Op names R explicitly, so a returned reference stays a reference and a component is not copied
// on its way here.
template <class R>
Json ShowResult(R&& r) {
  using D = std::remove_cv_t<std::remove_reference_t<R>>;
  if constexpr (std::is_pointer_v<D>) {
    if (!r) return Json(nullptr);
    if constexpr (std::is_base_of_v<GameObject, std::remove_cv_t<std::remove_pointer_t<D>>>)
      return Json(DescribeObject(r));
    else
      return Json(DescribeObject(&r->gameObject()));
  } else if constexpr (std::is_base_of_v<Component, D>) {
    return Json(DescribeObject(&r.gameObject()));
  } else {
    return Codec<D>::Write(r);
  }
}
}  // namespace detail

// ---- the builder ----

template <class T>
class TypeBuilder {
  // An authored event list of a component learns where it lives, so that a runaway chain of
  // bindings can be reported by object and field.
  template <class F>
  static void PlaceList(T* self, F& value, const std::string& name) {
    // The requires clause asks whether the field's type has a fitting SetPlace, so fields of other
    // types, and those of records or assets, compile to nothing. Field can therefore call this for
    // each field without a test.
    if constexpr (std::is_base_of_v<Component, T> &&
                  requires { value.SetPlace(static_cast<Component*>(self), name); }) {
      value.SetPlace(static_cast<Component*>(self), name);
    } else {
      (void)self, (void)value, (void)name;
    }
  }

 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <class F>
  TypeBuilder& Field(const std::string& name, F T::*member) {
    // The closures outlive this call, so they capture the member pointer and the name by value.
    FieldInfo f;
    f.name = name;
    // Asked for on demand, because a codec's name may look up another type whose registration has
    // not run yet.
    f.typeName = [] { return Codec<F>::Name(); };
    f.defaultValue = [member] {
      // The default is read from a freshly made T, so a component's default constructor has to
      // work before the component belongs to an object.
      if constexpr (std::is_default_constructible_v<T>) {
        T fresh{};
        return Codec<F>::Write(fresh.*member);
      } else {
        (void)member;  // abstract types have no default to show; clang flags the capture
        return Json(nullptr);
      }
    };
    f.read = [member, name](void* self, const Json& j, ReadContext& ctx) {
      // The codec's answer is dropped here; what went wrong is known only from the faults in
      // `ctx`.
      Codec<F>::Read(static_cast<T*>(self)->*member, j, ctx);
      PlaceList(static_cast<T*>(self), static_cast<T*>(self)->*member, name);
    };
    f.write = [member](const void* self) {
      return Codec<F>::Write(static_cast<const T*>(self)->*member);
    };
    f.copy = [member, name](const void* src, void* dst, CloneContext& ctx) {
      Codec<F>::Copy(static_cast<const T*>(src)->*member, static_cast<T*>(dst)->*member, ctx);
      // The copy is given its own place, so its list is reported under the new component and not
      // the source's.
      PlaceList(static_cast<T*>(dst), static_cast<T*>(dst)->*member, name);
    };
    info_.fields.push_back(std::move(f));
    return *this;
  }

  // A check across fields, run after loading (for components: once every object and field
  // of the scene is read, by the loader and `sprayfair check`): `fn(const T&, ReadContext&)`
  // reports faults with ctx.Push / ctx.Fault / ctx.Pop at the pointer of the bad value
  // (below "fields").
  template <class F>
  TypeBuilder& Check(F fn) {
    // A type holds one check, so a second call replaces the first.
    info_.check = [fn](const void* self, ReadContext& ctx) { fn(*static_cast<const T*>(self), ctx); };
    return *this;
  }

  // A check of an authored constant passed to the operation `name` (the overloads taking an
  // argument): `fn(const T&, const ArgValue&)` answers what is expected, or "" to accept.
  template <class F>
  TypeBuilder& ArgCheck(const std::string& name, F fn) {
    // Only operations already added are visited, so ArgCheck must come after the Op calls for that
    // name. Unlike Field, a name that matches nothing changes nothing and raises no error.
    for (OpInfo& op : info_.ops)
      if (op.name == name && op.arg != ArgKind::None)
        op.checkArg = [fn](const void* self, const ArgValue& v) -> std::string {
          return fn(*static_cast<const T*>(self), v);
        };
    return *this;
  }

  // A run-time value for state dumps, read through a const getter; never authored.
  template <class R>
  TypeBuilder& State(const std::string& name, R (T::*getter)() const) {
    StateInfo st;
    st.name = name;
    st.read = [getter](const void* self) {
      // The getter runs each time a dump is made. Decaying R lets one that returns `const
      // std::string&` use the plain string codec.
      return Codec<std::decay_t<R>>::Write((static_cast<const T*>(self)->*getter)());
    };
    info_.states.push_back(std::move(st));
    return *this;
  }
  // The same through any callable taking `const T&`.
  template <class F>
  TypeBuilder& StateOf(const std::string& name, F read) {
    StateInfo st;
    st.name = name;
    st.read = [read](const void* self) -> Json {
      using R = std::decay_t<decltype(read(*static_cast<const T*>(self)))>;
      // Ready-made JSON goes out as it is; sent through a codec it would be taken for a record and
      // looked up as a registered type.
      if constexpr (std::is_same_v<R, Json>) return read(*static_cast<const T*>(self));  // built by hand
      else return Codec<R>::Write(read(*static_cast<const T*>(self)));
    };
    info_.states.push_back(std::move(st));
    return *this;
  }

  template <class R, class... A>
  TypeBuilder& Op(const std::string& name, R (T::*fn)(A...)) {
    // Only non-const member functions fit the parameter. Overloads are added by separate calls
    // under one name and told apart by their argument kind, so two that both take an object would
    // look alike to a listener.
    static_assert(sizeof...(A) <= 1, "bindable operations take no argument or one");
    OpInfo op;
    op.name = name;
    if constexpr (sizeof...(A) == 0) {
      op.arg = ArgKind::None;
      // Drops whatever the method returns. Results are available only through `callForResult`,
      // which stays empty for types that cannot be shown, so a caller must test it first.
      op.call = [fn](void* self, const ArgValue&) { (static_cast<T*>(self)->*fn)(); };
      if constexpr (detail::ShowsResult<R>())
        op.callForResult = [fn](void* self, const ArgValue&) {
          return detail::ShowResult<R>((static_cast<T*>(self)->*fn)());
        };
    } else {
      op.arg = ArgOf<A...>::kind;
      op.call = [fn](void* self, const ArgValue& v) { (static_cast<T*>(self)->*fn)(ArgOf<A...>::From(v)); };
      if constexpr (detail::ShowsResult<R>())
        op.callForResult = [fn](void* self, const ArgValue& v) {
          return detail::ShowResult<R>((static_cast<T*>(self)->*fn)(ArgOf<A...>::From(v)));
        };
    }
    info_.ops.push_back(std::move(op));
    return *this;
  }

 private:
  TypeInfo& info_;
};

template <class T, class Base>
bool RegisterType(const char* name, TypeKind kind, bool abstract, void (*fill)(TypeBuilder<T>&)) {
  TypeInfo info;
  info.name = name;
  info.kind = kind;
  info.type = typeid(T);
  // A record without a base passes void, which typeid accepts; such a type gets no `toBase`.
  info.baseType = typeid(Base);
  info.abstract = abstract;
  // The two casts matter under multiple inheritance, where the base part can sit at another
  // address than the object. If T does not derive from Base, `toBase` stays empty and the build
  // still passes.
  if constexpr (!std::is_void_v<Base> && std::is_base_of_v<Base, T>)
    info.toBase = [](void* p) -> void* { return static_cast<Base*>(static_cast<T*>(p)); };
  if constexpr (std::is_base_of_v<Component, T>) {
    // An unchecked downcast: the caller must already know that the component is a T. The result is
    // T's own address, as the field and operation closures expect.
    info.fromComponent = [](Component* c) -> void* { return static_cast<T*>(c); };
    // `createComponent` is left empty for types that cannot be built or are flagged abstract. The
    // flag is an ordinary argument, hence the plain `if` inside the compile-time one.
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
      if (!abstract) info.createComponent = [] { return std::unique_ptr<Component>(new T()); };
  }
  if constexpr (std::is_base_of_v<Asset, T>) {
    info.fromAsset = [](Asset* a) -> void* { return static_cast<T*>(a); };
    // The same conditions as for components, but the result is a shared_ptr, matching the shared
    // ownership of asset fields.
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
      if (!abstract) info.createAsset = [] { return std::shared_ptr<Asset>(std::make_shared<T>()); };
  }
  // The builder must work on the stored entry: `info` has been moved from, and whatever was added
  // to it now would be lost.
  TypeInfo& stored = Registry::Get().Add(std::move(info));
  TypeBuilder<T> builder(stored);
  fill(builder);
  // The value only gives the macro's static constant an initialiser, which is what makes the
  // registration run.
  return true;
}

}  // namespace sf

// The fill function is declared first so that its address can be passed, and the macro ends on its
// header so that the braces after it become the body. IDENT is pasted into names and must be a
// plain identifier. Internal linkage lets other source files reuse it, but a header would register
// the type once for each file including it.
#define SF_TYPE_AS_(IDENT, T, NAME, BASE, KIND, ABSTRACT)                                       \
  static void SfFill_##IDENT(::sf::TypeBuilder<T>& t);                                          \
  [[maybe_unused]] static const bool SfRegistered_##IDENT =                                     \
      ::sf::RegisterType<T, BASE>(NAME, KIND, ABSTRACT, &SfFill_##IDENT);                       \
  static void SfFill_##IDENT([[maybe_unused]] ::sf::TypeBuilder<T>& t)

// The registered name is T exactly as typed, so a qualified name would keep its namespace prefix.
// Within the class's namespace the short name is enough.
#define SF_COMPONENT(T, BASE) SF_TYPE_AS_(T, T, #T, BASE, ::sf::TypeKind::Component, false)
// The flag prevents creation even if the C++ class could be constructed. Its fields and operations
// are registered as usual.
#define SF_COMPONENT_ABSTRACT(T, BASE) SF_TYPE_AS_(T, T, #T, BASE, ::sf::TypeKind::Component, true)
// For templates and other names that are not plain identifiers.
#define SF_COMPONENT_AS(IDENT, T, NAME, BASE) \
  SF_TYPE_AS_(IDENT, T, NAME, BASE, ::sf::TypeKind::Component, false)
#define SF_RECORD(T) SF_TYPE_AS_(T, T, #T, void, ::sf::TypeKind::Record, false)
// A record kind with a registered base record; its base fields are read and written through
// the base's own address.
#define SF_RECORD_DERIVED(T, BASE) SF_TYPE_AS_(T, T, #T, BASE, ::sf::TypeKind::Record, false)
// Records get no creator either way, so here the flag is only stored in the TypeInfo.
#define SF_RECORD_ABSTRACT(T, BASE) SF_TYPE_AS_(T, T, #T, BASE, ::sf::TypeKind::Record, true)
#define SF_ASSET(T, BASE) SF_TYPE_AS_(T, T, #T, BASE, ::sf::TypeKind::Asset, false)
#define SF_ASSET_ABSTRACT(T, BASE) SF_TYPE_AS_(T, T, #T, BASE, ::sf::TypeKind::Asset, true)
// IDENT stands in for T in the generated names, and NAME is what gets registered. A T with a comma
// outside parentheses would be split into two macro arguments, so it needs an alias.
#define SF_ASSET_AS(IDENT, T, NAME, BASE) SF_TYPE_AS_(IDENT, T, NAME, BASE, ::sf::TypeKind::Asset, false)
