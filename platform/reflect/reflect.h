#pragma once
// Registration of types next to their classes: authored fields, operations, checks and
// run-time values. Use in a .cpp, inside the class's namespace:
//
//   SF_COMPONENT(Paper, Component) {
//     t.Field("totalStep", &Paper::totalStep);
//     t.Op("NextStep", &Paper::NextStep);
//   }
//
// The JSON library stays out of this header: a field's value is read and written through
// its type's ValueCodec, whose JSON work is done out of line (reflect.cpp, and the .cpp of a
// value type with an authored form of its own). Files that read or write JSON themselves
// include platform/reflect/codecs.h.
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/reflect/asset.h"
#include "platform/reflect/codec_fwd.h"
#include "platform/core/events.h"
#include "platform/core/object.h"
#include "platform/core/registry.h"

namespace sf {

// How one value type is named, read, written and copied. `Json` is only declared here; the
// functions behind the pointers see the whole library.
struct ValueCodec {
  std::string (*name)();
  bool (*read)(void* value, const Json& j, ReadContext& ctx);
  void (*write)(const void* value, Json& out);
  void (*copy)(const void* src, void* dst, CloneContext& ctx);
};

// The value types with codecs of their own, defined in reflect.cpp.
template <>
const ValueCodec& CodecFor<float>();
template <>
const ValueCodec& CodecFor<int32_t>();
template <>
const ValueCodec& CodecFor<bool>();
template <>
const ValueCodec& CodecFor<std::string>();
template <>
const ValueCodec& CodecFor<Vec2>();
template <>
const ValueCodec& CodecFor<Vec3>();
// Rotations are authored as Euler angles in degrees.
template <>
const ValueCodec& CodecFor<Quat>();
// Colours: [r, g, b] or [r, g, b, a] with channels from 0 to 1, or "#RRGGBB" / "#RRGGBBAA".
template <>
const ValueCodec& CodecFor<Color>();
template <>
const ValueCodec& CodecFor<Ref<GameObject>>();

const TypeInfo& RequireType(const std::type_info& t);

// The JSON work of the generic codecs below, out of line.
namespace detail {
bool ReadEnum(size_t& index, const Json& j, ReadContext& ctx, size_t count,
              const std::string& (*nameAt)(size_t));
enum class PathRead : uint8_t { Null, Bad, Found };
// A reference authored as an object path or null; faults are reported here.
PathRead ReadComponentPath(Component*& out, const Json& j, ReadContext& ctx, const std::type_info& type);
PathRead ReadAssetPath(std::shared_ptr<Asset>& out, const Json& j, ReadContext& ctx, const std::type_info& type);
// False (after a fault naming `expected`) unless `j` is an array; `count` is its length.
bool ReadArray(const Json& j, ReadContext& ctx, const char* expected, size_t& count);
const Json& Element(const Json& array, size_t i);
void WriteNull(Json& out);
void WriteInt(Json& out, int32_t v);
void WriteString(Json& out, const std::string& s);
void WriteObjectPath(Json& out, const GameObject* o);  // null for none
void StartArray(Json& out);
Json& Append(Json& array);  // a new null element at the end
// Reads one authored entry {"target": path, "type": Component, "op": name, "arg": constant}.
// `carried` is the kind of the list's own argument (None for lists without one).
bool ReadListener(AuthoredListener& out, const Json& j, ArgKind carried, ReadContext& ctx);
void WriteListener(const AuthoredListener& l, Json& out);
bool ReadRecord(const TypeInfo& type, void* self, const Json& j, ReadContext& ctx);
void WriteRecord(const TypeInfo& type, const void* self, Json& out);
void CopyRecord(const TypeInfo& type, const void* src, void* dst, CloneContext& ctx);
// What TypeBuilder hands the registry; the JSON-answering functions are wrapped out of line.
void AddField(TypeInfo& info, FieldInfo f, std::function<void(Json&)> defaultValue,
              std::function<void(const void* self, Json&)> write);
void AddState(TypeInfo& info, const std::string& name, std::function<void(const void* self, Json&)> read);
void SetResult(OpInfo& op, std::function<void(void* self, const ArgValue&, Json&)> show);
}  // namespace detail

// ---- the generic codecs, by kind of value ----

// Value records (registered with SF_RECORD), authored as JSON objects.
template <class T, class = void>
struct CodecParts {
  static_assert(std::is_class_v<T>, "no codec for this field type");
  static std::string Name() { return RequireType(typeid(T)).name; }
  static bool Read(void* v, const Json& j, ReadContext& ctx) {
    return detail::ReadRecord(RequireType(typeid(T)), v, j, ctx);
  }
  static void Write(const void* v, Json& out) { detail::WriteRecord(RequireType(typeid(T)), v, out); }
  static void Copy(const void* s, void* d, CloneContext& ctx) {
    *static_cast<T*>(d) = *static_cast<const T*>(s);
    detail::CopyRecord(RequireType(typeid(T)), s, d, ctx);
  }
};

template <class E>
struct CodecParts<E, std::enable_if_t<std::is_enum_v<E>>> {
  static std::string Name() { return EnumNames<E>::Name(); }
  static const std::string& NameAt(size_t i) { return EnumNames<E>::Values()[i].first; }
  static bool Read(void* v, const Json& j, ReadContext& ctx) {
    size_t i = 0;
    if (!detail::ReadEnum(i, j, ctx, EnumNames<E>::Values().size(), &NameAt)) return false;
    *static_cast<E*>(v) = EnumNames<E>::Values()[i].second;
    return true;
  }
  static void Write(const void* v, Json& out) {
    for (auto& [n, e] : EnumNames<E>::Values())
      if (e == *static_cast<const E*>(v)) return detail::WriteString(out, n);
    detail::WriteInt(out, static_cast<int>(*static_cast<const E*>(v)));
  }
  static void Copy(const void* s, void* d, CloneContext&) { *static_cast<E*>(d) = *static_cast<const E*>(s); }
};

// A component on an authored object: the first component of the field's type on it.
template <class T>
struct CodecParts<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
  static std::string Name() { return "ref<" + RequireType(typeid(T)).name + ">"; }
  static bool Read(void* p, const Json& j, ReadContext& ctx) {
    auto& v = *static_cast<Ref<T>*>(p);
    Component* c = nullptr;
    switch (detail::ReadComponentPath(c, j, ctx, typeid(T))) {
      case detail::PathRead::Null: return v.Reset(), true;
      case detail::PathRead::Bad: return false;
      case detail::PathRead::Found: break;
    }
    v = dynamic_cast<T*>(c);
    return v.Live();
  }
  static void Write(const void* p, Json& out) {
    auto& v = *static_cast<const Ref<T>*>(p);
    detail::WriteObjectPath(out, v ? &v->gameObject() : nullptr);
  }
  static void Copy(const void* s, void* d, CloneContext& ctx) {
    *static_cast<Ref<T>*>(d) =
        dynamic_cast<T*>(ctx.Map(static_cast<Component*>(static_cast<const Ref<T>*>(s)->Get())));
  }
};

// An authored asset, by content-relative file path.
template <class T>
struct CodecParts<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<Asset, T>>> {
  static std::string Name() { return "asset<" + RequireType(typeid(T)).name + ">"; }
  static bool Read(void* p, const Json& j, ReadContext& ctx) {
    auto& v = *static_cast<std::shared_ptr<T>*>(p);
    std::shared_ptr<Asset> a;
    switch (detail::ReadAssetPath(a, j, ctx, typeid(T))) {
      case detail::PathRead::Null: return v.reset(), true;
      case detail::PathRead::Bad: return false;
      case detail::PathRead::Found: break;
    }
    v = std::dynamic_pointer_cast<T>(a);
    return v != nullptr;
  }
  static void Write(const void* p, Json& out) {
    auto& v = *static_cast<const std::shared_ptr<T>*>(p);
    if (v) detail::WriteString(out, v->path);
    else detail::WriteNull(out);
  }
  static void Copy(const void* s, void* d, CloneContext&) {
    *static_cast<std::shared_ptr<T>*>(d) = *static_cast<const std::shared_ptr<T>*>(s);
  }
};

template <class T>
struct CodecParts<std::vector<T>> {
  static_assert(!std::is_same_v<T, bool>, "lists of bool have no codec");
  static std::string Name() { return "list<" + CodecFor<T>().name() + ">"; }
  static bool Read(void* p, const Json& j, ReadContext& ctx) {
    size_t n = 0;
    if (!detail::ReadArray(j, ctx, "an array", n)) return false;
    std::vector<T> out(n);
    bool ok = true;
    for (size_t i = 0; i < n; ++i) {
      ctx.Push(std::to_string(i));
      ok = CodecFor<T>().read(&out[i], detail::Element(j, i), ctx) && ok;
      ctx.Pop();
    }
    *static_cast<std::vector<T>*>(p) = std::move(out);
    return ok;
  }
  static void Write(const void* p, Json& out) {
    detail::StartArray(out);
    for (const T& e : *static_cast<const std::vector<T>*>(p)) CodecFor<T>().write(&e, detail::Append(out));
  }
  static void Copy(const void* sp, void* dp, CloneContext& ctx) {
    auto& s = *static_cast<const std::vector<T>*>(sp);
    auto& d = *static_cast<std::vector<T>*>(dp);
    d.resize(s.size());
    for (size_t i = 0; i < s.size(); ++i) CodecFor<T>().copy(&s[i], &d[i], ctx);
  }
};

// ---- event lists ----

namespace detail {
template <class... A>
struct FirstOf {
  using type = void;
};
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
    if constexpr (std::is_same_v<T, float>) return ArgKind::Float;
    else if constexpr (std::is_same_v<T, int32_t>) return ArgKind::Int;
    else if constexpr (std::is_same_v<T, bool>) return ArgKind::Bool;
    else if constexpr (std::is_same_v<T, std::string>) return ArgKind::String;
    else return ArgKind::Object;
  }
}
}  // namespace detail

template <class... A>
struct CodecParts<EventList<A...>> {
  static std::string Name() {
    ArgKind k = detail::CarriedKind<A...>();
    return k == ArgKind::None ? "event" : std::string("event<") + ArgKindName(k) + ">";
  }
  static bool Read(void* p, const Json& j, ReadContext& ctx) {
    auto& v = *static_cast<EventList<A...>*>(p);
    size_t n = 0;
    if (!detail::ReadArray(j, ctx, "an array of listeners", n)) return false;
    bool ok = true;
    v.authored().clear();
    for (size_t i = 0; i < n; ++i) {
      ctx.Push(std::to_string(i));
      AuthoredListener l;
      if (detail::ReadListener(l, detail::Element(j, i), detail::CarriedKind<A...>(), ctx)) v.AddAuthored(l);
      else ok = false;
      ctx.Pop();
    }
    return ok;
  }
  static void Write(const void* p, Json& out) {
    detail::StartArray(out);
    for (auto& l : static_cast<const EventList<A...>*>(p)->authored()) detail::WriteListener(l, detail::Append(out));
  }
  // A copy gets the authored entries, pointed at the copies; run-time entries are not copied.
  static void Copy(const void* sp, void* dp, CloneContext& ctx) {
    auto& s = *static_cast<const EventList<A...>*>(sp);
    auto& d = *static_cast<EventList<A...>*>(dp);
    d.RemoveAllListeners();
    d.authored().clear();
    for (AuthoredListener l : s.authored()) {
      l.target = ctx.Map(l.target.Get());
      d.AddAuthored(l);
    }
  }
};

template <class T>
const ValueCodec& CodecFor() {
  static constexpr ValueCodec codec{&CodecParts<T>::Name, &CodecParts<T>::Read, &CodecParts<T>::Write,
                                    &CodecParts<T>::Copy};
  return codec;
}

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
  if constexpr (std::is_void_v<R>) return false;
  else if constexpr (std::is_pointer_v<D>)
    return std::is_base_of_v<GameObject, std::remove_cv_t<std::remove_pointer_t<D>>> ||
           std::is_base_of_v<Component, std::remove_cv_t<std::remove_pointer_t<D>>>;
  else if constexpr (std::is_reference_v<R> && std::is_base_of_v<Component, D>) return true;
  else return std::is_same_v<D, bool> || std::is_same_v<D, int32_t> || std::is_same_v<D, float> ||
              std::is_same_v<D, std::string> || std::is_same_v<D, Vec3>;
}
template <class R>
void ShowResult(Json& out, R&& r) {
  using D = std::remove_cv_t<std::remove_reference_t<R>>;
  if constexpr (std::is_pointer_v<D>) {
    if constexpr (std::is_base_of_v<GameObject, std::remove_cv_t<std::remove_pointer_t<D>>>)
      WriteObjectPath(out, r);
    else
      WriteObjectPath(out, r ? &r->gameObject() : nullptr);
  } else if constexpr (std::is_base_of_v<Component, D>) {
    WriteObjectPath(out, &r.gameObject());
  } else {
    CodecFor<D>().write(&r, out);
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
    FieldInfo f;
    f.name = name;
    f.typeName = [] { return CodecFor<F>().name(); };
    f.read = [member, name](void* self, const Json& j, ReadContext& ctx) {
      CodecFor<F>().read(&(static_cast<T*>(self)->*member), j, ctx);
      PlaceList(static_cast<T*>(self), static_cast<T*>(self)->*member, name);
    };
    f.copy = [member, name](const void* src, void* dst, CloneContext& ctx) {
      CodecFor<F>().copy(&(static_cast<const T*>(src)->*member), &(static_cast<T*>(dst)->*member), ctx);
      PlaceList(static_cast<T*>(dst), static_cast<T*>(dst)->*member, name);
    };
    detail::AddField(
        info_, std::move(f),
        [member](Json& out) {
          if constexpr (std::is_default_constructible_v<T>) {
            T fresh{};
            CodecFor<F>().write(&(fresh.*member), out);
          } else {
            (void)member, (void)out;  // abstract types have no default to show (null)
          }
        },
        [member](const void* self, Json& out) {
          CodecFor<F>().write(&(static_cast<const T*>(self)->*member), out);
        });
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
    detail::AddState(info_, name, [getter](const void* self, Json& out) {
      const auto& value = (static_cast<const T*>(self)->*getter)();
      CodecFor<std::decay_t<R>>().write(&value, out);
    });
    return *this;
  }
  // The same through any callable taking `const T&`. One answering a Json built by hand
  // needs platform/reflect/codecs.h.
  template <class F>
  TypeBuilder& StateOf(const std::string& name, F read) {
    detail::AddState(info_, name, [read](const void* self, Json& out) {
      using R = std::decay_t<decltype(read(*static_cast<const T*>(self)))>;
      if constexpr (std::is_same_v<R, Json>) {
        out = read(*static_cast<const T*>(self));
      } else {
        const auto& value = read(*static_cast<const T*>(self));
        CodecFor<R>().write(&value, out);
      }
    });
    return *this;
  }

  template <class R, class... A>
  TypeBuilder& Op(const std::string& name, R (T::*fn)(A...)) {
    static_assert(sizeof...(A) <= 1, "bindable operations take no argument or one");
    OpInfo op;
    op.name = name;
    if constexpr (sizeof...(A) == 0) {
      op.arg = ArgKind::None;
      op.call = [fn](void* self, const ArgValue&) { (static_cast<T*>(self)->*fn)(); };
      if constexpr (detail::ShowsResult<R>())
        detail::SetResult(op, [fn](void* self, const ArgValue&, Json& out) {
          detail::ShowResult<R>(out, (static_cast<T*>(self)->*fn)());
        });
    } else {
      op.arg = ArgOf<A...>::kind;
      op.call = [fn](void* self, const ArgValue& v) { (static_cast<T*>(self)->*fn)(ArgOf<A...>::From(v)); };
      if constexpr (detail::ShowsResult<R>())
        detail::SetResult(op, [fn](void* self, const ArgValue& v, Json& out) {
          detail::ShowResult<R>(out, (static_cast<T*>(self)->*fn)(ArgOf<A...>::From(v)));
        });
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
