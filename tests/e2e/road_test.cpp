// The road of the shipped game: from a fresh store a scripted player plays every level of the
// build list to its win by touch, the way each step's kind ends (a grid spray lingers on its
// cells, a share spray covers the sheet, the flat tools and the bowl are flicked their way, the
// stencil is waited for), collects the money and goes on with the win panel's button. The
// script is read off the content itself (scenes and recipes), so a new level is played too.
#include "tests/e2e/play_fixture.h"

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

Json ReadContent(const std::string& path) {
  std::ifstream in(kContent / path);
  return Json::parse(in);
}

const Json& ObjectIn(const Json& list, const std::string& path) {
  const Json* objects = &list;
  const Json* found = nullptr;
  std::istringstream parts(path);
  for (std::string name; std::getline(parts, name, '/');) {
    found = nullptr;
    for (const Json& o : *objects)
      if (o.at("name") == name) found = &o;
    if (!found) throw std::runtime_error("no object " + path);
    objects = found->contains("children") ? &found->at("children") : &list;
  }
  return *found;
}
const Json& FieldsOf(const Json& object, const std::string& type) {
  for (const Json& c : object.at("components"))
    if (c.at("type") == type) return c.at("fields");
  throw std::runtime_error("no " + type);
}

// Screen pixels of a point on the sheet's plane, seen by the levels' camera (0, 0, -10),
// 60 degrees, on the runner's 540 x 960 screen.
struct Px {
  int x, y;
};
Px OnSheet(float wx, float wy) {
  const float halfH = 10 * std::tan(30 * 3.14159265f / 180), halfW = halfH * 540.0f / 960.0f;
  return {static_cast<int>(std::lround((wx / halfW + 1) * 270)), static_cast<int>(std::lround((wy / halfH + 1) * 480))};
}

std::string Stroke(const std::vector<std::pair<float, float>>& points, int framesPerPoint) {
  std::ostringstream s;
  Px p = OnSheet(points[0].first, points[0].second);
  s << "touch began " << p.x << " " << p.y << "\nframes 2\n";
  for (size_t i = 1; i < points.size(); ++i) {
    Px a = OnSheet(points[i - 1].first, points[i - 1].second), b = OnSheet(points[i].first, points[i].second);
    for (int k = 1; k <= framesPerPoint; ++k)
      s << "touch moved " << a.x + (b.x - a.x) * k / framesPerPoint << " " << a.y + (b.y - a.y) * k / framesPerPoint
        << "\nframes 1\n";
  }
  Px e = OnSheet(points.back().first, points.back().second);
  s << "touch ended " << e.x << " " << e.y << "\nframes 1\n";
  return s.str();
}

std::string Flick(const std::string& direction) {
  int dx = direction == "right" ? 120 : direction == "left" ? -120 : 0;
  int dy = direction == "up" ? 120 : direction == "down" ? -120 : 0;
  std::ostringstream s;
  s << "touch began 270 480\nframes 2\ntouch moved " << 270 + dx << " " << 480 + dy << "\nframes 1\n"
    << "touch ended " << 270 + dx << " " << 480 + dy << "\nframes 1\n";
  return s.str();
}

// One level as the player sees it: the steps' kinds and how each is ended.
struct LevelPlan {
  std::string name;
  int steps = 0;
  std::string script;  // from the start button to the last step's end
  std::vector<std::string> kinds;
  bool bonus = false;
};

LevelPlan Plan(const std::string& scenePath) {
  const Json scene = ReadContent(scenePath);
  const Json& objects = scene.at("objects");
  LevelPlan plan;
  plan.name = scenePath.substr(scenePath.find('/') + 1, scenePath.size() - scenePath.find('/') - 6);
  const Json recipe = ReadContent(FieldsOf(ObjectIn(objects, "Painting"), "PaperManager")
                                      .at("levelObjects").at("paperTable").get<std::string>());
  for (const Json& child : ObjectIn(objects, "Sheet").at("children")) plan.bonus = plan.bonus || child.at("name") == "Bonus";
  std::string& s = plan.script;
  s += "click Canvas/Intro/Start\nframes 1\n";
  for (const Json& tablePath : recipe.at("fields").at("toolTables")) {
    const Json table = ReadContent(tablePath.get<std::string>());
    const std::string type = table.at("type");
    const Json& layer = table.at("fields").begin().value();
    // The sheet tests a spray step every 1.5 s; a step that clears the symbols opens the next
    // one a second later. Short enough that a stencil after it has not finished yet.
    const std::string sprayWait = layer.value("removeAllSymbol", false) ? "seconds 2.7\n" : "seconds 1.6\n";
    if (type == "SprayTable" && !layer.value("useRatio", false)) {
      // Linger over every cell that must be sprayed, with a small circle inside it.
      const Json& area = layer.at("paintArea");
      const int w = area.at("width"), h = area.at("height");
      const float cw = 4.0f / static_cast<float>(w), ch = 4.0f / static_cast<float>(h);
      std::vector<std::pair<float, float>> points;
      for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
          if (area.at("cells")[static_cast<size_t>(r)].get<std::string>()[static_cast<size_t>(c)] != '1') continue;
          const float x = -2 + (static_cast<float>(c) + 0.5f) * cw, y = 2 - (static_cast<float>(r) + 0.5f) * ch;
          const float d = 0.2f * cw;
          points.insert(points.end(), {{x, y}, {x - d, y - d}, {x + d, y + d}, {x - d, y + d}});
        }
      s += Stroke(points, 6) + sprayWait;
      plan.kinds.push_back("grid");
    } else if (type == "SprayTable") {
      for (float y = 1.8f; y > -1.9f; y -= 0.45f) s += Stroke({{-1.9f, y}, {1.9f, y}}, 16);
      s += sprayWait;
      plan.kinds.push_back("share");
    } else if (type == "StencilTable") {
      s += "seconds 2.5\n";
      plan.kinds.push_back("stencil");
    } else {
      const std::string tool = type == "HandTable" ? "Hand" : type == "ScrapperTable" ? "Scrapper"
                               : type == "NewsPaperTable" ? "NewsPaper" : "Bowl";
      const Json& toolObject = ObjectIn(objects, "Tools/" + tool);
      const Json& drag = FieldsOf(toolObject, tool == "Bowl" ? "BowlDrag" : "PaperDrag");
      s += Flick(drag.at("lockDirection").at("directionEnum").get<std::string>()) + "seconds 1.5\n";
      plan.kinds.push_back(tool);
    }
    s += "dump Sheet\n";
    ++plan.steps;
  }
  return plan;
}

class Road : public sfe2e::PlayFixture {};

TEST_F(Road, EveryLevelIsPlayedToItsWinByTouchAndTheRoadWrapsPastTheTuningScene) {
  const Json build = ReadContent("build.json");
  std::vector<LevelPlan> levels;
  for (const Json& scene : build.at("scenes")) {
    const std::string path = scene;
    if (path.find("scenes/Level") == 0) levels.push_back(Plan(path));
  }
  ASSERT_GE(levels.size(), 8u);

  // Every tool kind, both spray modes, over the levels.
  std::vector<std::string> seen;
  for (const LevelPlan& l : levels) seen.insert(seen.end(), l.kinds.begin(), l.kinds.end());
  for (const char* kind : {"grid", "share", "Hand", "Scrapper", "NewsPaper", "Bowl", "stencil"})
    EXPECT_NE(std::find(seen.begin(), seen.end(), kind), seen.end()) << kind;

  // The level menu of level 3, reached by play: its own level and those before it open.
  std::string menu = "click Canvas/LevelMenu/Open\nframes 1\ndump";
  for (size_t i = 1; i <= levels.size(); ++i) menu += " Canvas/LevelMenu/Panel/Level" + std::to_string(i) + " Canvas/LevelMenu/Panel/Level" + std::to_string(i) + "/Lock";
  menu += "\nclick Canvas/LevelMenu/Panel/Level5\nframes 2\ndump\nclick Canvas/LevelMenu/Panel/Close\nframes 1\n";

  std::string script = "frames 2\n";
  for (size_t i = 0; i < levels.size(); ++i) {
    const LevelPlan& l = levels[i];
    if (i == 2) script += menu;
    script += "dump\n" + l.script +
              "seconds 7\n"  // the slider's glide, the win, the coins flying to the wallet
              "dump Canvas/WinPanel/Panel/Next Canvas/Steps" + std::string(l.bonus ? " Sheet/Bonus" : "") + "\n"
              "click Canvas/WinPanel/Panel/Next\n"
              "frames 2\n";
  }
  // After the wrap: the tuning scene opens from the level menu, and its play button goes back
  // through the boot scene to the stored level.
  script += "dump\n"
            "click Canvas/LevelMenu/Open\nframes 1\nclick Canvas/LevelMenu/Panel/Tuning\nframes 2\ndump\n"
            "click Canvas/Play\nframes 3\ndump\n";
  Played r = Play(script);
  ASSERT_EQ(r.status, 0) << r.err;

  size_t at = 0;
  auto menuButton = [&](const Json& dump, size_t id, const char* part = "") {
    return dump.at("objects").at("Canvas/LevelMenu/Panel/Level" + std::to_string(id) + part);
  };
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
    ASSERT_LT(at + static_cast<size_t>(l.steps) + 1, r.dumps.size());
    const Json& start = r.dumps[at++];
    EXPECT_EQ(start.at("scene").at("name"), l.name);
    EXPECT_EQ(start.at("store").at("Coin"), coins);
    // Each step ended the way its kind ends and opened the next one (a stencil after a spray
    // step may already have run while the finger was still spraying).
    for (int k = 0; k < l.steps; ++k) {
      const Json& paper = r.dumps[at++].at("objects").at("Sheet").at("components").at("Paper");
      const int expected = k + 1 < l.steps ? k + 1 : k;
      EXPECT_GE(paper.at("currentStep").get<int>(), expected) << "after step " << k << " (" << l.kinds[static_cast<size_t>(k)] << ")";
    }
    const Json& won = r.dumps[at++];
    const Json& slider = won.at("objects").at("Canvas/Steps").at("components").at("Slider");
    EXPECT_EQ(slider.at("value"), slider.at("maxValue"));
    EXPECT_TRUE(won.at("objects").at("Canvas/WinPanel/Panel/Next").at("components").at("Button").at("interactable").get<bool>());
    EXPECT_GT(won.at("store").at("Coin").get<int>(), coins);
    coins = won.at("store").at("Coin");
    // Light taps on the steps' openings, heavy ones with the win.
    const Json& haptics = won.at("haptics");
    const long heavy = std::count(haptics.begin(), haptics.end(), "heavy");
    const long light = std::count(haptics.begin(), haptics.end(), "light");
    EXPECT_GT(heavy, heavySoFar);
    EXPECT_GE(light - lightSoFar, l.steps);
    heavySoFar = heavy;
    lightSoFar = light;
    if (l.bonus) {
      // The bonus tag was switched on with the start and is still shown with the picture
      // (its paintable and collider are switched off then; dumps do not show that switch).
      EXPECT_TRUE(won.at("objects").at("Sheet/Bonus").at("activeInHierarchy").get<bool>());
    }
  }
  // Past the last level the road starts again at level 1, not in the tuning scene after it.
  ASSERT_EQ(r.dumps.size(), at + 3);
  EXPECT_EQ(r.dumps[at].at("scene").at("name"), "Level1");
  EXPECT_EQ(r.dumps[at + 1].at("scene").at("name"), "SprayFeedback");
  const Json& back = r.dumps[at + 2];
  EXPECT_EQ(back.at("scene").at("index"), back.at("store").at("LevelId"));
}

}  // namespace
