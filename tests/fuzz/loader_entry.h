#pragma once
// The loader's fuzz entry, shared by the libFuzzer target and the unit test that runs the
// seed corpus: one input is read as a scene file, as an asset file and as a build list, in
// memory, with every type the game registers. Nothing may crash, hang or throw.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/content/content.h"
#include "platform/core/scene.h"
#include "platform/store/store.h"

namespace sf::fuzz {

// A 2 by 2 RGBA PNG, so that inputs naming "textures/t.png" reach a texture that decodes.
inline std::string TinyPng() {
  static const char bytes[] =
      "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x02"
      "\x08\x06\x00\x00\x00\x72\xb6\x0d\x24\x00\x00\x00\x13\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\xf0"
      "\x1f\x0c\x81\x34\x08\x34\x00\x00\x49\x49\x09\x78\x28\xa0\xdb\x77\x00\x00\x00\x00\x49\x45\x4e\x44"
      "\xae\x42\x60\x82";
  return std::string(bytes, sizeof bytes - 1);
}

inline void DumpTree(const GameObject& o, size_t& fields) {
  for (auto& c : o.components()) fields += DumpFields(*c).size();
  for (const GameObject* child : o.children()) DumpTree(*child, fields);
}

// The asset types, found once: the registry sorts its list on every call.
inline const std::vector<const TypeInfo*>& AssetTypes() {
  static const std::vector<const TypeInfo*> types = [] {
    std::vector<const TypeInfo*> out;
    for (const TypeInfo* t : Registry::Get().All())
      if (t->kind == TypeKind::Asset) out.push_back(t);
    return out;
  }();
  return types;
}

// Answers the number of faults found, so the work cannot be optimised away.
inline size_t LoadOne(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  size_t count = 0;
  {
    auto files = std::make_shared<MemoryFiles>();
    files->Put("build.json", R"({"format": 1, "scenes": ["scenes/fuzz.json", "scenes/other.json"]})");
    files->Put("scenes/fuzz.json", input);
    files->Put("scenes/other.json", R"({"format": 1, "objects": [{"name": "A", "children": [{"name": "B"}]}]})");
    files->Put("assets/fuzz.json", input);
    files->Put("resources/fuzz/fuzz.json", input);
    files->Put("textures/t.png", TinyPng());
    std::vector<ContentFault> faults;
    std::unique_ptr<Content> content = Content::Open(files, faults);
    if (content) {
      MemoryStore store;
      Engine engine(store);
      {
        Scene scene(engine, "fuzz", 0);
        if (content->BuildScene("scenes/fuzz.json", scene, faults)) {
          size_t fields = 0;
          for (const GameObject* root : scene.roots()) DumpTree(*root, fields);
          count += fields;
        }
      }
      for (const TypeInfo* t : AssetTypes())
        if (auto a = content->LoadAsset("assets/fuzz.json", *t, faults)) count += DumpAssetFields(*a).size();
      for (const TypeInfo* t : AssetTypes()) count += content->LoadFolder("resources/fuzz", *t, faults).size();
      for (const ContentFault& f : content->CheckAll()) count += f.ToString().size();
    }
    for (const ContentFault& f : faults) count += f.ToString().size();
  }
  {
    auto files = std::make_shared<MemoryFiles>();
    files->Put("build.json", input);
    files->Put("scenes/a.json", R"({"format": 1})");
    std::vector<ContentFault> faults;
    if (std::unique_ptr<Content> content = Content::Open(files, faults)) {
      count += content->BuildList().size();
      count += content->CheckAll().size();
    }
    count += faults.size();
  }
  return count;
}

}  // namespace sf::fuzz
