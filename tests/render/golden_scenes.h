#pragma once
// The scripted moments of the shipped game whose frames are kept as golden PNGs in
// tests/render/goldens/. Each script runs from boot, played by a finger as a player would;
// the frame is taken at its end.
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace sfgolden {

// Every golden run draws its random numbers (the bidding screen's offers) from this seed.
inline constexpr uint64_t kGoldenSeed = 1;

struct Moment {
  const char* name;    // goldens/<name>.png
  std::string script;  // runner commands
};

// Screen pixels (y up) of a point on the sheet's plane seen by the level's camera: at
// (0, 0, -10) looking along +z, 60 degrees, on the 540 x 960 screen.
inline std::pair<int, int> OnSheet(float wx, float wy) {
  const float halfH = 10 * std::tan(30 * 3.14159265f / 180), halfW = halfH * 540.0f / 960.0f;
  return {static_cast<int>(std::lround((wx / halfW + 1) * 270)), static_cast<int>(std::lround((wy / halfH + 1) * 480))};
}

// Down at the first point, a frame per step along the points; up at the end unless `hold`.
inline std::string Stroke(const std::vector<std::pair<float, float>>& points, int framesPerPoint, bool hold = false) {
  std::ostringstream s;
  auto p = OnSheet(points[0].first, points[0].second);
  s << "touch began " << p.first << " " << p.second << "\nframes 2\n";
  for (size_t i = 1; i < points.size(); ++i) {
    auto a = OnSheet(points[i - 1].first, points[i - 1].second), b = OnSheet(points[i].first, points[i].second);
    for (int k = 1; k <= framesPerPoint; ++k)
      s << "touch moved " << a.first + (b.first - a.first) * k / framesPerPoint << " "
        << a.second + (b.second - a.second) * k / framesPerPoint << "\nframes 1\n";
  }
  if (!hold) {
    auto e = OnSheet(points.back().first, points.back().second);
    s << "touch ended " << e.first << " " << e.second << "\nframes 1\n";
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

inline const std::string kOpened =
    "frames 2\n"
    "call SceneControl SceneControl.OpenLevel Level3\n"
    "frames 2\n";
inline const std::string kStarted = kOpened + "click Canvas/Intro/Start\nframes 1\n";
// The grid step: the finger lingers over each of the four cells in turn.
inline const std::string kGrid =
    Stroke({{-1, 1}, {-1.2f, 0.8f}, {-0.8f, 1.2f}, {1, 1}, {1.2f, 0.8f}, {0.8f, 1.2f},
            {1, -1}, {1.2f, -0.8f}, {0.8f, -1.2f}, {-1, -1}, {-1.2f, -0.8f}, {-0.8f, -1.2f}},
           6);
// Hand, scraper, newspaper, bowl, then the stencil plays by itself.
inline const std::string kMiddleSteps = Flick(120, 0) + "seconds 1.2\n" + Flick(0, 120) + "seconds 1.2\n" +
                                        Flick(0, -120) + "seconds 1.2\n" + Flick(0, 120) + "seconds 1.2\n" +
                                        "seconds 2.2\n";
inline std::string ShareStrokes() {
  std::string s;
  for (float y : {1.4f, 0.9f, 0.45f, 0.0f, -0.45f, -0.9f, -1.4f}) s += Stroke({{-1.7f, y}, {1.7f, y}}, 20);
  return s;
}

inline std::vector<Moment> Moments() {
  const std::string all = kStarted + kGrid + "seconds 2\n" + kMiddleSteps + ShareStrokes();
  return {
      {"level_start", kOpened},
      // The can held on the sheet halfway along a stroke: jet, paint, interface.
      {"spray_stroke", kStarted + Stroke({{-1.4f, 1}, {0.2f, 1}}, 12, true)},
      {"step_preview", kStarted + kGrid + "seconds 2\n"},
      {"finished_picture", all + "seconds 1.6\n"},
      {"win_panel", all + "seconds 8\n"},
  };
}

}  // namespace sfgolden
