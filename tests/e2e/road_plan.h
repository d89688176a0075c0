#pragma once
// How a scripted player plays a shipped level by touch, read off the content itself (the
// level's scene and its recipe): the runner script from the start button to the last step's
// end. Shared by the road play-through (tests/e2e/road_test.cpp) and the soak benchmark.
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace sfroad {

using Json = nlohmann::json;

inline Json ReadContent(const std::filesystem::path& content, const std::string& path) {
  std::ifstream in(content / path);
  if (!in) throw std::runtime_error((content / path).string() + ": cannot read");
  return Json::parse(in);
}

inline const Json& ObjectIn(const Json& list, const std::string& path) {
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
inline const Json& FieldsOf(const Json& object, const std::string& type) {
  for (const Json& c : object.at("components"))
    if (c.at("type") == type) return c.at("fields");
  throw std::runtime_error("no " + type);
}

// Screen pixels of a point on the sheet's plane, seen by the levels' camera (0, 0, -10),
// 60 degrees, on the runner's 540 x 960 screen.
struct Px {
  int x, y;
};
inline Px OnSheet(float wx, float wy) {
  const float halfH = 10 * std::tan(30 * 3.14159265f / 180), halfW = halfH * 540.0f / 960.0f;
  return {static_cast<int>(std::lround((wx / halfW + 1) * 270)), static_cast<int>(std::lround((wy / halfH + 1) * 480))};
}

// Down at the first point, a frame per step along the points; up at the end unless `hold`.
inline std::string Stroke(const std::vector<std::pair<float, float>>& points, int framesPerPoint, bool hold = false) {
  std::ostringstream s;
  Px p = OnSheet(points[0].first, points[0].second);
  s << "touch began " << p.x << " " << p.y << "\nframes 2\n";
  for (size_t i = 1; i < points.size(); ++i) {
    Px a = OnSheet(points[i - 1].first, points[i - 1].second), b = OnSheet(points[i].first, points[i].second);
    for (int k = 1; k <= framesPerPoint; ++k)
      s << "touch moved " << a.x + (b.x - a.x) * k / framesPerPoint << " " << a.y + (b.y - a.y) * k / framesPerPoint
        << "\nframes 1\n";
  }
  if (!hold) {
    Px e = OnSheet(points.back().first, points.back().second);
    s << "touch ended " << e.x << " " << e.y << "\nframes 1\n";
  }
  return s.str();
}

// Down, a quiet frame, `dx, dy` pixels within one frame, up: carries a one-way tool.
inline std::string Flick(int dx, int dy) {
  std::ostringstream s;
  s << "touch began 270 480\nframes 2\ntouch moved " << 270 + dx << " " << 480 + dy << "\nframes 1\n"
    << "touch ended " << 270 + dx << " " << 480 + dy << "\nframes 1\n";
  return s.str();
}

// The flick a one-way drag locked to `direction` takes.
inline std::string Flick(const std::string& direction) {
  return Flick(direction == "right" ? 120 : direction == "left" ? -120 : 0,
               direction == "up" ? 120 : direction == "down" ? -120 : 0);
}

// One level as the player sees it: the steps' kinds and how each is ended.
struct LevelPlan {
  std::string name;
  std::string script;  // from the start button to the last step's end
  std::vector<std::string> kinds;
  std::vector<std::string> steps;  // the script in pieces: the start button with step 0, then each step
  bool bonus = false;
};

// `afterStep` goes after each step's end (a dump, for tests).
inline LevelPlan Plan(const std::filesystem::path& content, const std::string& scenePath, const std::string& afterStep) {
  const Json scene = ReadContent(content, scenePath);
  const Json& objects = scene.at("objects");
  LevelPlan plan;
  plan.name = scenePath.substr(scenePath.find('/') + 1, scenePath.size() - scenePath.find('/') - 6);
  const Json recipe = ReadContent(content, FieldsOf(ObjectIn(objects, "Painting"), "PaperManager")
                                      .at("levelObjects").at("paperTable").get<std::string>());
  for (const Json& child : ObjectIn(objects, "Sheet").at("children")) plan.bonus = plan.bonus || child.at("name") == "Bonus";
  std::string& s = plan.script;
  s += "click Canvas/Intro/Start\nframes 1\n";
  for (const Json& tablePath : recipe.at("fields").at("toolTables")) {
    const size_t stepBegins = plan.steps.empty() ? 0 : s.size();
    const Json table = ReadContent(content, tablePath.get<std::string>());
    const std::string type = table.at("type");
    const Json& layer = table.at("fields").begin().value();
    // The sheet tests a spray step every 1.5 s; a step that clears the symbols opens the next
    // one a second later. Short enough that a stencil after it has not finished yet.
    const std::string sprayWait = layer.value("removeAllSymbol", false) ? "seconds 2.7\n" : "seconds 1.6\n";
    if (type == "SprayTable" && !layer.value("useRatio", false)) {
      // Cover the sheet row by row as a player follows the preview; the detector's contacts
      // over the passes add up past each cell's 0.1 s.
      for (float y = 1.8f; y > -1.9f; y -= 0.45f) s += Stroke({{-1.9f, y}, {1.9f, y}}, 16);
      s += sprayWait;
      plan.kinds.push_back("grid");
    } else if (type == "SprayTable") {
      // The spray builds up: a share of the sheet in the full colour takes three passes.
      for (int pass = 0; pass < 3; ++pass)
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
    s += afterStep;
    plan.steps.push_back(s.substr(stepBegins));
  }
  return plan;
}

// The level plans of the build list, in build order.
inline std::vector<LevelPlan> Plans(const std::filesystem::path& content, const std::string& afterStep = "") {
  std::vector<LevelPlan> levels;
  const Json build = ReadContent(content, "build.json");
  for (const Json& scene : build.at("scenes")) {
    const std::string path = scene;
    if (path.find("scenes/Level") == 0) levels.push_back(Plan(content, path, afterStep));
  }
  return levels;
}

// From the last step's end: the slider's glide brings up the bidding screen, the player sells
// the first offer, which wins the level; the coins fly to the wallet; then the win panel's
// button leads to the next level.
inline const std::string kWinAndGoOn =
    "seconds 2.5\n"
    "click Canvas/Bid/Panel/Remaining/Accept\n"
    "seconds 3.5\n";
inline const std::string kNext = "click Canvas/WinPanel/Panel/Next\nframes 2\n";

}  // namespace sfroad
