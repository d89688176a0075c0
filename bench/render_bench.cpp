// One busy frame of the painting level: the game's logic (a frame of the engine with the
// first can sweeping over the sheet) and the whole frame drawn: table, sheet with its live
// paint, the can, particles and the interface. The sweep runs above the walls, outside the
// step's mask, so the coverage stands still and the step's preview shows over the sheet
// every other test: the dearest frame to draw (sheet and preview both sampled). At the
// default 540 x 960 and at 1080 x 1920. Targets: under 2 ms and under 6 ms. Drawn by regions
// (what changed since the last frame: the can, the paint under it, the preview's flips) as
// the game draws, and whole (every pixel, every frame) beside it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bench/shipped_frame.h"
#include "platform/render/raster.h"
#include "tests/render/golden_scenes.h"

namespace sf {
namespace {

enum class Part { kBoth, kLogic, kDrawing };

void BusyFrame(benchmark::State& state, Part part, bool whole) {
  ShippedFrame game(state, sfgolden::kStarted + sfgolden::Stroke({{-1.4f, 1}, {0.2f, 1}}, 12, true));
  if (!game.ok()) return;
  Engine& engine = game.engine();
  Renderer& renderer = game.renderer();
  renderer.SetAlwaysFull(whole);
  int64_t drawn = 0, rects = 0;
  Texture& frame = game.frame;
  // The finger keeps spraying, back and forth along a row of the sheet, 4 px a frame.
  const float scale = static_cast<float>(state.range(0)) / 540.0f;
  int frames = 0;
  engine.SetInputSource([&](Input& input) {
    const int k = frames % 120;
    const float x = (150.0f + static_cast<float>(k < 60 ? k : 120 - k) * 4.0f) * scale;
    Touch t{TouchPhase::Moved, {x, 600.0f * scale}, {k < 60 ? 4.0f * scale : -4.0f * scale, 0}};
    input.SetTouches({t});
    input.SetMousePosition(t.position);
  });
  for (auto _ : state) {
    ++frames;
    // The drawing half draws the same moving frames as the whole, its logic left untimed
    // (a frozen frame would never show the preview).
    if (part == Part::kDrawing) state.PauseTiming();
    engine.Frame();
    if (part == Part::kDrawing) state.ResumeTiming();
    if (part != Part::kLogic) {
      const FrameDamage& d = renderer.Render(engine, frame);
      drawn += d.pixels;
      rects += static_cast<int64_t>(d.rects.size());
    }
    benchmark::DoNotOptimize(frame.data());
  }
  // The share of the screen a frame redraws, on average.
  if (state.iterations() > 0)
    state.counters["drawn"] = static_cast<double>(drawn) / static_cast<double>(state.iterations()) /
                              static_cast<double>(state.range(0) * state.range(1));
  if (state.iterations() > 0) state.counters["regions"] = static_cast<double>(rects) / static_cast<double>(state.iterations());
}

void BM_BusyFrame(benchmark::State& state) { BusyFrame(state, Part::kBoth, false); }
void BM_BusyFrameWhole(benchmark::State& state) { BusyFrame(state, Part::kBoth, true); }
// The two halves on their own, to see where a frame's time goes.
void BM_BusyFrameLogic(benchmark::State& state) { BusyFrame(state, Part::kLogic, false); }
void BM_BusyFrameDrawing(benchmark::State& state) { BusyFrame(state, Part::kDrawing, false); }
void BM_BusyFrameDrawingWhole(benchmark::State& state) { BusyFrame(state, Part::kDrawing, true); }

// A level waiting for its start, nothing moving: the frame's logic and a renderer that finds
// nothing to draw. What an idle screen costs.
void BM_IdleFrame(benchmark::State& state) {
  ShippedFrame game(state, "seconds 3\n");
  if (!game.ok()) return;
  Engine& engine = game.engine();
  Renderer& renderer = game.renderer();
  int64_t drawn = 0;
  for (auto _ : state) {
    engine.Frame();
    drawn += renderer.Render(engine, game.frame).pixels;
    benchmark::DoNotOptimize(game.frame.data());
  }
  state.counters["drawn"] = static_cast<double>(drawn);
}
// The sheet's kernel on its own: rows of a picture drawn 664 pixels wide (the sheet at
// 1080 x 1920), opaque and in front (the sheet, told opaque as the game tells it), or shapes
// on a see-through ground with a half-strength tint over it (the step's preview); 128 texels
// a side (drawn five times as large, as the studio's wall, floor and light are), 256 (drawn
// larger than it is) or 1,024 (the shipped sheet, drawn smaller); each row drawn as one run
// or in runs of 83 pixels (the studio's rows come in pieces about that long, between
// triangles and hidden parts, and each run has its own set-up). Items are pixels.
void BM_PictureRow(benchmark::State& state) {
  const bool preview = state.range(0) != 0;
  const int kSide = static_cast<int>(state.range(1));
  constexpr int kWidth = 664, kRows = 64;
  Texture picture(kSide, kSide);
  uint32_t seed = 7;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      seed = seed * 1664525u + 1013904223u;
      // The preview: shapes (squares of 32 texels) on nothing.
      const uint8_t a = preview ? ((x / 32 + y / 32) % 2 == 0 ? 255 : 0) : 255;
      picture.Set(x, y, {static_cast<uint8_t>(seed), static_cast<uint8_t>(seed >> 8), 200, a});
    }
  Texture out(kWidth, kRows);
  std::vector<float> depth(static_cast<size_t>(kWidth) * kRows, 0.0f);
  const Rgba8 tint = preview ? Rgba8{255, 255, 255, 128} : Rgba8{255, 255, 255, 255};
  const float du = static_cast<float>(kSide) / kWidth;
  float z = 0;
  const int seg = static_cast<int>(state.range(2));  // pixels a run
  for (auto _ : state) {
    z += 1;  // in front of what the last pass left (the sheet keeps its depths)
    for (int y = 0; y < kRows; ++y) {
      const float v = (static_cast<float>(y) * 4.0f + 0.5f) * static_cast<float>(kSide) / (kRows * 4.0f);
      for (int x0 = 0; x0 < kWidth; x0 += seg)
        PictureSteps(out.data() + static_cast<size_t>(y) * kWidth * 4, depth.data() + static_cast<size_t>(y) * kWidth,
                     x0, std::min(kWidth, x0 + seg), z, 0.0f, du * 0.5f, du, v, 0.0f, picture, tint, !preview,
                     !preview);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kRows);
}
BENCHMARK(BM_PictureRow)->ArgNames({"preview", "side", "run"})->ArgsProduct({{0, 1}, {128, 256, 1024}, {664, 83}});

BENCHMARK(BM_BusyFrame)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BusyFrameWhole)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BusyFrameLogic)->Args({540, 960})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BusyFrameDrawing)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BusyFrameDrawingWhole)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleFrame)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sf
