// Whole-game scenarios: the shipped content in content/ played by the real executable through
// the headless runner, on a fresh store folder per test, checked through the runner's dumps.
// Level1 and Level2 have no sheet: a script fills the step slider with the interface hub's own
// operations (content/README.md), and the complete picture brings up the bidding screen.
#include "tests/e2e/play_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/sprayfair/runner.h"
#include "platform/audio/audio.h"
#include "platform/store/file_store.h"

namespace {

using sfe2e::Json;
using sfe2e::kContent;
using sfe2e::Played;
using sfe2e::Interactable;
using sfe2e::Object;
using sfe2e::Shown;
using sfe2e::Stored;
using sfe2e::TextOf;



// The HUD paths most scenarios look at.
const std::string kHud =
    "Canvas/LevelCaption Canvas/Wallet/Total Canvas/Wallet/Pending Canvas/Steps Canvas/Steps/Caption";

class WholeGame : public sfe2e::PlayFixture {};

int SceneIndex(const Json& dump) { return dump.at("scene").at("index").get<int>(); }

// Start, then the slider filled as the sheet will fill it: three steps, then full.
const std::string kStartAndThreeSteps =
    "click Canvas/Intro/Start\n"
    "frames 1\n"
    "call Canvas UIManager.SliderUp\n"
    "call Canvas UIManager.SliderUp\n"
    "call Canvas UIManager.SliderUp\n"
    "seconds 2\n";
const std::string kPlayToComplete = kStartAndThreeSteps + "call Canvas UIManager.SliderFull\n";
// The glide from 3 to 4 lands after about 1.1 s and brings up the bidding screen; selling the
// first offer wins at once.
const std::string kSellFirstOffer = "seconds 1.2\nclick Canvas/Bid/Panel/Remaining/Accept\n";

// Timings after the win, from the content: the money animation starts 1 s after it, its coins
// fly for 0.8 s and it ends after 1.5 s (about 2.5 s).
const std::string kToMoneyCollected = "seconds 3\n";

// The amount the win panel shows as earned ("$57" -> 57).
int Earned(const Json& dump) {
  std::string text = TextOf(dump, "Canvas/WinPanel/Panel/Earned");
  EXPECT_EQ(text.substr(0, 1), "$");
  return text.size() > 1 ? std::stoi(text.substr(1)) : -1;
}

TEST_F(WholeGame, AFreshStorePlaysTheFirstLevelToAWinAndResumesAtTheNext) {
  Played r = Play("frames 2\n"
               "dump " + kHud + " Canvas/Intro/Start\n" + kStartAndThreeSteps +
               "dump Canvas/Intro/Start Canvas/Steps Canvas/Steps/Caption Canvas/WinPanel/Panel/Earned\n"
               "call Canvas UIManager.SliderFull\n"
               "seconds 2\n"  // the glide has landed; the bidding screen waits for the player
               "dump " + kHud + " Canvas/WinPanel/Panel Canvas/WinPanel/Panel/Earned Canvas/Bid/Panel Canvas/Bid/Panel/Offer\n"
               "click Canvas/Bid/Panel/Remaining/Accept\n"
               "frames 1\n"
               "dump Canvas/WinPanel/Panel Canvas/Wallet/Total Canvas/WinPanel/Panel/LevelCaption Canvas/WinPanel/Panel/Earned Canvas/Bid/Panel\n"
               "seconds 3\n"
               "dump " + kHud + " Canvas/WinPanel/Panel/Total\n"
               "restart\n"
               "frames 2\n"
               "dump " + kHud + "\n");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.dumps.size(), 6u);

  // Boot: the keys are made and the first level scene runs with its captions written.
  const Json& boot = r.dumps[0];
  EXPECT_EQ(boot["scene"], Json::parse(R"({"index": 1, "name": "Level1"})"));
  EXPECT_EQ(Stored(boot, "Coin"), 0);
  EXPECT_EQ(Stored(boot, "SoundMute"), 1);
  EXPECT_EQ(Stored(boot, "LevelId"), 1);
  EXPECT_EQ(Stored(boot, "FirstLevel"), 1);
  EXPECT_EQ(TextOf(boot, "Canvas/LevelCaption"), "Level 1");
  EXPECT_EQ(TextOf(boot, "Canvas/Wallet/Total"), "$0");
  EXPECT_EQ(TextOf(boot, "Canvas/Wallet/Pending"), "This level $0");
  EXPECT_EQ(TextOf(boot, "Canvas/Steps/Caption"), "0/4");
  EXPECT_TRUE(Shown(boot, "Canvas/Intro/Start"));
  EXPECT_TRUE(boot["log"].empty()) << boot["log"];

  // Three steps: the start button is gone, the slider glides to 3 and nothing is earned yet.
  const Json& steps = r.dumps[1];
  EXPECT_FALSE(Shown(steps, "Canvas/Intro/Start"));
  EXPECT_EQ(TextOf(steps, "Canvas/Steps/Caption"), "3/4");
  EXPECT_FLOAT_EQ(Object(steps, "Canvas/Steps")["components"]["Slider"]["value"].get<float>(), 3.0f);
  EXPECT_EQ(TextOf(steps, "Canvas/WinPanel/Panel/Earned"), "");

  // Full slider: the complete picture brings up the bidding screen; nothing is earned yet.
  const Json& complete = r.dumps[2];
  EXPECT_EQ(TextOf(complete, "Canvas/Steps/Caption"), "4/4");
  EXPECT_FLOAT_EQ(Object(complete, "Canvas/Steps")["components"]["Slider"]["value"].get<float>(), 4.0f);
  EXPECT_TRUE(Shown(complete, "Canvas/Bid/Panel"));
  EXPECT_EQ(TextOf(complete, "Canvas/WinPanel/Panel/Earned"), "");
  EXPECT_EQ(TextOf(complete, "Canvas/Wallet/Pending"), "This level $0");
  EXPECT_EQ(Stored(complete, "Coin"), 0);
  EXPECT_EQ(Stored(complete, "LevelId"), 1);
  EXPECT_FALSE(Shown(complete, "Canvas/WinPanel/Panel"));
  const std::string offer = TextOf(complete, "Canvas/Bid/Panel/Offer");

  // Sold: the screen closes, the win saves the coins and the next level; the "$" labels wait
  // for the money animation.
  const Json& won = r.dumps[3];
  const int coins = Earned(won);
  EXPECT_EQ("$" + std::to_string(coins), offer);
  EXPECT_GE(coins, 30);  // Level1's lowest range starts at 30
  EXPECT_FALSE(Shown(won, "Canvas/Bid/Panel"));
  EXPECT_EQ(Stored(won, "Coin"), coins);
  EXPECT_EQ(Stored(won, "LevelId"), 2);
  EXPECT_TRUE(Shown(won, "Canvas/WinPanel/Panel"));
  EXPECT_EQ(TextOf(won, "Canvas/WinPanel/Panel/LevelCaption"), "Level 1");
  EXPECT_EQ(TextOf(won, "Canvas/Wallet/Total"), "$0");

  // The money animation has ended: every wallet label shows the saved coins.
  const std::string total = "$" + std::to_string(coins);
  const Json& collected = r.dumps[4];
  EXPECT_EQ(Stored(collected, "Coin"), coins);
  EXPECT_EQ(TextOf(collected, "Canvas/Wallet/Total"), total);
  EXPECT_EQ(TextOf(collected, "Canvas/WinPanel/Panel/Total"), total);
  EXPECT_EQ(TextOf(collected, "Canvas/Wallet/Pending"), "This level $0");

  // A restart resumes at the level stored under "LevelId", the next one, with the saved coins.
  const Json& resumed = r.dumps[5];
  EXPECT_EQ(SceneIndex(resumed), Stored(resumed, "LevelId"));
  EXPECT_EQ(SceneIndex(resumed), 2);
  EXPECT_EQ(TextOf(resumed, "Canvas/LevelCaption"), "Level 2");
  EXPECT_EQ(TextOf(resumed, "Canvas/Wallet/Total"), total);
  EXPECT_EQ(TextOf(resumed, "Canvas/Steps/Caption"), "0/4");
}

TEST_F(WholeGame, TheNextLevelButtonLeadsOnAndTheStoredLevelIsWhereTheGameResumes) {
  Played r = Play("frames 2\n"
               "click Canvas/WinPanel/Panel/Next\n"  // hidden until the win: no effect
               "frames 2\n"
               "dump\n" +
               kPlayToComplete + kSellFirstOffer + kToMoneyCollected +
               "dump Canvas/WinPanel/Panel/Earned\n"
               "click Canvas/WinPanel/Panel/Next\n"
               "seconds 0.5\n"
               "dump " + kHud + "\n" +
               kPlayToComplete + kSellFirstOffer + kToMoneyCollected +
               "dump Canvas/Wallet/Total Canvas/WinPanel/Panel/Earned\n"
               "click Canvas/WinPanel/Panel/Next\n"  // on to the painting level (its own scenarios: painting_test)
               "seconds 0.5\n"
               "dump Canvas/LevelCaption\n");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.dumps.size(), 5u);
  EXPECT_EQ(SceneIndex(r.dumps[0]), 1);
  const int first = Earned(r.dumps[1]);

  const Json& level2 = r.dumps[2];
  EXPECT_EQ(level2["scene"], Json::parse(R"({"index": 2, "name": "Level2"})"));
  EXPECT_EQ(TextOf(level2, "Canvas/LevelCaption"), "Level 2");
  EXPECT_EQ(TextOf(level2, "Canvas/Wallet/Total"), "$" + std::to_string(first));
  EXPECT_EQ(TextOf(level2, "Canvas/Steps/Caption"), "0/4");

  // Level 2 sells for its own amount on top of the saved coins.
  const int both = first + Earned(r.dumps[3]);
  EXPECT_EQ(Stored(r.dumps[3], "Coin"), both);
  EXPECT_EQ(Stored(r.dumps[3], "LevelId"), 3);
  EXPECT_EQ(TextOf(r.dumps[3], "Canvas/Wallet/Total"), "$" + std::to_string(both));
  EXPECT_EQ(SceneIndex(r.dumps[4]), 3);
  EXPECT_EQ(TextOf(r.dumps[4], "Canvas/LevelCaption"), "Level 3");

  // A store that names Level2 under "LevelId" boots straight into it, and the boot rewrites
  // neither level key.
  {
    std::string diagnostic;
    auto store = sf::FileStore::Open(StoreFolder(), &diagnostic);
    ASSERT_TRUE(diagnostic.empty()) << diagnostic;
    store->SetInt("LevelId", 2);
  }
  r = Play("frames 2\ndump " + kHud + "\n");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.dumps.size(), 1u);
  EXPECT_EQ(SceneIndex(r.dumps[0]), 2);
  EXPECT_EQ(Stored(r.dumps[0], "LevelId"), 2);
  EXPECT_EQ(Stored(r.dumps[0], "FirstLevel"), 1);
  EXPECT_EQ(TextOf(r.dumps[0], "Canvas/LevelCaption"), "Level 2");
  EXPECT_EQ(TextOf(r.dumps[0], "Canvas/Wallet/Total"), "$" + std::to_string(both));
}

TEST_F(WholeGame, TheSoundSwitchIsRememberedAcrossARestart) {
  const std::string buttons = "Canvas/Settings/Panel Canvas/Settings/Panel/SoundOn Canvas/Settings/Panel/SoundOff";
  Played r = Play("frames 2\n"
               "dump " + buttons + "\n"
               "click Canvas/Settings/Panel/SoundOn\n"  // the panel is closed: no effect
               "click Canvas/Settings/Open\n"
               "click Canvas/Settings/Panel/SoundOn\n"
               "frames 1\n"
               "dump " + buttons + "\n"
               "restart\n"
               "frames 2\n"
               "dump " + buttons + "\n");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.dumps.size(), 3u);
  auto self = [](const Json& d, const std::string& path) { return Object(d, path).at("active").get<bool>(); };

  EXPECT_EQ(Stored(r.dumps[0], "SoundMute"), 1);
  EXPECT_FALSE(Shown(r.dumps[0], "Canvas/Settings/Panel"));
  EXPECT_TRUE(self(r.dumps[0], "Canvas/Settings/Panel/SoundOn"));
  EXPECT_FALSE(self(r.dumps[0], "Canvas/Settings/Panel/SoundOff"));

  EXPECT_EQ(Stored(r.dumps[1], "SoundMute"), 0);
  EXPECT_FALSE(Shown(r.dumps[1], "Canvas/Settings/Panel/SoundOn"));
  EXPECT_TRUE(Shown(r.dumps[1], "Canvas/Settings/Panel/SoundOff"));

  // After the restart the switch comes up silent, the settings panel closed again.
  EXPECT_EQ(Stored(r.dumps[2], "SoundMute"), 0);
  EXPECT_FALSE(Shown(r.dumps[2], "Canvas/Settings/Panel"));
  EXPECT_FALSE(self(r.dumps[2], "Canvas/Settings/Panel/SoundOn"));
  EXPECT_TRUE(self(r.dumps[2], "Canvas/Settings/Panel/SoundOff"));

  // The dumps do not carry the global audio pause, so the same store is booted once more
  // in-process, where the engine can be asked.
  std::string diagnostic;
  auto store = sf::FileStore::Open(StoreFolder(), &diagnostic);
  ASSERT_TRUE(diagnostic.empty()) << diagnostic;
  auto paused = [&](const std::string& script) {
    sf::RunnerOptions options;
    options.content = kContent;
    options.store = store.get();
    sf::Runner runner(std::move(options));
    std::istringstream in(script);
    std::ostringstream out, err;
    EXPECT_EQ(runner.Run(in, out, err), 0) << err.str();
    return runner.engine() && runner.engine()->Service<sf::AudioOutput>().pause();
  };
  EXPECT_TRUE(paused("frames 2\n"));
  EXPECT_FALSE(paused("frames 2\nclick Canvas/Settings/Open\nclick Canvas/Settings/Panel/SoundOff\nframes 1\n"));
  EXPECT_EQ(store->GetInt("SoundMute"), 1);
}

TEST_F(WholeGame, TheLevelMenuOpensOnlyTheLevelsReached) {
  const std::string menu =
      "Canvas/LevelMenu/Panel/Level1 Canvas/LevelMenu/Panel/Level1/Lock Canvas/LevelMenu/Panel/Level1/Label "
      "Canvas/LevelMenu/Panel/Level2 Canvas/LevelMenu/Panel/Level2/Lock";
  Played r = Play("frames 2\n"
               "click Canvas/LevelMenu/Open\n"
               "dump " + menu + "\n"
               "click Canvas/LevelMenu/Panel/Level2\n"  // locked: ignored
               "frames 2\n"
               "dump\n"
               "call SceneControl SceneControl.NextLevel\n"  // reach level 2 without playing it
               "frames 2\n"
               "click Canvas/LevelMenu/Open\n"
               "click Canvas/LevelMenu/Panel/Level1\n"
               "frames 2\n"
               "click Canvas/LevelMenu/Open\n"
               "dump " + menu + "\n"
               "click Canvas/LevelMenu/Panel/Level2\n"
               "frames 2\n"
               "dump\n");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.dumps.size(), 4u);

  const Json& first = r.dumps[0];
  EXPECT_EQ(Stored(first, "Level1"), 1);
  EXPECT_EQ(Stored(first, "Level2"), 0);
  EXPECT_EQ(TextOf(first, "Canvas/LevelMenu/Panel/Level1/Label"), "1");
  EXPECT_TRUE(Interactable(first, "Canvas/LevelMenu/Panel/Level1"));
  EXPECT_FALSE(Shown(first, "Canvas/LevelMenu/Panel/Level1/Lock"));
  EXPECT_FALSE(Interactable(first, "Canvas/LevelMenu/Panel/Level2"));
  EXPECT_TRUE(Shown(first, "Canvas/LevelMenu/Panel/Level2/Lock"));
  EXPECT_EQ(SceneIndex(r.dumps[1]), 1);

  // Back in level 1 after level 2 was reached: its button stays open, without the lock.
  const Json& again = r.dumps[2];
  EXPECT_EQ(SceneIndex(again), 1);
  EXPECT_EQ(Stored(again, "Level2"), 1);
  EXPECT_TRUE(Interactable(again, "Canvas/LevelMenu/Panel/Level2"));
  EXPECT_FALSE(Shown(again, "Canvas/LevelMenu/Panel/Level2/Lock"));
  EXPECT_EQ(SceneIndex(r.dumps[3]), 2);
}

TEST_F(WholeGame, TheMoneyAnimationFliesPooledCoinsAndSavesWhatIsPendingAtItsEnd) {
  const std::string anim =
      "Canvas/WinPanel/Panel/MoneyAnim Canvas/WinPanel/Panel/Next Canvas/Wallet/Total Canvas/Wallet/Pending "
      "Canvas/MoneyFly/MoneyUI[0] Canvas/MoneyFly/MoneyUI[2] Canvas/MoneyFly/MoneyUI[3]";
  Played r = Play("frames 2\n" + kPlayToComplete + kSellFirstOffer +
               "seconds 0.9\n"  // won; the money animation starts 1 s after the win
               "dump " + anim + "\n"
               "call Canvas UIManager.AddCoin 30\n"  // a late reward, as a doubled offer would bind it
               "seconds 0.4\n"
               "click Canvas/WinPanel/Panel/Next\n"  // not yet: the money is still flying
               "frames 1\n"
               "dump " + anim + "\n"
               "seconds 1.5\n"
               "dump " + anim + "\n");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.dumps.size(), 3u);

  const Json& won = r.dumps[0];
  const int sold = Stored(won, "Coin");
  EXPECT_GT(sold, 0);
  EXPECT_TRUE(Shown(won, "Canvas/WinPanel/Panel/MoneyAnim"));
  EXPECT_FALSE(Interactable(won, "Canvas/WinPanel/Panel/Next"));
  EXPECT_FALSE(Shown(won, "Canvas/MoneyFly/MoneyUI[0]"));

  // Flying: three of the five pooled coins are out, in pool order; the level cannot be left.
  const Json& flying = r.dumps[1];
  EXPECT_EQ(SceneIndex(flying), 1);
  EXPECT_TRUE(Shown(flying, "Canvas/MoneyFly/MoneyUI[0]"));
  EXPECT_TRUE(Shown(flying, "Canvas/MoneyFly/MoneyUI[2]"));
  EXPECT_FALSE(Shown(flying, "Canvas/MoneyFly/MoneyUI[3]"));
  EXPECT_EQ(Stored(flying, "Coin"), sold);
  EXPECT_EQ(TextOf(flying, "Canvas/Wallet/Pending"), "This level $30");

  // Its end saves the pending coins, redraws the wallet, frees the next button and goes away;
  // the coins are back in their pool.
  const Json& done = r.dumps[2];
  EXPECT_EQ(Stored(done, "Coin"), sold + 30);
  EXPECT_EQ(TextOf(done, "Canvas/Wallet/Total"), "$" + std::to_string(sold + 30));
  EXPECT_EQ(TextOf(done, "Canvas/Wallet/Pending"), "This level $0");
  EXPECT_FALSE(Shown(done, "Canvas/WinPanel/Panel/MoneyAnim"));
  EXPECT_TRUE(Interactable(done, "Canvas/WinPanel/Panel/Next"));
  EXPECT_FALSE(Shown(done, "Canvas/MoneyFly/MoneyUI[0]"));
  EXPECT_FALSE(Shown(done, "Canvas/MoneyFly/MoneyUI[2]"));
  // Only the sheet's own periodic "Paint" lines, no fault.
  for (const Json& line : done["log"]) EXPECT_EQ(line.get<std::string>().rfind("Paint", 0), 0u) << line;
}

TEST_F(WholeGame, ALostLevelShowsTheRetryPanelSavesASecondLaterAndRetries) {
  Played r = Play("frames 2\n"
               "click Canvas/Intro/Start\n"
               "call Canvas UIManager.AddCoin 20\n"
               "call Game GameManager.InvokeLose\n"
               "frames 1\n"
               "dump Canvas/LosePanel/Panel\n"
               "seconds 1.1\n"
               "dump\n"
               "click Canvas/LosePanel/Panel/Retry\n"
               "frames 2\n"
               "dump Canvas/LosePanel/Panel Canvas/Intro/Start Canvas/Wallet/Total\n");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.dumps.size(), 3u);
  EXPECT_TRUE(Shown(r.dumps[0], "Canvas/LosePanel/Panel"));
  EXPECT_EQ(Stored(r.dumps[0], "Coin"), 0);
  EXPECT_EQ(Stored(r.dumps[1], "Coin"), 20);
  // The same level again, from its start.
  EXPECT_EQ(SceneIndex(r.dumps[2]), 1);
  EXPECT_FALSE(Shown(r.dumps[2], "Canvas/LosePanel/Panel"));
  EXPECT_TRUE(Shown(r.dumps[2], "Canvas/Intro/Start"));
  EXPECT_EQ(TextOf(r.dumps[2], "Canvas/Wallet/Total"), "$20");
}

}  // namespace
