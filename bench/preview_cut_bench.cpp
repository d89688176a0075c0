// The step's preview cut down to what is left to paint. On a phone's 887 x 1920 screen
// (BM_PhoneSweepFrames/LEVEL): the level played up to its first spray step, then a finger
// swept twice over the sheet along the same diagonal (as the page's phone probe does), the
// second pass over paint already there, so the coverage stands still and the sheet cuts and
// shows the preview; each frame's logic and drawing timed apart, the counters naming the
// slowest two frames, what they drew, whether a new cut arrived in them and whether the
// preview came into view (1) or went out of it (-1). Run them on one core, once each
// (`--benchmark_filter=PhoneSweep`), with SF_SIMD=sse2 for the path the page takes.
// BM_PreviewFlipFrame: the frame in which the cut hides or shows, alone. BM_PartShare and
// BM_PartCut: the coverage test's own work on a 1,024 sheet.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "apps/sprayfair/runner.h"
#include "painting/paper.h"
#include "painting/part_coverage.h"
#include "painting/texture_layer.h"
#include "platform/content/content.h"
#include "platform/content/render_assets.h"
#include "platform/render/renderer.h"
#include "platform/store/store.h"
#include "tests/e2e/road_plan.h"

namespace sf {
namespace {

constexpr int kWidth = 887, kHeight = 1920;

// Touches of a 540 x 960 script moved onto the phone's screen (the flicks of the tools before
// the spray, from the middle of the screen).
std::string OnPhone(const std::string& script) {
  std::istringstream in(script);
  std::ostringstream out;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string command, phase;
    int x = 0, y = 0;
    words >> command >> phase;
    if (command != "touch" || phase == "none" || !(words >> x >> y)) {
      out << line << "\n";
      continue;
    }
    out << command << " " << phase << " " << x * kWidth / 540 << " " << y * kHeight / 960 << "\n";
  }
  return out.str();
}

// A run of the shipped game on the phone's screen, from a fresh store.
RunnerOptions PhoneRun(const std::filesystem::path& content, Store& store) {
  RunnerOptions options;
  options.content = content;
  options.store = &store;
  options.width = kWidth;
  options.height = kHeight;
  options.seed = 1;
  return options;
}

// A point of the sheet's plane as the phone's screen shows it (pixels, y up).
std::pair<int, int> OnScreen(float wx, float wy) {
  const float halfH = 10 * std::tan(30 * 3.14159265f / 180), halfW = halfH * kWidth / kHeight;
  return {static_cast<int>(std::lround((wx / halfW + 1) * kWidth / 2)),
          static_cast<int>(std::lround((wy / halfH + 1) * kHeight / 2))};
}

struct Timed {
  double logic = 0, drawing = 0;  // ms
  int64_t pixels = 0;
  bool cut = false;  // the preview's picture changed in this frame
  int shows = 0;     // the preview: 1 came into view, -1 went out of view, 0 neither
};

void BM_PhoneSweepFrames(benchmark::State& state) {
  const std::filesystem::path content = std::filesystem::path(SF_SOURCE_DIR) / "content";
  const std::vector<sfroad::LevelPlan> plans = sfroad::Plans(content);
  const size_t level = static_cast<size_t>(state.range(0)) - 1;
  if (level >= plans.size()) {
    state.SkipWithError("no such level");
    return;
  }
  const sfroad::LevelPlan& plan = plans[level];
  std::string script = "frames 2\ncall SceneControl SceneControl.OpenLevel " + plan.name + "\nframes 2\nseconds 0.4\n";
  size_t k = 0;
  for (; k < plan.kinds.size() && plan.kinds[k] != "share" && plan.kinds[k] != "grid"; ++k)
    script += OnPhone(plan.steps[k]);
  if (k == 0) script += "click Canvas/Intro/Start\nframes 1\n";
  const size_t frames = static_cast<size_t>(2 * 90);
  // The probe's path: across and down the sheet over 1.5 s, twice.
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t f = 0; f < frames / 2; ++f) {
      const float t = static_cast<float>(f) / 60.0f;
      const float x = -1.9f + 3.8f * std::fabs(std::fmod(t, 2.0f) - 1) - plan.spot.x;
      const float y = 1.6f - std::fmod(t, 3.2f) - plan.spot.y;
      const auto [px, py] = OnScreen(x, y);
      script += std::string("touch ") + (f == 0 ? "began " : "moved ") + std::to_string(px) + " " + std::to_string(py) +
                "\nframes 1\n";
    }
    script += "touch none\nframes 2\n";
  }

  for (auto _ : state) {
    MemoryStore store;
    std::vector<ContentFault> faults;
    std::unique_ptr<Content> opened = Content::Open(content, faults);
    Renderer renderer(ContentRenderAssets(*opened));
    Texture frame;
    std::vector<Timed> timed;
    bool spraying = false;
    const void* shown = nullptr;
    bool wasVisible = false;
    uint64_t lastFrame = 0;
    auto began = std::chrono::steady_clock::now();
    RunnerOptions options = PhoneRun(content, store);
    options.afterCommand = [&](Engine& engine) {
      const auto logicEnd = std::chrono::steady_clock::now();
      const FrameDamage& d = renderer.Render(engine, frame);
      const auto drawEnd = std::chrono::steady_clock::now();
      const Paper* paper = engine.activeScene() ? engine.activeScene()->FindComponent<Paper>() : nullptr;
      const SpriteDisplay* preview = paper ? paper->levelObjects.virtualTexture.Get() : nullptr;
      const void* picture = preview ? preview->sprite.texture.get() : nullptr;
      const bool visible = preview && preview->visible();
      if (paper && paper->textureLayer() && paper->textureLayer()->isSpray()) spraying = true;
      const bool oneFrame = engine.frameCount() == lastFrame + 1;
      lastFrame = engine.frameCount();
      if (spraying && oneFrame)
        timed.push_back({std::chrono::duration<double, std::milli>(logicEnd - began).count(),
                         std::chrono::duration<double, std::milli>(drawEnd - logicEnd).count(), d.pixels,
                         picture != shown,
                         visible == wasVisible ? 0
                         : visible             ? 1
                                               : -1});
      shown = picture;
      wasVisible = visible;
      began = std::chrono::steady_clock::now();
    };
    Runner runner(std::move(options));
    std::istringstream in(script);
    std::ostringstream out, err;
    if (runner.Run(in, out, err) != 0) {
      state.SkipWithError(err.str().c_str());
      return;
    }
    // Only the frames of the sweeps (each `frames 1` command after the spray step opened).
    std::sort(timed.begin(), timed.end(),
              [](const Timed& a, const Timed& b) { return a.logic + a.drawing > b.logic + b.drawing; });
    if (timed.empty()) continue;
    state.counters["slowest_logic_ms"] = timed[0].logic;
    state.counters["slowest_draw_ms"] = timed[0].drawing;
    state.counters["slowest_Mpx"] = static_cast<double>(timed[0].pixels) / 1e6;
    state.counters["slowest_cut"] = timed[0].cut ? 1 : 0;
    state.counters["slowest_shows"] = timed[0].shows;
    state.counters["second_cut"] = timed.size() > 1 && timed[1].cut ? 1 : 0;
    state.counters["second_shows"] = timed.size() > 1 ? timed[1].shows : 0;
    state.counters["second_ms"] = timed.size() > 1 ? timed[1].logic + timed[1].drawing : 0;
    state.counters["second_Mpx"] = timed.size() > 1 ? static_cast<double>(timed[1].pixels) / 1e6 : 0;
    std::vector<double> all;
    for (const Timed& t : timed) all.push_back(t.logic + t.drawing);
    std::sort(all.begin(), all.end());
    state.counters["median_ms"] = all[all.size() / 2];
  }
}
BENCHMARK(BM_PhoneSweepFrames)->DenseRange(1, 24)->Iterations(1)->Unit(benchmark::kMillisecond);

// The frame in which the cut hides (a finger touches the sheet) or shows again, after one
// pass of the sweep, on the levels whose cut covers most of the sheet then (Level13's part is
// the whole sheet) and on Level23's, whose few spots left lie far apart. `blocks_seen`: the
// share of the cut's 16-texel blocks that show anything.
void BM_PreviewFlipFrame(benchmark::State& state) {
  const std::filesystem::path content = std::filesystem::path(SF_SOURCE_DIR) / "content";
  const std::vector<sfroad::LevelPlan> plans = sfroad::Plans(content);
  const sfroad::LevelPlan& plan = plans.at(static_cast<size_t>(state.range(0)) - 1);
  std::string script = "frames 2\ncall SceneControl SceneControl.OpenLevel " + plan.name + "\nframes 2\nseconds 0.4\n";
  size_t k = 0;
  for (; k < plan.kinds.size() && plan.kinds[k] != "share" && plan.kinds[k] != "grid"; ++k)
    script += OnPhone(plan.steps[k]);
  if (k == 0) script += "click Canvas/Intro/Start\nframes 1\n";
  for (size_t f = 0; f < 90; ++f) {
    const float t = static_cast<float>(f) / 60.0f;
    const auto [px, py] = OnScreen(-1.9f + 3.8f * std::fabs(std::fmod(t, 2.0f) - 1) - plan.spot.x,
                                   1.6f - std::fmod(t, 3.2f) - plan.spot.y);
    script += std::string("touch ") + (f == 0 ? "began " : "moved ") + std::to_string(px) + " " + std::to_string(py) +
              "\nframes 1\n";
  }
  script += "touch none\nframes 2\n";
  MemoryStore store;
  RunnerOptions options = PhoneRun(content, store);
  Runner runner(std::move(options));
  std::istringstream in(script);
  std::ostringstream out, err;
  if (runner.Run(in, out, err) != 0) {
    state.SkipWithError(err.str().c_str());
    return;
  }
  Engine& engine = *runner.engine();
  const Paper* paper = engine.activeScene()->FindComponent<Paper>();
  SpriteDisplay* preview = paper ? paper->levelObjects.virtualTexture.Get() : nullptr;
  // The sheet's next tests: the paint stood still since the last, so the cut comes into view.
  for (int f = 0; f < 600 && preview && !preview->visible(); ++f) engine.Frame();
  if (!preview || !preview->visible()) {
    state.SkipWithError("the cut is not in view after the sweep");
    return;
  }
  std::vector<ContentFault> faults;
  std::unique_ptr<Content> opened = Content::Open(content, faults);
  Renderer renderer(ContentRenderAssets(*opened));
  Texture frame;
  renderer.Render(engine, frame);
  {
    const Texture& cut = *preview->sprite.texture;
    int blocks = 0, seen = 0;
    for (int by = 0; by < cut.height(); by += 16)
      for (int bx = 0; bx < cut.width(); bx += 16) {
        ++blocks;
        bool any = false;
        for (int y = by; y < std::min(by + 16, cut.height()) && !any; ++y)
          for (int x = bx; x < std::min(bx + 16, cut.width()) && !any; ++x) any = cut.At(x, y).a != 0;
        seen += any;
      }
    state.counters["blocks_seen"] = static_cast<double>(seen) / blocks;
  }
  int64_t pixels = 0;
  bool shown = true;
  for (auto _ : state) {
    shown = !shown;
    preview->gameObject().SetActive(shown);
    pixels += renderer.Render(engine, frame).pixels;
  }
  state.counters["Mpx"] =
      static_cast<double>(pixels) / 1e6 / static_cast<double>(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_PreviewFlipFrame)->Arg(9)->Arg(13)->Arg(20)->Arg(23)->Unit(benchmark::kMillisecond);

// The coverage test's own work on a 1,024 sheet whose part is all of it, every other band of
// 16 rows painted: the part's share, and the cut of a preview of 512 or 1,024 texels a side.
void PartCut(benchmark::State& state, bool cut) {
  constexpr int kSide = 1024;
  const Rgba8 paper{240, 236, 226, 255}, red{211, 47, 47, 255};
  Texture sheet(kSide, kSide, paper);
  for (int y = 0; y < kSide; ++y)
    if (y / 16 % 2)
      for (int x = 0; x < kSide; ++x) sheet.Set(x, y, red);
  const PartCoverage part(std::vector<uint8_t>(static_cast<size_t>(kSide) * kSide, 255), kSide, kSide);
  const int side = static_cast<int>(state.range(0));
  const Texture picture(side, side, Rgba8{200, 120, 90, 255});
  for (auto _ : state) {
    if (cut) {
      Texture left = part.Remaining(picture, sheet, red, 8);
      benchmark::DoNotOptimize(left.data());
    } else {
      benchmark::DoNotOptimize(part.Share(sheet, red, 8));
    }
  }
}
void BM_PartShare(benchmark::State& state) { PartCut(state, false); }
void BM_PartCut(benchmark::State& state) { PartCut(state, true); }
BENCHMARK(BM_PartShare)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PartCut)->Arg(512)->Arg(1024)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sf
