// The road of the shipped game: from a fresh store a scripted player plays every level of the
// build list to its win by touch, the way each step's kind ends (a spray sweeps the sheet
// until its part looks painted, the flat tools and the bowl are flicked their way once they
// are in view, the stencil is waited for), sells the picture on the bidding screen, collects the
// money and goes on with the win panel's button. The script is read off the content itself
// (scenes and recipes, tests/e2e/road_plan.h), so a new level is played too.
#include "tests/e2e/play_fixture.h"
#include "tests/e2e/road_plan.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using sfe2e::Json;
using sfe2e::kContent;
using sfe2e::Played;
using sfroad::FieldsOf;
using sfroad::LevelPlan;
using sfroad::ObjectIn;

class Road : public sfe2e::PlayFixture {};

TEST_F(Road, EveryLevelIsPlayedToItsWinByTouchAndTheRoadWrapsPastTheTuningScene) {
  const std::vector<LevelPlan> levels = sfroad::Plans(kContent, "dump Sheet\n");
  ASSERT_GE(levels.size(), 24u);

  // Every picture four to nine steps; every tool kind, both spray modes, over the levels, each
  // tool six times at least.
  std::vector<std::string> seen;
  for (const LevelPlan& l : levels) {
    EXPECT_GE(l.kinds.size(), 4u) << l.name;
    EXPECT_LE(l.kinds.size(), 9u) << l.name;
    seen.insert(seen.end(), l.kinds.begin(), l.kinds.end());
  }
  for (const char* kind : {"grid", "share", "Hand", "Scrapper", "NewsPaper", "Bowl", "stencil"})
    EXPECT_NE(std::find(seen.begin(), seen.end(), kind), seen.end()) << kind;
  for (const char* kind : {"Hand", "Scrapper", "NewsPaper", "Bowl", "stencil"})
    EXPECT_GE(std::count(seen.begin(), seen.end(), kind), 6) << kind;

  // The level menu of level 3, reached by play: its own level and those before it open.
  std::string menu = "click Canvas/LevelMenu/Open\nframes 1\ndump";
  for (size_t i = 1; i <= levels.size(); ++i) menu += " Canvas/LevelMenu/Panel/Level" + std::to_string(i) + " Canvas/LevelMenu/Panel/Level" + std::to_string(i) + "/Lock";
  menu += "\nclick Canvas/LevelMenu/Panel/Level5\nframes 2\ndump\nclick Canvas/LevelMenu/Panel/Close\nframes 1\n";

  std::string script = "frames 2\n";
  for (size_t i = 0; i < levels.size(); ++i) {
    const LevelPlan& l = levels[i];
    if (i == 2) script += menu;
    script += "dump\n" + l.script + sfroad::kWinAndGoOn +
              "dump Canvas/WinPanel/Panel/Next Canvas/WinPanel/Panel/Earned Canvas/WinPanel/Panel/LevelCaption Canvas/Steps" + std::string(l.bonus ? " Sheet/Bonus" : "") + "\n";
    // With the third level's coins the player buys the first wall for sale.
    if (i == 2) script += "click Canvas/Shop/Background/Buy\nframes 1\n";
    script += sfroad::kNext;
  }
  // After the wrap: the tuning scene (the developers', not on the player's board) opens by
  // name, and its play button goes back through the boot scene to the stored level.
  script += "dump Background\n"
            "call SceneControl SceneControl.OpenLevel SprayFeedback\nframes 2\ndump\n"
            "click Canvas/Play\nframes 3\ndump\n";
  Played r = Play(script);
  ASSERT_EQ(r.status, 0) << r.err;

  size_t at = 0;
  auto menuButton = [&](const Json& dump, size_t id, const char* part = "") {
    return dump.at("objects").at("Canvas/LevelMenu/Panel/Level" + std::to_string(id) + part);
  };
  const int wallPrice = sfroad::ReadContent(kContent, "resources/Shop/Background/Background1Sky.json").at("fields").at("price");
  int coins = 0;
  long heavySoFar = 0, lightSoFar = 0;
  for (const LevelPlan& l : levels) {
    SCOPED_TRACE(l.name);
    if (l.name == "Level3") {
      const Json& open = r.dumps[at++];
      for (size_t id = 1; id <= levels.size(); ++id) {
        const bool reached = id <= 3;
        EXPECT_EQ(menuButton(open, id).at("components").at("Button").at("interactable").get<bool>(), reached) << id;
        EXPECT_EQ(menuButton(open, id, "/Lock").at("activeInHierarchy").get<bool>(), !reached) << id;
      }
      EXPECT_EQ(r.dumps[at++].at("scene").at("name"), "Level3");  // the locked level 5 did not open
    }
    const int steps = static_cast<int>(l.steps.size());
    ASSERT_LT(at + l.steps.size() + 1, r.dumps.size());
    const Json& start = r.dumps[at++];
    EXPECT_EQ(start.at("scene").at("name"), l.name);
    EXPECT_EQ(start.at("store").at("Coin"), coins);
    // Each step ended the way its kind ends and opened the next one (a stencil after a spray
    // step may already have run while the finger was still spraying).
    for (int k = 0; k < steps; ++k) {
      const Json& paper = r.dumps[at++].at("objects").at("Sheet").at("components").at("Paper");
      const int expected = k + 1 < steps ? k + 1 : k;
      EXPECT_GE(paper.at("currentStep").get<int>(), expected) << "after step " << k << " (" << l.kinds[static_cast<size_t>(k)] << ")";
    }
    const Json& won = r.dumps[at++];
    const Json& slider = won.at("objects").at("Canvas/Steps").at("components").at("Slider");
    EXPECT_EQ(slider.at("value"), slider.at("maxValue"));
    EXPECT_TRUE(won.at("objects").at("Canvas/WinPanel/Panel/Next").at("components").at("Button").at("interactable").get<bool>());
    // The accepted offer is what the win panel shows as earned and what the wallet saved.
    const std::string earned =
        won.at("objects").at("Canvas/WinPanel/Panel/Earned").at("components").at("Text").at("text").get<std::string>();
    ASSERT_EQ(earned.substr(0, 1), "$");
    EXPECT_GT(std::stoi(earned.substr(1)), 0);
    EXPECT_EQ(won.at("store").at("Coin").get<int>(), coins + std::stoi(earned.substr(1)));
    coins = won.at("store").at("Coin");
    if (l.name == "Level3") coins -= wallPrice;  // the wall bought on the win panel
    // The last level's win says the road ends here; the others name their level.
    const std::string caption =
        won.at("objects").at("Canvas/WinPanel/Panel/LevelCaption").at("components").at("Text").at("text").get<std::string>();
    EXPECT_EQ(caption, &l == &levels.back() ? "You painted them all!" : "Level " + l.name.substr(5));
    // The sale stored the level to play next: the following one, and the last level itself
    // at the end of the road (never the tuning scene after it).
    const int index = start.at("scene").at("index");
    EXPECT_EQ(won.at("store").at("LevelId"), std::min(index + 1, static_cast<int>(levels.size())));
    // Light taps on the steps' openings, heavy ones with the win.
    const Json& haptics = won.at("haptics");
    const long heavy = std::count(haptics.begin(), haptics.end(), "heavy");
    const long light = std::count(haptics.begin(), haptics.end(), "light");
    EXPECT_GT(heavy, heavySoFar);
    EXPECT_GE(light - lightSoFar, steps);
    heavySoFar = heavy;
    lightSoFar = light;
    if (l.bonus) {
      // The bonus tag was switched on with the start and made unpaintable with the picture:
      // still shown, its paintable and collider off.
      const Json& bonus = won.at("objects").at("Sheet/Bonus");
      EXPECT_TRUE(bonus.at("activeInHierarchy").get<bool>());
      EXPECT_FALSE(bonus.at("components").at("Paintable").at("enabled").get<bool>());
      EXPECT_FALSE(bonus.at("components").at("MeshCollider").at("enabled").get<bool>());
    }
  }
  // Past the last level the road starts again at level 1, not in the tuning scene after it,
  // with the coins of the whole road and the wall bought on the way.
  ASSERT_EQ(r.dumps.size(), at + 3);
  EXPECT_EQ(r.dumps[at].at("scene").at("name"), "Level1");
  EXPECT_EQ(r.dumps[at].at("store").at("Coin"), coins);
  EXPECT_EQ(r.dumps[at].at("store").at("sellBackground1Sky"), 1);
  EXPECT_EQ(r.dumps[at].at("objects").at("Background").at("components").at("MeshDisplay").at("materials").at(0),
            "assets/materials/Background1Sky.json");
  EXPECT_EQ(r.dumps[at + 1].at("scene").at("name"), "SprayFeedback");
  const Json& back = r.dumps[at + 2];
  EXPECT_EQ(back.at("store").at("LevelId"), static_cast<int>(levels.size()));
  EXPECT_EQ(back.at("scene").at("index"), back.at("store").at("LevelId"));
}

TEST_F(Road, ARestartInTheMiddleResumesAtTheStoredLevelWithTheSavedCoins) {
  const std::vector<LevelPlan> levels = sfroad::Plans(kContent);
  ASSERT_GE(levels.size(), 3u);
  std::string script = "frames 2\n";
  for (size_t i = 0; i < 3; ++i) script += levels[i].script + sfroad::kWinAndGoOn + sfroad::kNext;
  // In the middle of level 4: the player closes the game and starts it again.
  script += "click Canvas/Intro/Start\nframes 30\ndump\nrestart\nframes 2\ndump Canvas/Wallet/Total\n";
  Played r = Play(script);
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.dumps.size(), 2u);
  const Json& before = r.dumps[0];
  const Json& resumed = r.dumps[1];
  EXPECT_EQ(before.at("scene").at("name"), "Level4");
  EXPECT_EQ(resumed.at("store").at("LevelId"), 4);
  EXPECT_EQ(resumed.at("scene").at("name"), "Level4");
  EXPECT_EQ(resumed.at("store").at("Coin"), before.at("store").at("Coin"));
  EXPECT_EQ(resumed.at("objects").at("Canvas/Wallet/Total").at("components").at("Text").at("text"),
            "$" + std::to_string(before.at("store").at("Coin").get<int>()));
}

TEST_F(Road, TheStencilsSymbolShowsUntilTheSprayThatClearsTheSymbolsEnds) {
  // Level 6: petals, stem, leaves, the stencil over the flower's heart, then the heart's
  // spray, which clears the symbols as it ends, and the petals' shading.
  const LevelPlan flower = sfroad::Plan(kContent, "scenes/Level6.json", "dump Sheet Sheet/StencilSymbols/Symbol\n");
  ASSERT_EQ(flower.kinds.size(), 6u);
  ASSERT_EQ(flower.kinds[3], "stencil");
  Played r = Play("frames 2\ncall SceneControl SceneControl.OpenLevel Level6\nframes 2\n" + flower.script);
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.dumps.size(), 6u);
  auto shown = [&](size_t i) { return r.dumps[i].at("objects").at("Sheet/StencilSymbols/Symbol").at("activeInHierarchy").get<bool>(); };
  EXPECT_FALSE(shown(1));  // before the stencil
  EXPECT_TRUE(shown(3));   // the stencil pressed its symbol onto the sheet
  EXPECT_FALSE(shown(4));  // the heart's spray cleared it (its destroy animation hid it)
  EXPECT_FALSE(shown(5));
}

}  // namespace
