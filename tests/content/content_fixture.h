#pragma once
// Content held in memory, a scene to build it into and the fault lines it gives.
#include <memory>
#include <string>
#include <vector>

#include "platform/content/content.h"
#include "platform/core/engine.h"
#include "platform/reflect/codecs.h"
#include "platform/core/scene.h"
#include "platform/store/store.h"

namespace sf::contenttest {

inline std::vector<std::string> Lines(const std::vector<ContentFault>& faults) {
  std::vector<std::string> out;
  for (const ContentFault& f : faults) out.push_back(f.ToString());
  return out;
}

struct ContentFixture {
  std::shared_ptr<MemoryFiles> files = std::make_shared<MemoryFiles>();
  MemoryStore store;
  Engine engine{store};
  std::unique_ptr<Content> content;
  std::unique_ptr<Scene> scene;

  void Put(const std::string& path, const std::string& text) { files->Put(path, text); }

  // Opens the files, writing a build list of `scenes` unless one is there.
  Content& Open(const std::vector<std::string>& scenes = {"scenes/s.json"}) {
    if (!files->Exists("build.json")) {
      Json list = Json::array();
      for (auto& s : scenes) list.push_back(s);
      Put("build.json", Json{{"format", 1}, {"scenes", list}}.dump());
    }
    std::vector<ContentFault> faults;
    content = Content::Open(files, faults);
    if (!content) throw std::runtime_error("build list refused: " + (faults.empty() ? "" : faults[0].ToString()));
    return *content;
  }

  // Builds a scene file into a fresh scene (still building: no lifecycle runs).
  std::vector<std::string> Build(const std::string& path = "scenes/s.json") {
    if (!content) Open();
    scene.reset();
    scene = std::make_unique<Scene>(engine, "s", 0);
    std::vector<ContentFault> faults;
    content->BuildScene(path, *scene, faults);
    return Lines(faults);
  }

  template <class T>
  std::vector<std::string> LoadFaults(const std::string& path) {
    if (!content) Open();
    std::vector<ContentFault> faults;
    content->LoadAsset(path, *Registry::Get().Find<T>(), faults);
    return Lines(faults);
  }
};

}  // namespace sf::contenttest
