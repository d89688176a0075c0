#pragma once
// One registry of every component, value record and asset type: its authored fields (name,
// type, default) and its bindable operations (name, no argument or one argument). The scene
// loader, event-list bindings, delayed calls, the validator and state dumps all read it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/ref.h"

namespace sf {

using Json = nlohmann::json;

class GameObject;
class Component;
class Asset;
struct TypeInfo;

enum class TypeKind : uint8_t { Component, Record, Asset };
enum class ArgKind : uint8_t { None, Float, Int, Bool, String, Object };
const char* ArgKindName(ArgKind k);

// The one argument an operation may take, as authored or as passed by an event list.
using ArgValue = std::variant<std::monostate, float, int32_t, bool, std::string, Ref<GameObject>>;

// What a field reader needs from the loader: resolving references, collecting faults.
class ReadContext {
 public:
  virtual ~ReadContext() = default;
  // Each returns null after reporting the fault itself.
  virtual GameObject* ResolveObject(const std::string& path) = 0;
  virtual Component* ResolveComponent(const std::string& path, const TypeInfo& type) = 0;
  virtual std::shared_ptr<Asset> ResolveAsset(const std::string& path, const TypeInfo& type) = 0;
  virtual std::shared_ptr<const void> ResolveResource(const std::string& kind, const std::string& path) = 0;
  // Reports one fault at the current JSON pointer.
  virtual void Fault(const std::string& expected, const Json& found) = 0;
  // The same for a found value that is not at hand as JSON (a check across fields).
  void Fault(const std::string& expected, int32_t found);
  void Fault(const std::string& expected, const std::string& found);
  void Fault(const std::string& expected, std::nullptr_t);
  // A check that needs the whole file read first (a listener's constant that its target's own
  // fields decide). Its faults land at the pointer of this call. Runs at once by default; the
  // scene loader runs such checks after every field of the scene is read.
  virtual void Defer(std::function<void(ReadContext&)> check) { check(*this); }
  void Push(const std::string& key) { pointer_.push_back(key); }
  void Pop() { pointer_.pop_back(); }
  std::string Pointer() const;

 protected:
  std::vector<std::string>& pointerTokens() { return pointer_; }

 private:
  std::vector<std::string> pointer_;
};

// Maps originals to copies while a template object is copied.
struct CloneContext {
  std::unordered_map<const GameObject*, GameObject*> objects;
  std::unordered_map<const Component*, Component*> components;
  GameObject* Map(GameObject* o) const;
  Component* Map(Component* c) const;
};

// How dumps name references.
std::string DescribeObject(const GameObject* o);

struct FieldInfo {
  std::string name;
  std::string type;  // e.g. "float", "Vec3", "ref<Paper>", "asset<Recipe>", "list<int>", "event<float>"
  std::function<std::string()> typeName;  // fills `type` once every type is registered
  std::function<Json()> defaultValue;
  std::function<void(void* self, const Json&, ReadContext&)> read;
  std::function<Json(const void* self)> write;
  std::function<void(const void* src, void* dst, CloneContext&)> copy;
};

struct OpInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(void* self, const ArgValue&)> call;
  // For an authored constant: what the target expects when it refuses the value (an
  // Animator's PlayState of a state it does not have), else empty. Run by the loader.
  std::function<std::string(const void* self, const ArgValue&)> checkArg;
  // Operations that answer something (a query, a pulled object) also register a call that
  // returns it as a dump would show it; empty for the others.
  std::function<Json(void* self, const ArgValue&)> callForResult;
};

struct StateInfo {
  std::string name;
  std::function<Json(const void* self)> read;
};

struct TypeInfo {
  std::string name;
  TypeKind kind = TypeKind::Component;
  std::type_index type = typeid(void);
  std::type_index baseType = typeid(void);
  const TypeInfo* base = nullptr;  // set when the registry is first used
  bool abstract = false;
  std::function<std::unique_ptr<Component>()> createComponent;
  std::function<std::shared_ptr<Asset>()> createAsset;
  // Converts a Component* or Asset* of this type (or a subtype) to the `this` the field and
  // operation functions expect.
  void* (*fromComponent)(Component*) = nullptr;
  void* (*fromAsset)(Asset*) = nullptr;
  // Converts a pointer to this type into a pointer to its registered base; a base need not
  // sit at offset 0 (records with several bases). Null without a base.
  void* (*toBase)(void*) = nullptr;
  std::vector<FieldInfo> fields;  // own fields; base fields live on the base
  std::vector<OpInfo> ops;
  // Run-time values shown in state dumps but never authored (a sound's isPlaying, say).
  std::vector<StateInfo> states;
  // Checks across fields that no single field can make (a recipe step without brush
  // settings), run by the loader once the fields are read; faults go to the context.
  std::function<void(const void* self, ReadContext& ctx)> check;

  bool IsA(const TypeInfo& other) const;
  // `self` (an object of this type) as the `this` of `owner`, one of this type's bases or
  // the type itself: what a base's field functions expect.
  void* Upcast(void* self, const TypeInfo& owner) const;
  const void* Upcast(const void* self, const TypeInfo& owner) const {
    return Upcast(const_cast<void*>(self), owner);
  }
  // Searches this type and then its bases.
  const FieldInfo* FindField(const std::string& n, const TypeInfo** owner = nullptr) const;
  // Operations may be overloaded by argument kind (InvokeWin() and InvokeWin(float)); this
  // finds the overload without an argument first, else the first one registered.
  const OpInfo* FindOp(const std::string& n, const TypeInfo** owner = nullptr) const;
  const OpInfo* FindOp(const std::string& n, ArgKind arg, const TypeInfo** owner = nullptr) const;
  // Base fields first, in registration order.
  std::vector<std::pair<const TypeInfo*, const FieldInfo*>> AllFields() const;
  std::vector<std::pair<const TypeInfo*, const OpInfo*>> AllOps() const;
};

class Registry {
 public:
  static Registry& Get();
  TypeInfo& Add(TypeInfo info);
  const TypeInfo* Find(const std::string& name) const;
  const TypeInfo* Find(std::type_index t) const;
  template <class T>
  const TypeInfo* Find() const {
    return Find(std::type_index(typeid(T)));
  }
  // Every registered type, sorted by name.
  std::vector<const TypeInfo*> All() const;

 private:
  void Link() const;
  std::vector<std::unique_ptr<TypeInfo>> types_;
  std::unordered_map<std::string, TypeInfo*> byName_;
  std::unordered_map<std::type_index, TypeInfo*> byType_;
  mutable bool linked_ = false;
};

// Calls an operation on a component (or its subtype), converting the component pointer.
void CallOp(Component& target, const OpInfo& op, const TypeInfo& owner, const ArgValue& arg);
// The same, answering the operation's result as JSON; `hasResult` (if given) says whether
// the operation answers anything (else the JSON is null).
Json CallOpForResult(Component& target, const OpInfo& op, const TypeInfo& owner, const ArgValue& arg,
                     bool* hasResult = nullptr);
// Reads and writes every registered field of a component.
Json DumpFields(Component& c);
// The run-time values a component's type (and its bases) registered with State().
Json DumpState(Component& c);

// Enum names for authored enum fields: specialise with SF_ENUM_NAMES next to the enum.
template <class E>
struct EnumNames;

}  // namespace sf

#define SF_ENUM_NAMES(E, ...)                                                   \
  template <>                                                                   \
  struct sf::EnumNames<E> {                                                     \
    static std::string Name() { return #E; }                                    \
    static const std::vector<std::pair<std::string, E>>& Values() {             \
      static const std::vector<std::pair<std::string, E>> values{__VA_ARGS__};  \
      return values;                                                            \
    }                                                                           \
  };
