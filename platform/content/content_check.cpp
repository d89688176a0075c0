#include "platform/content/content_loader.h"

#include <unordered_set>

#include "platform/core/scene.h"
#include "platform/render/font.h"
#include "platform/store/store.h"

namespace sf::loader {

// Each file is checked on its own and what only the check held is let go before the next, so
// a folder of many levels is checked in the memory (and the picture budget) of one.
std::vector<ContentFault> ContentImpl::CheckAll() {
  std::vector<ContentFault> out = openFaults_;
  MemoryStore store;
  Engine engine(store);
  std::set<std::string> scenes;
  for (size_t i = 0; i < scenePaths_.size(); ++i) {
    if (scenePaths_[i].empty() || !scenes.insert(scenePaths_[i]).second) continue;
    if (!files_->Exists(scenePaths_[i])) continue;  // build.json's own fault says so
    {
      Scene scene(engine, sceneNames_[i], static_cast<int>(i));
      BuildScene(scenePaths_[i], scene, out);
    }
    Trim();
  }
  for (const std::string& f : files_->List("scenes", true)) {
    if (!EndsWith(f, ".json") || !scenes.insert(f).second) continue;
    {
      Scene scene(engine, Stem(f), -1);
      BuildScene(f, scene, out);
    }
    Trim();
  }
  for (const std::string& f : files_->List("", true)) {
    if (f == "build.json" || StartsWith(f, "schema/") || scenes.count(f)) continue;
    if (EndsWith(f, ".json")) {
      Session session{out, {}};
      AssetEntry& e = Load(f, session);
      if (e.missing) out.push_back({f, 0, "", "an asset file", "nothing (" + e.missingWhy + ")"});
    } else if (EndsWith(f, ".png")) {
      // Checked, not kept decoded.
      TextureEntry& e = TextureAt(f, false);
      if (!e.usable()) out.push_back({f, 0, "", "a readable PNG texture", e.error});
    } else if (EndsWith(f, ".ttf")) {
      // The interface font is read as the renderer will read it, so a damaged one is refused here.
      auto bytes = files_->Read(f);
      std::string why = bytes ? Font::Check(*bytes) : Unreadable(f);
      if (!why.empty()) out.push_back({f, 0, "", "a usable TrueType font", "a damaged one (" + why + ")"});
    }
    Trim();
  }
  // Assets shared by several files are reported once.
  std::vector<ContentFault> unique;
  std::unordered_set<std::string> seen;
  for (ContentFault& f : out)
    if (seen.insert(f.ToString()).second) unique.push_back(std::move(f));
  GroupFaults(unique, 0);
  return unique;
}

}  // namespace sf::loader
