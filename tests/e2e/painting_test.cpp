// Whole-game scenario of the painting level (content/scenes/Level3.json) played by the real
// executable through the headless runner: every step kind opens with its tool, mask, preview
// and colour, and ends the way its kind ends. The spray can's own motion comes later, so the
// script plays each can's authored "Sweep" clip, which carries its nozzle over the sheet;
// the hand, scraper, newspaper and bowl steps end by their tools' Done buttons.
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

namespace {

using sfe2e::Json;
using sfe2e::kContent;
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
bool Logged(const Json& dump, const std::string& line) {
  for (const Json& l : dump.at("log"))
    if (l == line) return true;
  return false;
}

// What the sheet shows of the open step: its kind, the tool handed out and its textures.
struct OpenStep {
  int step;
  const char* kind;
  const char* tool;
  const char* picture;  // file name under textures/masks/ and textures/previews/
};

void ExpectOpen(const Json& dump, const OpenStep& want) {
  SCOPED_TRACE(std::string("step ") + std::to_string(want.step) + " (" + want.kind + ")");
  const Json& paper = SheetPaper(dump);
  EXPECT_EQ(paper.at("currentStep"), want.step);
  EXPECT_EQ(paper.at("textureLayer"), want.kind);
  EXPECT_EQ(paper.at("activeTool"), want.tool);
  EXPECT_TRUE(Shown(dump, want.tool));
  EXPECT_EQ(Component(dump, "Sheet", "PaintMask").at("texture"), std::string("textures/masks/") + want.picture + ".png");
  EXPECT_EQ(Component(dump, "Sheet/Preview", "SpriteDisplay").at("sprite"),
            std::string("textures/previews/") + want.picture + ".png");
  // The slider's target counts the steps ended so far.
  EXPECT_EQ(Caption(dump), std::to_string(want.step) + "/7");
}

TEST_F(PaintingLevel, EveryStepKindOpensAndEndsItsOwnWayUntilThePictureIsCompleteAndWon) {
  const std::string open = " Sheet Sheet/Preview Canvas/Steps/Caption ";
  const std::string tools = " Tools Tools/Spray Tools/Spray2 Tools/Hand Tools/Scrapper Tools/NewsPaper Tools/Bowl Tools/Stencil";
  Played r = Play(
      "frames 2\n"
      "call SceneControl SceneControl.OpenLevel Level3\n"
      "frames 2\n"
      "dump" + open + tools + " Sheet/Finish\n"  // 0: before the start
      "click Canvas/Intro/Start\n"
      "frames 1\n"
      "dump" + open + tools + "\n"  // 1: spray, grid mode
      "seconds 3\n"
      "dump Sheet\n"  // 2: nothing sprayed yet
      "call Tools/Spray/Nozzle Animator.Play Sweep\n"
      "seconds 4\n"
      "dump" + open + tools + "\n"  // 3: hand
      "click Tools/Hand/Done\n"
      "click Tools/Hand/Done\n"  // the hand is put away by the first: its button no longer answers
      "frames 1\n"
      "dump" + open + tools + "\n"  // 4: scraper
      "click Tools/Scrapper/Done\n"
      "frames 1\n"
      "dump" + open + tools + "\n"  // 5: newspaper
      "click Tools/NewsPaper/Done\n"
      "frames 1\n"
      "dump" + open + tools + "\n"  // 6: bowl
      "click Tools/Bowl/Done\n"
      "frames 1\n"
      "dump" + open + tools + " Sheet/BowlSymbols/Splash Sheet/StencilSymbols/Star\n"  // 7: stencil
      "seconds 1\n"
      "dump Sheet Sheet/StencilSymbols/Star\n"  // 8: stencil pressing
      "seconds 1.1\n"
      "dump" + open + tools + "\n"  // 9: spray, share mode
      "seconds 3\n"
      "dump Sheet\n"  // 10: share not reached
      "call Tools/Spray2/Nozzle Animator.Play Sweep\n"
      "seconds 4.6\n"
      "dump Sheet Canvas/Steps/Caption Sheet/BowlSymbols/Splash Sheet/StencilSymbols/Star\n"  // 11: symbols cleared
      "seconds 3\n"
      "dump Canvas/Steps Canvas/Steps/Caption Sheet/Finish Canvas/WinPanel/Panel" + tools + "\n"  // 12: complete
      "seconds 6\n"
      "click Canvas/WinPanel/Panel/Next\n"
      "frames 2\n"
      "dump Canvas/LevelCaption\n");  // 13: round to level 1
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.dumps.size(), 14u);
  const std::vector<Json>& d = r.dumps;

  // The level is loaded, the recipe's seven steps set the slider; no step is open yet and every
  // tool waits hidden.
  EXPECT_EQ(d[0]["scene"], Json::parse(R"({"index": 3, "name": "Level3"})"));
  EXPECT_TRUE(d[0]["log"].empty()) << d[0]["log"];
  EXPECT_EQ(SheetPaper(d[0]).at("lengthStep"), 7);
  EXPECT_EQ(SheetPaper(d[0]).at("textureLayer"), "");
  EXPECT_EQ(Caption(d[0]), "0/7");
  for (const char* tool : {"Tools/Spray", "Tools/Spray2", "Tools/Hand", "Tools/Stencil"}) EXPECT_FALSE(Shown(d[0], tool)) << tool;
  EXPECT_EQ(Component(d[0], "Sheet/Finish", "Animator").at("currentState"), "");

  // Step 0: the first spray can, the whole sheet, the grid's colour counted.
  ExpectOpen(d[1], {0, "spray", "Tools/Spray", "full"});
  EXPECT_FALSE(Shown(d[1], "Tools/Spray2"));
  EXPECT_FALSE(Shown(d[1], "Tools/Hand"));
  EXPECT_EQ(Component(d[1], "Sheet", "CountedColor").at("color"), Json::parse("[0.8980392, 0.22352941, 0.20784314, 1]"));

  // The coverage tests run every 1.5 s, but no cell is sprayed while the can rests off the sheet.
  EXPECT_EQ(StepOf(d[2]), 0);
  EXPECT_TRUE(Logged(d[2], "PaintFalse")) << d[2]["log"];

  // The sweep lingers over all four paint cells: the grid empties and the hand step opens.
  ExpectOpen(d[3], {1, "hand", "Tools/Hand", "left"});
  EXPECT_FALSE(Shown(d[3], "Tools/Spray"));

  // One Done per step, however often it is pressed.
  ExpectOpen(d[4], {2, "scrapper", "Tools/Scrapper", "right"});
  EXPECT_FALSE(Shown(d[4], "Tools/Hand"));
  ExpectOpen(d[5], {3, "newsPaper", "Tools/NewsPaper", "newspaper"});
  ExpectOpen(d[6], {4, "bowl", "Tools/Bowl", "bowl"});

  // The bowl's Done drops its symbol; the stencil's own animation runs as soon as it shows.
  ExpectOpen(d[7], {5, "stencil", "Tools/Stencil", "star"});
  EXPECT_TRUE(Shown(d[7], "Sheet/BowlSymbols/Splash"));
  EXPECT_FALSE(Shown(d[7], "Sheet/StencilSymbols/Star"));
  EXPECT_EQ(StepOf(d[8]), 5);
  EXPECT_TRUE(Shown(d[8], "Sheet/StencilSymbols/Star"));

  // The stencil's finish event ends its step: the second can (the spray list's next tool) in
  // share mode, on the circle.
  ExpectOpen(d[9], {6, "spray", "Tools/Spray2", "circle"});
  EXPECT_FALSE(Shown(d[9], "Tools/Spray"));
  EXPECT_FALSE(Shown(d[9], "Tools/Stencil"));
  EXPECT_EQ(StepOf(d[10]), 6);

  // Painting a quarter of the sheet blue ends the last step; it removes all symbols first.
  EXPECT_EQ(StepOf(d[11]), 6);
  EXPECT_EQ(Caption(d[11]), "7/7");
  EXPECT_FALSE(Shown(d[11], "Sheet/BowlSymbols/Splash"));
  EXPECT_FALSE(Shown(d[11], "Sheet/StencilSymbols/Star"));

  // The slider reaches its maximum and the complete-paint lists run: the finish animation
  // plays, the tools are put away and the stand-in earning wins the level.
  const Json& slider = Component(d[12], "Canvas/Steps", "Slider");
  EXPECT_EQ(slider.at("value"), slider.at("maxValue"));
  EXPECT_EQ(slider.at("maxValue"), 7.0);
  EXPECT_EQ(Component(d[12], "Sheet/Finish", "Animator").at("currentState"), "Shine");
  EXPECT_FALSE(Shown(d[12], "Tools"));
  EXPECT_FALSE(Shown(d[12], "Tools/Spray2"));
  EXPECT_TRUE(Shown(d[12], "Canvas/WinPanel/Panel"));
  EXPECT_EQ(d[12].at("store").at("Coin"), 120);

  // The painting level is the last of the build list: its next level goes round to the first.
  EXPECT_EQ(d[13].at("scene").at("index"), 1);
  EXPECT_EQ(Component(d[13], "Canvas/LevelCaption", "Text").at("text"), "Level 1");
}

}  // namespace
