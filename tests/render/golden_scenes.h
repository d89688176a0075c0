#pragma once
// The scripted moments of the shipped game whose frames are kept as golden PNGs in
// tests/render/goldens/. Each script runs from boot, played by a finger as a player would;
// the frame is taken at its end.
#include <cmath>
#include <filesystem>
#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/road_plan.h"

namespace sfgolden {

// Every golden run draws its random numbers (the bidding screen's offers) from this seed.
inline constexpr uint64_t kGoldenSeed = 1;

struct Moment {
  const char* name;    // goldens/<name>.png
  std::string script;  // runner commands
  int width = 0, height = 0;  // the screen, when not the runner's 540 x 960
  std::vector<std::pair<std::string, int>> store = {};  // saved before the boot (bought looks)
};

using sfroad::Flick;
using sfroad::OnSheet;
using sfroad::Stroke;

// A script's touches at twice the pixels, for a 1080 x 1920 screen.
inline std::string Doubled(const std::string& script) {
  std::istringstream in(script);
  std::ostringstream out;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string command, phase;
    words >> command >> phase;
    if (command != "touch" || phase == "none") {
      out << line << "\n";
      continue;
    }
    out << command << " " << phase;
    for (int v; words >> v;) out << " " << v * 2;
    out << "\n";
  }
  return out.str();
}

// The level opened and its colour curtain lifted.
inline const std::string kOpened =
    "frames 2\n"
    "call SceneControl SceneControl.OpenLevel Level3\n"
    "frames 2\n"
    "seconds 0.4\n";
inline const std::string kStarted = kOpened + "click Canvas/Intro/Start\nframes 1\n";

// The moments of the house (level 3), then every level's finished picture, each level
// played by the road's scripted player (tests/e2e/road_plan.h).
inline std::vector<Moment> Moments() {
  const std::vector<sfroad::LevelPlan> levels = sfroad::Plans(std::filesystem::path(SF_SOURCE_DIR) / "content");
  const sfroad::LevelPlan& house = levels.at(2);
  std::vector<Moment> moments = {
      {"level_start", kOpened},
      // The can held on the sheet halfway along a stroke: the mist from its nozzle, paint,
      // interface.
      {"spray_stroke", kStarted + Stroke(sfroad::FingerFor({{-1.4f, -0.6f}, {0.2f, -0.6f}}, house.spot), 12, true)},
      // The same on a phone's 1080 x 1920 screen, the finger slower: the droplets, the can's
      // parts and the painted edge as a 3x screen shows them.
      {"spray_stroke_1080", kStarted + Doubled(Stroke(sfroad::FingerFor({{-1.4f, -0.6f}, {-0.6f, -0.6f}, {-0.2f, -0.4f}}, house.spot), 20, true)),
       1080, 1920},
      // The spray building up over the walls: the top band passed once, the middle twice, the
      // bottom three times, the finger lifted between passes (a light pass looks sprayed, the
      // colour deepens pass by pass).
      {"spray_build_up", kStarted + Stroke(sfroad::FingerFor({{-1.2f, -0.15f}, {1.2f, -0.15f}}, house.spot), 10) +
                             Stroke(sfroad::FingerFor({{-1.2f, -0.55f}, {1.2f, -0.55f}}, house.spot), 10) +
                             Stroke(sfroad::FingerFor({{1.2f, -0.55f}, {-1.2f, -0.55f}}, house.spot), 10) +
                             Stroke(sfroad::FingerFor({{-1.2f, -0.95f}, {1.2f, -0.95f}}, house.spot), 10) +
                             Stroke(sfroad::FingerFor({{1.2f, -0.95f}, {-1.2f, -0.95f}}, house.spot), 10) +
                             Stroke(sfroad::FingerFor({{-1.2f, -0.95f}, {1.2f, -0.95f}}, house.spot), 10) + "frames 20\n"},
      // The walls sprayed: the roof's step opens and shows its preview.
      {"step_preview", kOpened + house.steps.at(0) + "seconds 0.5\n"},
      {"win_panel", kOpened + house.script + sfroad::kWinAndGoOn},
      // The walls' last stroke fills them: the step's burst over the sheet a tenth of a second
      // in, the step caption ticking up.
      {"step_done_burst", kOpened + house.steps.at(0).substr(0, house.steps.at(0).rfind("seconds ")) + "seconds 0.1\n"},
      // The finished picture's moment, 0.4 s in: the sheet zoomed, the shine sweeping across
      // it, the confetti flying; the bidding screen popping in.
      {"picture_finish", kOpened + house.script + "seconds 1.05\n"},
  };
  // The house on sale: its last offer reached, the player asks for the best offer and the
  // rewarded advert covers the screen, counting down, then closable, then (watched to its
  // end, with the advert service waiting for the script) its reward earned.
  std::string lastStep = house.script;
  lastStep = lastStep.substr(0, lastStep.rfind("seconds ")) + "seconds 3\n";
  const std::string toBest = kOpened + lastStep + "click Canvas/Bid/Panel/Remaining/Next\n"
                             "click Canvas/Bid/Panel/Remaining/Next\nclick Canvas/Bid/Panel/Remaining/Next\n"
                             "click Canvas/Bid/Panel/Remaining/Next\nclick Canvas/Bid/Panel/Remaining/Best\n";
  moments.push_back({"advert_countdown", toBest + "seconds 0.5\n"});
  moments.push_back({"advert_closable", toBest + "seconds 2.5\n"});
  moments.push_back({"advert_reward_earned",
                     "ads manual\n" + kOpened + "ads load\nads load\n" + lastStep +
                         "ads load\nads load\nads load\n" + toBest.substr(kOpened.size() + lastStep.size()) +
                         "frames 1\nads reward\nframes 2\n"});
  // The best offer after its advert, named, with the double button beside the sell button.
  moments.push_back({"bid_best_offer", moments.back().script + "ads close\nframes 2\n"});
  // The first level's picture sold for its doubled best offer: the win panel names the figure.
  moments.push_back({"win_doubled",
"ads manual\n"
"frames 2\n"
"ads load\n"
"ads load\n"
"click Canvas/Intro/Start\n"
"frames 1\n"
"call Canvas UIManager.SliderUp\n"
"call Canvas UIManager.SliderUp\n"
"call Canvas UIManager.SliderUp\n"
"seconds 2\n"
"call Canvas UIManager.SliderFull\n"
"seconds 1.2\n"
"ads load\n"
"ads load\n"
"ads load\n"
"click Canvas/Bid/Panel/Remaining/Next\n"
"click Canvas/Bid/Panel/Remaining/Next\n"
"click Canvas/Bid/Panel/Remaining/Best\n"
"frames 1\n"
"ads reward\n"
"ads close\n"
"frames 2\n"
"click Canvas/Bid/Panel/Final/Double\n"
"frames 1\n"
"ads reward\n"
"ads close\n"
"frames 2\n"
"seconds 3\n"});
  // The first level's picture on sale: the first offer named and counted, its buyer beside it.
  const std::string firstSold = "frames 2\nclick Canvas/Intro/Start\nframes 1\n"
                                "call Canvas UIManager.SliderUp\ncall Canvas UIManager.SliderUp\n"
                                "call Canvas UIManager.SliderUp\nseconds 2\n"
                                "call Canvas UIManager.SliderFull\nseconds 2.5\n";
  // Played by touch, so the picture on sale is the painted apple.
  moments.push_back({"bid_offer", "frames 2\n" + levels.at(0).script + "seconds 2.5\n"});
  // The same on a landscape phone: the top row a column at the left, the sale around the sheet.
  moments.push_back({"landscape_bid", firstSold + "click Canvas/Bid/Panel/Remaining/Next\nframes 1\n", 844, 390});
  // The first level's first step on a tall phone: the top row at the top edge, and the finger
  // showing how to drag the can.
  moments.push_back({"tall_finger_hint", "frames 2\nclick Canvas/Intro/Start\nseconds 1.3\n", 390, 844});
  // Each look the player can buy, worn on the house's win with every text over it: the
  // first looks for sale, the second, the third with the table full, then the last ones.
  const std::string won = kOpened + house.script + sfroad::kWinAndGoOn;
  moments.push_back({"look_sky_grass_walnut", won, 0, 0,
                     {{"sellBackground1Sky", 1}, {"sellGround1Grass", 1}, {"sellTable1Walnut", 1}}});
  moments.push_back({"look_sunset_sand_marble", won, 0, 0,
                     {{"sellBackground1Sky", 1}, {"sellBackground2Sunset", 1}, {"sellGround1Grass", 1}, {"sellGround2Sand", 1},
                      {"sellTable1Walnut", 1}, {"sellTable2Marble", 1}}});
  moments.push_back({"look_stars_tiles", won, 0, 0,
                     {{"sellBackground1Sky", 1}, {"sellBackground2Sunset", 1}, {"sellBackground3Stars", 1}, {"sellGround1Grass", 1},
                      {"sellGround2Sand", 1}, {"sellGround3Tiles", 1}, {"sellTable1Walnut", 1}, {"sellTable2Marble", 1}}});
  moments.push_back({"look_brick_parquet", won, 0, 0,
                     {{"sellBackground1Sky", 1}, {"sellBackground2Sunset", 1}, {"sellBackground3Stars", 1}, {"sellBackground4Brick", 1},
                      {"sellGround1Grass", 1}, {"sellGround2Sand", 1}, {"sellGround3Tiles", 1}, {"sellGround4Parquet", 1},
                      {"sellTable1Walnut", 1}, {"sellTable2Marble", 1}}});
  // The shelves with their looks' pictures: background and ground at their first level, the
  // table given twice for adverts and so full.
  moments.push_back({"shelves", kOpened + "call Canvas/Shop/Table UpgradeTable.SuccessSell\n"
                                          "call Canvas/Shop/Table UpgradeTable.SuccessSell\nframes 1\n"});
  // Every level's finished picture on sale: the last step done, the bidding screen up with
  // its offer above the sheet and its buttons below it.
  static std::vector<std::string> names;  // the moments hold their names by pointer
  if (names.size() < levels.size())
    for (size_t i = names.size(); i < levels.size(); ++i) names.push_back("finished_level" + std::to_string(i + 1));
  for (size_t i = 0; i < levels.size(); ++i) {
    // The last step's strokes or flick, without the wait for its end that follows them.
    std::string script = levels[i].script;
    const size_t wait = script.rfind("seconds ");
    script = script.substr(0, wait) + "seconds 3\n";
    moments.push_back({names[i].c_str(), "frames 2\ncall SceneControl SceneControl.OpenLevel " + levels[i].name + "\nframes 2\n" + script});
  }
  return moments;
}

}  // namespace sfgolden
