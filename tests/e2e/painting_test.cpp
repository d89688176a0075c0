// Whole-game scenarios of the first spray steps (content/scenes/Level1.json, Level2.json)
// played by the real executable through the headless runner with a scripted finger: the can
// follows the finger and its jet paints, the fruit ends its step once it looks painted,
// the share step stays open while the strokes miss its mask. Every level's whole road is
// played in road_test.cpp.
#include "tests/e2e/play_fixture.h"
#include "tests/e2e/road_plan.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

using sfe2e::Json;
using sfe2e::Played;
using sfe2e::Object;
using sfe2e::Shown;
using sfroad::OnSheet;
using sfroad::Px;
using sfroad::Stroke;
using sfroad::FingerFor;
using sfroad::SpotFromFinger;

class PaintingLevel : public sfe2e::PlayFixture {};

const Json& Component(const Json& dump, const std::string& path, const std::string& type) {
  return Object(dump, path).at("components").at(type);
}
const Json& SheetPaper(const Json& dump) { return Component(dump, "Sheet", "Paper"); }
int StepOf(const Json& dump) { return SheetPaper(dump).at("currentStep").get<int>(); }
std::string Caption(const Json& dump) {
  return Component(dump, "Canvas/Steps/Caption", "Text").at("text").get<std::string>();
}

std::string StartOf(const std::string& level) {
  return "frames 2\n"
         "call SceneControl SceneControl.OpenLevel " + level + "\n"
         "frames 2\n"
         "click Canvas/Intro/Start\n"
         "frames 1\n";
}
const std::string kStart = StartOf("Level1");

TEST_F(PaintingLevel, TheGridStepIsPlayedByTouchAlone) {
  const std::string spray = " Tools/Spray Tools/Spray/Nozzle Tools/Spray/Hiss Tools/Spray/Detector";
  // The can is held beside the finger: the finger goes where the paint lands on the points.
  const sfroad::Spot spot = SpotFromFinger(sfe2e::kContent, "scenes/Level1.json");
  const Px first = OnSheet(-1 - spot.x, 1 - spot.y);
  const std::string at = std::to_string(first.x) + " " + std::to_string(first.y);
  // Grid step: the finger sweeps the sheet until the fruit looks painted.
  std::string gridStrokes = sfroad::Sweep(8, false, spot);
  std::string shareStrokes;
  for (float y : {1.4f, 0.9f, 0.45f, 0.0f, -0.45f, -0.9f, -1.4f}) shareStrokes += Stroke(FingerFor({{-1.7f, y}, {1.7f, y}}, spot), 20);
  Played r = Play(kStart +
                  "dump Sheet" + spray + "\n"  // 0: spray step open, can at rest
                  "touch began " + at + "\n"
                  "frames 1\n"
                  "dump" + spray + " Drag\n"  // 1: began frame: nothing plays yet
                  "frames 3\n"
                  "dump" + spray + " Drag Sheet/Cells/Cell\n"  // 2: held: the jet, the hiss, the can on the finger
                  "touch ended " + at + "\n"
                  "frames 1\n"
                  "dump" + spray + " Drag\n"  // 3: lifted: all stopped
                  + gridStrokes + "seconds 2\n"
                  "dump Sheet Canvas/Steps/Caption Tools/Scrapper\n");  // 4: the fruit is painted: scraper step
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.dumps.size(), 5u);
  const std::vector<Json>& d = r.dumps;

  EXPECT_EQ(StepOf(d[0]), 0);
  EXPECT_EQ(SheetPaper(d[0]).at("textureLayer"), "spray");
  EXPECT_TRUE(Shown(d[0], "Tools/Spray"));
  EXPECT_FALSE(Component(d[0], "Tools/Spray/Nozzle", "ParticleSystem").at("isPlaying").get<bool>());

  // The began frame arms the drag but neither moves the can nor starts the jet.
  EXPECT_TRUE(Component(d[1], "Drag", "DragObject").at("isBeganTouch").get<bool>());
  EXPECT_FALSE(Component(d[1], "Tools/Spray", "Spray").at("isPlayParticle").get<bool>());
  EXPECT_EQ(Object(d[1], "Tools/Spray").at("position"), Object(d[0], "Tools/Spray").at("position"));

  // Held: the can stands at the drag's offset from the finger's point, the detector on the
  // sheet where the jet lands, the jet and the hiss play and the cell under the detector
  // gathers time.
  const Json& can = Object(d[2], "Tools/Spray").at("position");
  const Json& offset = Component(d[2], "Tools/Spray", "Spray").at("offset");
  EXPECT_NEAR(can[0].get<double>(), -1 - spot.x + offset[0].get<double>(), 0.02);
  EXPECT_NEAR(can[1].get<double>(), 1 - spot.y + offset[1].get<double>(), 0.02);
  EXPECT_NEAR(can[2].get<double>(), offset[2].get<double>(), 1e-4);
  const Json& detector = Object(d[2], "Tools/Spray/Detector").at("position");
  EXPECT_NEAR(detector[0].get<double>(), -1, 0.02);
  EXPECT_NEAR(detector[1].get<double>(), 1, 0.02);
  EXPECT_NEAR(detector[2].get<double>(), 0, 1e-4);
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

  // The fruit painted, the step ended by itself at the sheet's next test.
  EXPECT_EQ(StepOf(d[4]), 1);
  EXPECT_EQ(Caption(d[4]), "1/4");
  EXPECT_TRUE(Shown(d[4], "Tools/Scrapper"));
}

TEST_F(PaintingLevel, ShareStepIsNotEndedByStrokesOffTheCircle) {
  // Level 2 opens on the flag's cloth in share mode; spray only the top and bottom edges,
  // outside the cloth's mask: the counted share stays under the ratio and the step stays open.
  std::string script = StartOf("Level2") + "seconds 2.5\n";
  const sfroad::Spot spot = SpotFromFinger(sfe2e::kContent, "scenes/Level2.json");
  for (float y : {1.85f, -1.85f}) script += Stroke(FingerFor({{-1.9f, y}, {1.9f, y}}, spot), 20);
  script += "seconds 3\ndump Sheet\n";
  Played r = Play(script);
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.dumps.size(), 1u);
  EXPECT_EQ(StepOf(r.dumps[0]), 0);
  EXPECT_LT(Component(r.dumps[0], "Sheet", "CountedColor").at("ratio").get<double>(), 0.1);  // the cloth needs 0.16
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
