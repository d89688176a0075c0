#pragma once
// A stand-in for the loader's read context: resolves assets and textures from maps and
// collects faults as "pointer: expected X, found Y" lines.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/reflect/asset.h"
#include "platform/core/registry.h"
#include "platform/paint/texture.h"
#include "platform/paint/texture_ref.h"

namespace sf::testing {

class FakeReadContext : public ReadContext {
 public:
  std::map<std::string, std::shared_ptr<Asset>> assets;
  std::map<std::string, std::shared_ptr<const Texture>> textures;
  std::vector<std::string> faults;

  GameObject* ResolveObject(const std::string& path) override {
    Fault("an object", Json(path));
    return nullptr;
  }
  Component* ResolveComponent(const std::string& path, const TypeInfo&) override {
    Fault("a component", Json(path));
    return nullptr;
  }
  std::shared_ptr<Asset> ResolveAsset(const std::string& path, const TypeInfo& type) override {
    auto it = assets.find(path);
    if (it == assets.end()) {
      Fault("an asset file", Json(path));
      return nullptr;
    }
    const Asset& found = *it->second;
    const TypeInfo* actual = Registry::Get().Find(std::type_index(typeid(found)));
    if (!actual || !actual->IsA(type)) {
      Fault("an asset of type " + type.name, Json(path));
      return nullptr;
    }
    return it->second;
  }
  std::shared_ptr<const void> ResolveResource(const std::string& kind, const std::string& path) override {
    auto it = textures.find(path);
    if ((kind != "texture" && kind != "picture") || it == textures.end()) {
      Fault(std::string("an existing ") + (kind == "picture" ? "texture" : kind.c_str()), Json(path));
      return nullptr;
    }
    // A picture field takes the texture through a source, as the loader gives it.
    if (kind == "picture") return std::make_shared<const HeldTexture>(it->second);
    return it->second;
  }
  void Fault(const std::string& expected, const Json& found) override {
    faults.push_back(Pointer() + ": expected " + expected + ", found " + found.dump());
  }
};

// Fills an asset's fields the way the loader does: each key through the registered field.
inline bool ReadAssetFields(Asset& asset, const Json& fields, FakeReadContext& ctx) {
  const TypeInfo* type = Registry::Get().Find(std::type_index(typeid(asset)));
  if (!type) return false;
  size_t before = ctx.faults.size();
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    ctx.Push(it.key());
    if (const FieldInfo* f = type->FindField(it.key())) f->read(type->fromAsset(&asset), it.value(), ctx);
    else ctx.Fault("a field of " + type->name, Json(it.key()));
    ctx.Pop();
  }
  return ctx.faults.size() == before;
}

}  // namespace sf::testing
