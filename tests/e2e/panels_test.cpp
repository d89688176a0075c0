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

namespace {

// A finger down on the middle of the sheet, drawing there for half a second (still down).
std::string Stroke() {
  std::string s = "touch began 250 470\nframes 1\n";
  for (int i = 1; i <= 30; ++i)
    s += "touch moved " + std::to_string(250 + (i % 10) * 6) + " " + std::to_string(470 + (i % 7) * 5) + "\nframes 1\n";
  return s;
}

double Painted(const Json& dump) { return Object(dump, "Sheet").at("components").at("CountedColor").at("ratio").get<double>(); }

TEST_F(Panels, UnderAnOpenPanelOrAdvertTheFingerPaintsNothing) {
  struct Case {
    const char* what;
    std::string open;
    bool paints = false;
  };
  const std::vector<Case> cases = {
      {"nothing open", "", true},
      {"level menu", "click Canvas/LevelMenu/Open\nframes 1\n"},
      {"sound panel", "click Canvas/Settings/Open\nframes 1\n"},
      {"lose panel", "call Game GameManager.InvokeLose\nframes 1\n"},
      // The shelves put back, so that the table shelf may show its advert in play.
      {"advert", "call Canvas/Shop Animator.Play Show\nframes 1\ncall Canvas/Shop/Table UpgradeTable.Sell\nframes 2\n"},
  };
  const std::string state = "dump Sheet Touch Drag Tools/Spray\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The level started and its spray can up; the advert has had time to load.
    Played r = Play("frames 2\nclick Canvas/Intro/Start\nseconds 1\n" + c.open + state + Stroke() +
                    state + "touch ended 280 490\nframes 1\n" + state);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.dumps.size(), 3u);
    const Json &before = r.dumps[0], &held = r.dumps[1], &after = r.dumps[2];
    EXPECT_EQ(Object(held, "Touch").at("components").at("TouchController").at("isTouch").get<bool>(), c.paints);
    EXPECT_EQ(Object(held, "Tools/Spray").at("components").at("Spray").at("isPlayParticle").get<bool>(), c.paints);
    if (c.paints) EXPECT_GT(Painted(after), Painted(before) + 0.001);
    else EXPECT_EQ(Painted(after), Painted(before));
    EXPECT_EQ(Object(after, "Drag").at("position"), Object(before, "Drag").at("position"));
  }
}

TEST_F(Panels, APanelComingUpUnderAFingerTakesItFromThePainting) {
  // The lose panel comes up while the spray is held: the can stops there, and the rest of the
  // stroke paints nothing.
  const std::string state = "dump Sheet Touch Tools/Spray\n";
  Played r = Play("frames 2\nclick Canvas/Intro/Start\nseconds 1\n" + Stroke() + state +
                  "call Game GameManager.InvokeLose\nframes 1\n" + state + Stroke().substr(Stroke().find('\n', 20) + 1) + state);
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.dumps.size(), 3u);
  EXPECT_TRUE(Object(r.dumps[0], "Tools/Spray").at("components").at("Spray").at("isPlayParticle").get<bool>());
  for (size_t i : {1u, 2u}) {
    EXPECT_FALSE(Object(r.dumps[i], "Tools/Spray").at("components").at("Spray").at("isPlayParticle").get<bool>()) << i;
    EXPECT_FALSE(Object(r.dumps[i], "Touch").at("components").at("TouchController").at("isTouch").get<bool>()) << i;
  }
  EXPECT_EQ(Painted(r.dumps[2]), Painted(r.dumps[1]));
}

TEST_F(Panels, ASaleTakenWhileTheBiddingScreenPopsInClosesIt) {
  // "Sell" tapped in the screen's first tenth of a second: its pop-in must not bring it back
  // over the win panel.
  Played r = Play("frames 2\nclick Canvas/Intro/Start\nframes 1\n"
                  "call Canvas UIManager.SliderUp\ncall Canvas UIManager.SliderUp\ncall Canvas UIManager.SliderUp\nseconds 2\n"
                  "call Canvas UIManager.SliderFull\nframes 70\ndump Canvas/Bid Canvas/Bid/Panel\n"
                  "click Canvas/Bid/Panel/Remaining/Accept\nseconds 2\ndump Canvas/Bid/Panel Canvas/WinPanel/Panel\n");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.dumps.size(), 2u);
  ASSERT_TRUE(Shown(r.dumps[0], "Canvas/Bid/Panel"));
  ASSERT_LT(Object(r.dumps[0], "Canvas/Bid").at("components").at("Animator").at("normalizedTime").get<double>(), 1.0);
  EXPECT_FALSE(Shown(r.dumps[1], "Canvas/Bid/Panel"));
  EXPECT_TRUE(Shown(r.dumps[1], "Canvas/WinPanel/Panel"));
}

TEST_F(Panels, TheFirstLevelsFingerShowsUntilTheFirstStrokeAndNeverAgain) {
  const std::string finger = "Canvas/SwipeHint/Spray/Finger";
  const std::string state = "dump " + finger + "\n";
  Played r = Play("frames 2\nclick Canvas/Intro/Start\nseconds 1\n" + state +
                  // A tap on a button is no stroke.
                  "click Canvas/LevelMenu/Open\nframes 1\nclick Canvas/LevelMenu/Panel/Close\nframes 1\n" + state +
                  "touch began 250 470\nframes 1\ntouch moved 270 480\nframes 1\ntouch ended 270 480\nframes 1\n" + state +
                  "restart\nframes 2\nclick Canvas/Intro/Start\nseconds 1\ndump Canvas/SwipeHint/Spray " + finger + "\n");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.dumps.size(), 4u);
  EXPECT_EQ(r.dumps[0].at("scene").at("name"), "Level1");
  EXPECT_TRUE(Shown(r.dumps[0], finger));
  EXPECT_TRUE(Shown(r.dumps[1], finger));
  EXPECT_FALSE(r.dumps[1].at("store").contains("FingerHint"));
  EXPECT_FALSE(Shown(r.dumps[2], finger));
  EXPECT_EQ(Stored(r.dumps[2], "FingerHint"), 1);
  EXPECT_EQ(r.dumps[3].at("scene").at("name"), "Level1");
  EXPECT_TRUE(Shown(r.dumps[3], "Canvas/SwipeHint/Spray"));
  EXPECT_FALSE(Shown(r.dumps[3], finger));
}

}  // namespace
