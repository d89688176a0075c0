#pragma once
// A level scene built in code (both hubs, wallet labels, SceneControl) on content held in
// memory, so shelves find their products in resources folders, with the simulated adverts in
// manual mode and test unit ids.
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "flow/ads_id.h"
#include "platform/ads/ads.h"
#include "platform/content/content.h"
#include "platform/core/engine.h"
#include "platform/core/random.h"
#include "platform/ui/display.h"
#include "tests/flow/flow_scenes.h"

namespace sf::economytest {

struct EconomyRig {
  std::shared_ptr<MemoryFiles> files = std::make_shared<MemoryFiles>();
  MemoryStore store;
  Engine engine;
  std::unique_ptr<Content> content;
  flowtest::Journal journal;
  flowtest::Level level;
  // Adds the objects under test to each new level scene (build indices 0 and 1).
  std::function<void(Scene&)> build;

  explicit EconomyRig(float dt = 0.25f) : engine(store, std::make_unique<FixedClock>(dt)) {
    journal.engine = &engine;
    AdUnits units;
    units.banner = "sim/banner/prod";
    units.interstitial = "sim/interstitial/prod";
    units.rewarded = "sim/rewarded/prod";
    units.testBanner = "sim/banner/test";
    units.testInterstitial = "sim/interstitial/test";
    units.testRewarded = "sim/rewarded/test";
    engine.Service<AdsID>().units = units;
    engine.Service<Random>().Seed(7);
    ads().SetManual(true);
  }

  SimulatedAds& ads() { return *Ads::Simulated(engine); }

  // A product of a shelf folder ("Shop/Ground/"), its material coloured by `red`.
  void Product(const std::string& folder, const std::string& name, int price, float red = 0.5f) {
    files->Put("materials/" + name + ".json",
               Json{{"format", 1}, {"type", "Material"}, {"fields", {{"color", {red, 0, 0, 1}}}}}.dump());
    files->Put(Resources::ResourcePath(folder) + "/" + name + ".json",
               Json{{"format", 1},
                    {"type", "ProductMaterial"},
                    {"fields", {{"product", "materials/" + name + ".json"}, {"price", price}}}}
                   .dump());
  }

  // Opens the content and boots the level scene without running a frame.
  void Boot() {
    files->Put("scenes/empty.json", R"({"format": 1, "objects": []})");
    files->Put("build.json", R"({"format": 1, "scenes": ["scenes/empty.json"]})");
    std::vector<ContentFault> faults;
    content = Content::Open(files, faults);
    content->Install(engine);
    auto make = [this](Scene& s) {
      level = flowtest::BuildLevel(s, journal);
      if (build) build(s);
    };
    engine.SetBuildList({{"level0", make}, {"level1", make}});
    engine.Boot(0);
  }
  // Boots and runs the first frame.
  void Start() {
    Boot();
    engine.Frame();
  }
  std::shared_ptr<Material> MaterialOf(const std::string& name) {
    std::vector<ContentFault> faults;
    return std::dynamic_pointer_cast<Material>(
        content->LoadAsset("materials/" + name + ".json", *Registry::Get().Find<Material>(), faults));
  }
};

}  // namespace sf::economytest
