// Boot and saved progress: the level keys, resuming at "LevelId", the advertising test switch,
// and a fresh installation reaching its first level scene.
#include <gtest/gtest.h>

#include "flow/ads_id.h"
#include "flow/keys.h"
#include "flow/loading.h"
#include "flow_scenes.h"

namespace sf {
namespace {

using flowtest::Journal;
using flowtest::Level;

// A build list of a boot scene at `bootIndex` and level scenes elsewhere; each level scene
// holds both hubs with a "$" label, the step slider and a SceneControl with one caption.
struct Game {
  MemoryStore& store;
  Engine engine;
  Journal journal;
  Level level;
  Loading* loading = nullptr;
  bool isTest = false;
  std::vector<bool> adsSwitchSeenByLevelBuild;

  Game(MemoryStore& s, int scenes, int bootIndex = 0, bool test = false) : store(s), engine(s), isTest(test) {
    std::vector<SceneEntry> list;
    for (int i = 0; i < scenes; ++i) {
      if (i == bootIndex) {
        list.push_back({"boot", [this](Scene& sc) {
                          loading = sc.CreateObject("Loading")->AddComponent<Loading>();
                          loading->isTest = isTest;
                        }});
      } else {
        list.push_back({"level" + std::to_string(i), [this](Scene& sc) {
                          adsSwitchSeenByLevelBuild.push_back(engine.Service<AdsID>().isTest);
                          level = flowtest::BuildLevel(sc, journal);
                          Text* caption = flowtest::AddText(sc, "Caption");
                          level.control->levelText.emplace_back(caption);
                        }});
      }
    }
    engine.SetBuildList(std::move(list));
  }
  // Boots at the boot scene and runs until the level scene has had its first frame.
  // (`loading` is gone with the boot scene by then.)
  int Run(int bootIndex = 0) {
    engine.Boot(bootIndex);
    engine.Frame();  // the boot scene's frame; the load takes effect at its end
    engine.Frame();  // the level scene's first frame
    return engine.activeScene()->buildIndex();
  }
};

TEST(Keys, NamesAndFormation) {
  EXPECT_STREQ(keys::coin, "Coin");
  EXPECT_STREQ(keys::levelId, "LevelId");
  EXPECT_STREQ(keys::firstLevel, "FirstLevel");
  EXPECT_STREQ(keys::soundMute, "SoundMute");
  EXPECT_STREQ(keys::isFeedbackScene, "isFeedbackScene");
  EXPECT_STREQ(keys::radius, "Radius");
  EXPECT_STREQ(keys::hard, "Hard");
  EXPECT_EQ(keys::Level(3), "Level3");
  EXPECT_EQ(keys::Level(12), "Level12");
  EXPECT_EQ(keys::Level(-2), "Level-2");
  EXPECT_EQ(keys::Sell("Red"), "sellRed");
}

TEST(Boot, FreshInstallationReachesTheFirstLevelWithItsKeys) {
  MemoryStore store;
  Game game(store, 4);
  game.engine.Boot();
  EXPECT_EQ(game.loading->currentLevel(), 0);
  EXPECT_EQ(game.loading->levelId(), 1);
  game.engine.Frame();
  game.engine.Frame();
  EXPECT_EQ(game.engine.activeScene()->buildIndex(), 1);
  EXPECT_EQ(store.GetInt(keys::levelId), 1);
  EXPECT_EQ(store.GetInt(keys::firstLevel), 1);
  EXPECT_TRUE(store.HasKey(keys::coin));
  EXPECT_EQ(store.GetInt(keys::coin), 0);
  EXPECT_EQ(game.level.totalLabels[0]->text, "$0");
  EXPECT_EQ(game.level.control->levelText[0]->text, "Level 1");
}

TEST(Boot, LaterStartResumesAndRewritesNothing) {
  MemoryStore store;
  store.SetInt(keys::levelId, 3);
  store.SetInt(keys::firstLevel, 1);
  store.SetInt(keys::coin, 75);
  Game game(store, 5);
  EXPECT_EQ(game.Run(), 3);
  EXPECT_EQ(store.GetInt(keys::levelId), 3);
  EXPECT_EQ(store.GetInt(keys::firstLevel), 1);
  EXPECT_EQ(store.GetInt(keys::coin), 75);
  EXPECT_EQ(game.level.totalLabels[0]->text, "$75");
}

TEST(Boot, KeysFollowTheBootScenesOwnIndex) {
  MemoryStore store;
  Game game(store, 5, 2);
  EXPECT_EQ(game.Run(2), 3);
  EXPECT_EQ(store.GetInt(keys::levelId), 3);
  EXPECT_EQ(store.GetInt(keys::firstLevel), 3);
}

// A "LevelId" that names no level (levels removed by an update, damage, the boot scene itself)
// would strand the player on the boot scene or reboot it forever: the game starts at the first
// level, says so in one line, and keeps the stored value.
TEST(Boot, UnusableStoredLevelStartsAtTheFirstLevel) {
  for (int32_t stored : {9, 4, -1, 0}) {
    MemoryStore store;
    store.SetInt(keys::levelId, stored);
    Game game(store, 4);
    EXPECT_EQ(game.Run(), 1) << stored;
    EXPECT_EQ(store.GetInt(keys::levelId), stored);
    auto log = game.engine.TakeLog();
    ASSERT_EQ(log.size(), 1u) << stored;
    EXPECT_NE(log[0].find("LevelId"), std::string::npos) << log[0];
    EXPECT_NE(log[0].find(std::to_string(stored)), std::string::npos) << log[0];
  }
}

TEST(Boot, AdsTestSwitchIsSetBeforeTheLevelSceneIsBuilt) {
  MemoryStore store;
  Game game(store, 3, 0, true);
  EXPECT_FALSE(game.engine.Service<AdsID>().isTest);  // false at start
  game.Run();
  EXPECT_EQ(game.adsSwitchSeenByLevelBuild, std::vector<bool>{true});
  EXPECT_TRUE(game.engine.Service<AdsID>().isTest);  // outlives the boot scene
}

TEST(Boot, LastLevelIsResumedUntilALevelAfterTheWrapIsWon) {
  MemoryStore store;
  Game game(store, 3);  // boot, level 1, level 2 (last)
  store.SetInt(keys::levelId, 2);
  EXPECT_EQ(game.Run(), 2);
  SceneControl& c = *game.level.control;
  EXPECT_EQ(c.nextLevelId(), 2);  // what the bidding screen stores in the last scene
  store.SetInt(keys::levelId, c.nextLevelId());
  c.NextLevel();  // wraps to firstLevel
  game.engine.Frame();
  EXPECT_EQ(game.engine.activeScene()->buildIndex(), 1);

  Game restarted(store, 3);
  EXPECT_EQ(restarted.Run(), 2);
}

}  // namespace
}  // namespace sf
