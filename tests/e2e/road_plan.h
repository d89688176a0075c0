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

// Where the spray's paint lands, seen from the finger's point on the sheet: the can is held
// beside the finger, so the drag's offset is followed along the nozzle's jet to the sheet.
struct Spot {
  float x = 0, y = 0;
};
inline Spot SpotFromFinger(const Json& objects) {
  const Json& can = ObjectIn(objects, "Tools/Spray");
  const Json& offset = FieldsOf(can, "Spray").at("offset");
  const Json nozzle = ObjectIn(objects, "Tools/Spray/Nozzle");
  const Json turn = nozzle.value("rotation", Json::array({0, 0, 0}));
  const float pitch = turn[0].get<float>() * 3.14159265f / 180, yaw = turn[1].get<float>() * 3.14159265f / 180;
  const float dx = std::cos(pitch) * std::sin(yaw), dy = -std::sin(pitch), dz = std::cos(pitch) * std::cos(yaw);
  const float reach = -offset[2].get<float>() / dz;
  return {offset[0].get<float>() + dx * reach, offset[1].get<float>() + dy * reach};
}
inline Spot SpotFromFinger(const std::filesystem::path& content, const std::string& scenePath) {
  return SpotFromFinger(ReadContent(content, scenePath).at("objects"));
}
// The finger's points that paint along `points`.
inline std::vector<std::pair<float, float>> FingerFor(const std::vector<std::pair<float, float>>& points, Spot spot) {
  std::vector<std::pair<float, float>> out;
  for (const auto& [x, y] : points) out.push_back({x - spot.x, y - spot.y});
  return out;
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

// One touch that zig-zags over the whole sheet, rows `rowGap` units apart from the top down
// (0.2: every point lies within a third of the spray's radius of a row, so the sweep covers
// every part, however fast; 0.3: one light pass, as a player's quick zig-zag).
inline std::vector<std::pair<float, float>> SweepPoints(float rowGap = 0.2f) {
  std::vector<std::pair<float, float>> points;
  bool right = true;
  const int rows = static_cast<int>(3.8f / rowGap) + 1;
  for (int row = 0; row < rows; ++row, right = !right) {
    const float y = 1.9f - rowGap * static_cast<float>(row);
    points.emplace_back(right ? -1.9f : 1.9f, y);
    points.emplace_back(right ? 1.9f : -1.9f, y);
  }
  return points;
}
// `spot`: where the paint lands from the finger, so the paint sweeps the sheet.
inline std::string Sweep(int framesPerRow, bool hold = false, Spot spot = {}, float rowGap = 0.2f) {
  std::vector<std::pair<float, float>> points = FingerFor(SweepPoints(rowGap), spot);
  std::ostringstream s;
  Px p = OnSheet(points[0].first, points[0].second);
  s << "touch began " << p.x << " " << p.y << "\nframes 2\n";
  for (size_t i = 1; i < points.size(); ++i) {
    // The step down to the next row takes one frame.
    const int frames = i % 2 == 1 ? framesPerRow : 1;
    Px a = OnSheet(points[i - 1].first, points[i - 1].second), b = OnSheet(points[i].first, points[i].second);
    for (int k = 1; k <= frames; ++k)
      s << "touch moved " << a.x + (b.x - a.x) * k / frames << " " << a.y + (b.y - a.y) * k / frames << "\nframes 1\n";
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
  std::vector<std::string> directions;  // a one-way tool's lock direction, "" for other kinds
  std::vector<bool> removesSymbols;     // the step's end clears the symbols first
  bool bonus = false;
  Spot spot;  // where the spray's paint lands from the finger
};

// `afterStep` goes after each step's end (a dump, for tests); a spray step's sweep takes
// `sweepFrames` frames a row, its rows `rowGap` apart, and is followed by `afterSweep`.
inline LevelPlan Plan(const std::filesystem::path& content, const std::string& scenePath, const std::string& afterStep,
                      int sweepFrames = 8, const std::string& afterSweep = "", float rowGap = 0.2f) {
  const Json scene = ReadContent(content, scenePath);
  const Json& objects = scene.at("objects");
  LevelPlan plan;
  plan.name = scenePath.substr(scenePath.find('/') + 1, scenePath.size() - scenePath.find('/') - 6);
  const Json recipe = ReadContent(content, FieldsOf(ObjectIn(objects, "Painting"), "PaperManager")
                                      .at("levelObjects").at("paperTable").get<std::string>());
  for (const Json& child : ObjectIn(objects, "Sheet").at("children")) plan.bonus = plan.bonus || child.at("name") == "Bonus";
  const Spot spot = plan.spot = SpotFromFinger(objects);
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
    plan.removesSymbols.push_back(layer.value("removeAllSymbol", false));
    std::string direction;
    if (type == "SprayTable") {
      // Cover the sheet as a player follows the preview; the step ends once its part looks
      // painted.
      s += Sweep(sweepFrames, false, spot, rowGap) + afterSweep + sprayWait;
      plan.kinds.push_back(layer.value("useRatio", false) ? "share" : "grid");
    } else if (type == "StencilTable") {
      s += "seconds 2.5\n";
      plan.kinds.push_back("stencil");
    } else {
      const std::string tool = type == "HandTable" ? "Hand" : type == "ScrapperTable" ? "Scrapper"
                               : type == "NewsPaperTable" ? "NewsPaper" : "Bowl";
      const Json& toolObject = ObjectIn(objects, "Tools/" + tool);
      const Json& drag = FieldsOf(toolObject, tool == "Bowl" ? "BowlDrag" : "PaperDrag");
      direction = drag.at("lockDirection").at("directionEnum").get<std::string>();
      // The tool answers once it has come into view.
      s += "seconds 0.35\n" + Flick(direction) + "seconds 1.5\n";
      plan.kinds.push_back(tool);
    }
    s += afterStep;
    plan.directions.push_back(direction);
    plan.steps.push_back(s.substr(stepBegins));
  }
  return plan;
}

// The level plans of the build list, in build order.
inline std::vector<LevelPlan> Plans(const std::filesystem::path& content, const std::string& afterStep = "",
                                    int sweepFrames = 8, const std::string& afterSweep = "", float rowGap = 0.2f) {
  std::vector<LevelPlan> levels;
  const Json build = ReadContent(content, "build.json");
  for (const Json& scene : build.at("scenes")) {
    const std::string path = scene;
    if (path.find("scenes/Level") == 0) levels.push_back(Plan(content, path, afterStep, sweepFrames, afterSweep, rowGap));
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
// The next level loads a moment after the press (the button is off meanwhile).
inline const std::string kNext = "click Canvas/WinPanel/Panel/Next\nseconds 0.5\n";

}  // namespace sfroad
