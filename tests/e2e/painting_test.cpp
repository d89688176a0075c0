// Whole-game scenarios of the painting level (content/scenes/Level3.json) played by the real
// executable through the headless runner with a scripted finger: the can follows the finger
// and its jet paints, the paint cells under its detector clear the grid, the share step ends
// on painted pixels, the sheets and the bowl end on flicks in their allowed direction.
#include "tests/e2e/play_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

using sfe2e::Json;
using sfe2e::Played;

class PaintingLevel : public sfe2e::PlayFixture {};

const Json& Object(const Json& dump, const std::string& path) { return dump.at("objects").at(path); }
const Json& Component(const Json& dump, const std::string& path, const std::string& type) {
  return Object(dump, path).at("components").at(type);
}
bool Shown(const Json& dump, const std::string& path) { return Object(dump, path).at("activeInHierarchy").get<bool>(); }
const Json& SheetPaper(const Json& dump) { return Component(dump, "Sheet", "Paper"); }
int StepOf(const Json& dump) { return SheetPaper(dump).at("currentStep").get<int>(); }
std::string Caption(const Json& dump) {
  return Component(dump, "Canvas/Steps/Caption", "Text").at("text").get<std::string>();
}

// Screen pixels of a point on the sheet's plane (z = 0), seen by the level's camera: at
// (0, 0, -10), looking along +z with a 60 degree view, on the 540 x 960 screen.
struct Px {
  int x, y;
};
Px OnSheet(float wx, float wy) {
  const float halfH = 10 * std::tan(30 * 3.14159265f / 180), halfW = halfH * 540.0f / 960.0f;
  return {static_cast<int>(std::lround((wx / halfW + 1) * 270)), static_cast<int>(std::lround((wy / halfH + 1) * 480))};
}

// Finger strokes: down at the first point, one frame per step along the points, up at the end.
std::string Stroke(const std::vector<std::pair<float, float>>& points, int framesPerPoint) {
  std::ostringstream s;
  Px p = OnSheet(points[0].first, points[0].second);
  s << "touch began " << p.x << " " << p.y << "\nframes 2\n";
  for (size_t i = 1; i < points.size(); ++i) {
    Px a = OnSheet(points[i - 1].first, points[i - 1].second), b = OnSheet(points[i].first, points[i].second);
    for (int k = 1; k <= framesPerPoint; ++k) {
      int x = a.x + (b.x - a.x) * k / framesPerPoint, y = a.y + (b.y - a.y) * k / framesPerPoint;
      s << "touch moved " << x << " " << y << "\nframes 1\n";
    }
  }
  Px e = OnSheet(points.back().first, points.back().second);
  s << "touch ended " << e.x << " " << e.y << "\nframes 1\n";
  return s.str();
}

// A flick: down, one quiet hold frame, then `dx, dy` pixels within one frame, then up.
std::string Flick(int dx, int dy) {
  std::ostringstream s;
  s << "touch began 270 480\nframes 2\ntouch moved " << 270 + dx << " " << 480 + dy << "\nframes 1\n"
    << "touch ended " << 270 + dx << " " << 480 + dy << "\nframes 1\n";
  return s.str();
}

const std::string kStart =
    "frames 2\n"
    "call SceneControl SceneControl.OpenLevel Level3\n"
    "frames 2\n"
    "click Canvas/Intro/Start\n"
    "frames 1\n";

TEST_F(PaintingLevel, PlayedByTouchAloneFromAFreshStoreToTheWin) {
  const std::string spray = " Tools/Spray Tools/Spray/Nozzle Tools/Spray/Hiss Tools/Spray/Detector";
  // Grid step: the finger lingers over each of the four cells in turn.
  std::string gridStrokes =
      Stroke({{-1, 1}, {-1.2f, 0.8f}, {-0.8f, 1.2f}, {1, 1}, {1.2f, 0.8f}, {0.8f, 1.2f},
              {1, -1}, {1.2f, -0.8f}, {0.8f, -1.2f}, {-1, -1}, {-1.2f, -0.8f}, {-0.8f, -1.2f}},
             6);
  std::string shareStrokes;
  for (float y : {1.4f, 0.9f, 0.45f, 0.0f, -0.45f, -0.9f, -1.4f}) shareStrokes += Stroke({{-1.7f, y}, {1.7f, y}}, 20);
  Played r = Play(kStart +
                  "dump Sheet" + spray + "\n"  // 0: spray step open, can at rest
                  "touch began " + std::to_string(OnSheet(-1, 1).x) + " " + std::to_string(OnSheet(-1, 1).y) + "\n"
                  "frames 1\n"
                  "dump" + spray + " Drag\n"  // 1: began frame: nothing plays yet
                  "frames 3\n"
                  "dump" + spray + " Drag Sheet/Cells/Cell\n"  // 2: held: the jet, the hiss, the can on the finger
                  "touch ended " + std::to_string(OnSheet(-1, 1).x) + " " + std::to_string(OnSheet(-1, 1).y) + "\n"
                  "frames 1\n"
                  "dump" + spray + " Drag\n"  // 3: lifted: all stopped
                  + gridStrokes + "seconds 2\n"
                  "dump Sheet Canvas/Steps/Caption Tools/Hand\n"  // 4: the grid is clear: hand step
                  + Flick(-120, 0) + "seconds 1.2\n"
                  "dump Sheet\n"  // 5: a flick to the left does not move the hand
                  + Flick(120, 0) + "seconds 1.2\n"
                  "dump Sheet Tools/Scrapper\n"  // 6: to the right: carried across, scraper step
                  + Flick(0, 120) + "seconds 1.2\n"
                  "dump Sheet\n"  // 7: newspaper step
                  + Flick(0, -120) + "seconds 1.2\n"
                  "dump Sheet Tools/Bowl\n"  // 8: bowl step
                  + Flick(0, -120) + "seconds 1.2\n"
                  "dump Sheet Tools/Bowl Tools/Bowl/Carry\n"  // 9: the bowl is locked upward: nothing
                  + Flick(0, 120) + "seconds 1.2\n"
                  "dump Sheet Sheet/BowlSymbols/Splash\n"  // 10: stencil step, the bowl's symbol shows
                  "seconds 2.2\n"
                  "dump Sheet Tools/Spray2\n"  // 11: the second can, share mode
                  + shareStrokes + "seconds 5\n"
                  "dump Sheet Canvas/Steps Canvas/WinPanel/Panel Canvas/Bid/Panel\n"  // 12: complete
                  "click Canvas/Bid/Panel/Remaining/Accept\n"
                  "frames 1\n"
                  "dump Canvas/WinPanel/Panel Canvas/WinPanel/Panel/Earned\n");  // 13: sold and won
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.dumps.size(), 14u);
  const std::vector<Json>& d = r.dumps;

  EXPECT_EQ(StepOf(d[0]), 0);
  EXPECT_EQ(SheetPaper(d[0]).at("textureLayer"), "spray");
  EXPECT_TRUE(Shown(d[0], "Tools/Spray"));
  EXPECT_FALSE(Component(d[0], "Tools/Spray/Nozzle", "ParticleSystem").at("isPlaying").get<bool>());

  // The began frame arms the drag but neither moves the can nor starts the jet.
  EXPECT_TRUE(Component(d[1], "Drag", "DragObject").at("isBeganTouch").get<bool>());
  EXPECT_FALSE(Component(d[1], "Tools/Spray", "Spray").at("isPlayParticle").get<bool>());
  EXPECT_EQ(Object(d[1], "Tools/Spray").at("position"), Object(d[0], "Tools/Spray").at("position"));

  // Held: the can stands 2 units in front of the finger's point, the detector on the sheet
  // under it, the jet and the hiss play and the cell under the detector gathers time.
  const Json& can = Object(d[2], "Tools/Spray").at("position");
  EXPECT_NEAR(can[0].get<double>(), -1, 0.02);
  EXPECT_NEAR(can[1].get<double>(), 1, 0.02);
  EXPECT_NEAR(can[2].get<double>(), -2, 1e-4);
  EXPECT_NEAR(Object(d[2], "Tools/Spray/Detector").at("position")[2].get<double>(), 0, 1e-4);
  const Json& jet = Component(d[2], "Tools/Spray/Nozzle", "ParticleSystem");
  EXPECT_TRUE(jet.at("isEmitting").get<bool>());
  EXPECT_GT(jet.at("particleCount").get<int>(), 0);
  EXPECT_TRUE(Component(d[2], "Tools/Spray/Hiss", "SoundSource").at("audible").get<bool>());
  EXPECT_GT(Component(d[2], "Sheet/Cells/Cell", "PaintCube").at("pressTime").get<double>(), 0);

  // Lifted: emission stops (live particles finish their short lives), the hiss pauses.
  EXPECT_FALSE(Component(d[3], "Tools/Spray", "Spray").at("isPlayParticle").get<bool>());
  EXPECT_FALSE(Component(d[3], "Tools/Spray/Nozzle", "ParticleSystem").at("isEmitting").get<bool>());
  EXPECT_FALSE(Component(d[3], "Tools/Spray/Hiss", "SoundSource").at("isPlaying").get<bool>());
  EXPECT_EQ(Component(d[3], "Drag", "DragObject").at("myPressTime"), 0.0);

  // The cells cleared, the step ended by itself at the sheet's next test.
  EXPECT_EQ(StepOf(d[4]), 1);
  EXPECT_EQ(Caption(d[4]), "1/7");
  EXPECT_TRUE(Shown(d[4], "Tools/Hand"));

  // A flick against the hand's direction does nothing; the allowed one carries it across.
  EXPECT_EQ(StepOf(d[5]), 1);
  EXPECT_EQ(StepOf(d[6]), 2);
  EXPECT_TRUE(Shown(d[6], "Tools/Scrapper"));
  EXPECT_EQ(StepOf(d[7]), 3);
  EXPECT_EQ(StepOf(d[8]), 4);
  EXPECT_TRUE(Shown(d[8], "Tools/Bowl"));

  // The bowl pours only upward: a downward flick leaves it armed at rest.
  EXPECT_EQ(StepOf(d[9]), 4);
  EXPECT_EQ(Object(d[9], "Tools/Bowl/Carry").at("position"), Object(d[8], "Tools/Bowl").at("position"));
  EXPECT_TRUE(Component(d[9], "Tools/Bowl", "BowlDrag").at("canDrag").get<bool>());
  EXPECT_EQ(StepOf(d[10]), 5);
  EXPECT_TRUE(Shown(d[10], "Sheet/BowlSymbols/Splash"));

  EXPECT_EQ(StepOf(d[11]), 6);
  EXPECT_TRUE(Shown(d[11], "Tools/Spray2"));

  // The strokes painted the circle blue past the layer's 0.25 of the sheet's pixels, and the
  // last step's end filled the slider and brought up the bidding screen.
  EXPECT_GE(Component(d[12], "Sheet", "CountedColor").at("ratio").get<double>(), 0.25);
  const Json& slider = Component(d[12], "Canvas/Steps", "Slider");
  EXPECT_EQ(slider.at("value"), slider.at("maxValue"));
  EXPECT_TRUE(Shown(d[12], "Canvas/Bid/Panel"));
  EXPECT_FALSE(Shown(d[12], "Canvas/WinPanel/Panel"));
  EXPECT_EQ(d[12].at("store").at("Coin"), 0);

  // Selling the first offer wins at once and saves it.
  const std::string earned = Component(d[13], "Canvas/WinPanel/Panel/Earned", "Text").at("text").get<std::string>();
  ASSERT_EQ(earned.substr(0, 1), "$");
  EXPECT_TRUE(Shown(d[13], "Canvas/WinPanel/Panel"));
  EXPECT_GE(std::stoi(earned.substr(1)), 90);  // Level3's lowest range starts at 90
  EXPECT_EQ(d[13].at("store").at("Coin"), std::stoi(earned.substr(1)));
}

TEST_F(PaintingLevel, ShareStepIsNotEndedByStrokesOffTheCircle) {
  // Skip to the share step through the sheet's own operation, then spray only the corners,
  // outside the circle's mask: the counted share stays under the ratio and the step stays open.
  std::string script = kStart;
  for (int i = 0; i < 6; ++i) script += "call Sheet Paper.NextStep\nframes 1\n";
  script += "seconds 2.5\n";
  for (float y : {1.85f, -1.85f}) script += Stroke({{-1.9f, y}, {1.9f, y}}, 20);
  script += "seconds 3\ndump Sheet\n";
  Played r = Play(script);
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.dumps.size(), 1u);
  EXPECT_EQ(StepOf(r.dumps[0]), 6);
  EXPECT_LT(Component(r.dumps[0], "Sheet", "CountedColor").at("ratio").get<double>(), 0.25);
}

TEST_F(PaintingLevel, TheHissIsSilentWhileAudioIsPausedAndTheJetStillPlays) {
  Px p = OnSheet(0, 0);
  std::string at = std::to_string(p.x) + " " + std::to_string(p.y);
  Played r = Play(kStart +
                  "call Canvas/Settings SoundOnOff.OpenSound\n"
                  "touch began " + at + "\nframes 4\n"
                  "dump Tools/Spray/Hiss Tools/Spray/Nozzle\n"
                  "call Canvas/Settings SoundOnOff.CloseSound\n"
                  "frames 1\n"
                  "dump Tools/Spray/Hiss\n");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.dumps.size(), 2u);
  EXPECT_TRUE(r.dumps[0].at("audio").at("pause").get<bool>());
  const Json& hiss = Component(r.dumps[0], "Tools/Spray/Hiss", "SoundSource");
  EXPECT_TRUE(hiss.at("isPlaying").get<bool>());
  EXPECT_FALSE(hiss.at("audible").get<bool>());
  EXPECT_TRUE(Component(r.dumps[0], "Tools/Spray/Nozzle", "ParticleSystem").at("isEmitting").get<bool>());
  EXPECT_TRUE(Component(r.dumps[1], "Tools/Spray/Hiss", "SoundSource").at("audible").get<bool>());
}

}  // namespace
