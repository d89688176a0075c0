// Whole-game scenarios of the interface's panels as a player's taps meet them: one panel at a
// time, nothing under an open panel or advert answers, a double tap on "Next level" leaves the
// next intro showing, a Buy the coins cannot pay for changes nothing but says why, and every
// kind of step has its hint.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/play_fixture.h"

namespace {

using sfe2e::Json;
using sfe2e::Object;
using sfe2e::Played;
using sfe2e::Shown;
using sfe2e::Stored;
using sfe2e::TextOf;

class Panels : public sfe2e::PlayFixture {};

const std::string kState = "dump Canvas/LevelMenu/Panel Canvas/Settings/Panel Canvas/LosePanel/Panel Canvas/Intro/Start\n";

// The overlay object exists only once an advert has shown.
bool AdvertUp(const Json& dump) { return dump.at("objects").contains("AdOverlay") && Shown(dump, "AdOverlay"); }

TEST_F(Panels, UnderAnOpenPanelOrAdvertNoButtonAnswers) {
  struct Case {
    const char* what;
    std::string open;  // brings the panel or advert up
    bool menu, sound, advert, lost = false;
  };
  const std::vector<Case> panels = {
      {"level menu", "click Canvas/LevelMenu/Open\n", true, false, false},
      {"sound panel", "click Canvas/Settings/Open\n", false, true, false},
      {"advert", "seconds 0.5\nclick Canvas/Shop/Table/Buy\nframes 3\n", false, false, true},  // once it has loaded
      {"lose panel", "call Game GameManager.InvokeLose\nframes 1\n", false, false, false, true},
  };
  // The buttons a player can see around or under each of them.
  const std::vector<const char*> under = {"Canvas/Intro/Start", "Canvas/Shop/Table/Buy", "Canvas/LevelMenu/Open",
                                          "Canvas/Settings/Open"};
  for (const Case& p : panels) {
    for (const char* button : under) {
      SCOPED_TRACE(std::string(p.what) + " over " + button);
      const std::string state = p.advert ? kState.substr(0, kState.size() - 1) + " AdOverlay\n" : kState;
      Played r = Play("frames 2\n" + p.open + "frames 1\n" + state + "click " + button + "\nframes 2\n" + state);
      ASSERT_EQ(r.status, 0) << r.err;
      ASSERT_EQ(r.dumps.size(), 2u);
      const Json &before = r.dumps[0], &after = r.dumps[1];
      EXPECT_EQ(Shown(before, "Canvas/LevelMenu/Panel"), p.menu);
      EXPECT_EQ(Shown(before, "Canvas/Settings/Panel"), p.sound);
      EXPECT_EQ(AdvertUp(before), p.advert);
      EXPECT_EQ(Shown(before, "Canvas/LosePanel/Panel"), p.lost);
      // The tap went nowhere: the same level, the same panel up, the intro still waiting.
      EXPECT_EQ(after.at("scene"), before.at("scene"));
      EXPECT_EQ(Shown(after, "Canvas/LevelMenu/Panel"), p.menu);
      EXPECT_EQ(Shown(after, "Canvas/Settings/Panel"), p.sound);
      EXPECT_EQ(AdvertUp(after), p.advert);
      EXPECT_EQ(Shown(after, "Canvas/LosePanel/Panel"), p.lost);
      EXPECT_TRUE(Shown(after, "Canvas/Intro/Start"));
    }
  }
}

TEST_F(Panels, OpeningOnePanelClosesTheOther) {
  Played r = Play("frames 2\n"
                  "click Canvas/Settings/Open\nframes 1\n" + kState +
                  "click Canvas/Settings/Panel/Close\nframes 1\n"
                  "click Canvas/LevelMenu/Open\nframes 1\n" + kState +
                  "call Canvas/Settings SettingsBuild.InvokeOpen\nframes 1\n" + kState);
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.dumps.size(), 3u);
  EXPECT_TRUE(Shown(r.dumps[0], "Canvas/Settings/Panel"));
  EXPECT_FALSE(Shown(r.dumps[0], "Canvas/LevelMenu/Panel"));
  EXPECT_TRUE(Shown(r.dumps[1], "Canvas/LevelMenu/Panel"));
  EXPECT_FALSE(Shown(r.dumps[1], "Canvas/Settings/Panel"));
  // The sound panel opened by any way closes the level menu.
  EXPECT_TRUE(Shown(r.dumps[2], "Canvas/Settings/Panel"));
  EXPECT_FALSE(Shown(r.dumps[2], "Canvas/LevelMenu/Panel"));
}

TEST_F(Panels, ADoubleTapOnNextLevelLeavesTheNextIntroShowing) {
  // Level 1 sold outright and its money collected; then two taps on "Next level" a few frames
  // apart, as a quick finger makes them.
  Played r = Play("frames 2\n"
                  "click Canvas/Intro/Start\nframes 1\n"
                  "call Canvas UIManager.SliderUp\ncall Canvas UIManager.SliderUp\ncall Canvas UIManager.SliderUp\nseconds 2\n"
                  "call Canvas UIManager.SliderFull\nseconds 1.2\n"
                  "click Canvas/Bid/Panel/Remaining/Accept\nseconds 3.5\n"
                  "click Canvas/WinPanel/Panel/Next\nframes 6\n"
                  "click Canvas/WinPanel/Panel/Next\nclick Canvas/Intro/Start\nseconds 0.5\n"
                  "dump Canvas/Intro/Start\n");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.dumps.size(), 1u);
  EXPECT_EQ(r.dumps[0].at("scene").at("name"), "Level2");
  EXPECT_TRUE(Shown(r.dumps[0], "Canvas/Intro/Start"));
}

TEST_F(Panels, ABuyTheCoinsCannotPayForChangesNothingAndSaysWhy) {
  const std::string shelf = "Canvas/Shop/Background";
  Played r = Play("frames 2\n"
                  "dump " + shelf + " " + shelf + "/Buy " + shelf + "/Short/Nudge\n"
                  "click " + shelf + "/Buy\nclick " + shelf + "/Short\nframes 1\n"
                  "dump " + shelf + " " + shelf + "/Short/Nudge " + shelf + "/Short/Nudge/Label\n"
                  "seconds 2\n"
                  "dump " + shelf + "/Short/Nudge\n");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.dumps.size(), 3u);
  const Json &before = r.dumps[0], &tapped = r.dumps[1];
  EXPECT_FALSE(Object(before, shelf + "/Buy").at("components").at("Button").at("interactable").get<bool>());
  EXPECT_FALSE(Shown(before, shelf + "/Short/Nudge"));
  // Nothing bought, nothing spent; the nudge says why, then goes.
  EXPECT_EQ(Object(tapped, shelf).at("components").at("UpgradeBackground"),
            Object(before, shelf).at("components").at("UpgradeBackground"));
  EXPECT_EQ(Stored(tapped, "Coin"), 0);
  EXPECT_TRUE(Shown(tapped, shelf + "/Short/Nudge"));
  EXPECT_EQ(TextOf(tapped, shelf + "/Short/Nudge/Label"), "Not enough coins");
  EXPECT_FALSE(Shown(r.dumps[2], shelf + "/Short/Nudge"));
}

TEST_F(Panels, EveryStepKindSaysWhatToDo) {
  // Level 6: a spray step, a scraper swiped up, a stencil; each step's hint alone on show.
  struct Case {
    int step;
    const char* hint;
  };
  const std::vector<Case> cases = {{0, "Spray"}, {1, "Up"}, {3, "Wait"}, {4, "Spray"}};
  const std::vector<std::string> hints = {"Spray", "Wait", "Up", "Down", "Left", "Right"};
  std::string dump = "dump";
  for (const std::string& h : hints) dump += " Canvas/SwipeHint/" + h;
  std::string script = "frames 2\ncall SceneControl SceneControl.OpenLevel Level6\nframes 2\nclick Canvas/Intro/Start\nframes 1\n";
  for (const Case& c : cases) script += "call Sheet Paper.OpenStep " + std::to_string(c.step) + "\nframes 1\n" + dump + "\n";
  Played r = Play(script);
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.dumps.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i)
    for (const std::string& h : hints)
      EXPECT_EQ(Shown(r.dumps[i], "Canvas/SwipeHint/" + h), h == cases[i].hint) << "step " << cases[i].step << ": " << h;
  EXPECT_EQ(TextOf(r.dumps[0], "Canvas/SwipeHint/Spray"), "Spray the shape");
  EXPECT_EQ(TextOf(r.dumps[2], "Canvas/SwipeHint/Wait"), "Wait...");
}

}  // namespace
