// One busy frame of the painting level: the game's logic (a frame of the engine with the
// first can sweeping over the sheet) and the whole frame drawn: table, sheet with its live
// paint, the can, particles and the interface. The sweep runs above the walls, outside the
// step's mask, so the coverage stands still and the step's preview shows over the sheet
// every other test: the dearest frame to draw (sheet and preview both sampled). At the
// default 540 x 960 and at 1080 x 1920. Targets: under 2 ms and under 6 ms.
#include <benchmark/benchmark.h>

#include "bench/shipped_frame.h"
#include "tests/render/golden_scenes.h"

namespace sf {
namespace {

enum class Part { kBoth, kLogic, kDrawing };

void BusyFrame(benchmark::State& state, Part part) {
  ShippedFrame game(state, sfgolden::kStarted + sfgolden::Stroke({{-1.4f, 1}, {0.2f, 1}}, 12, true));
  if (!game.ok()) return;
  Engine& engine = game.engine();
  Renderer& renderer = game.renderer();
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
    if (part != Part::kLogic) renderer.Render(engine, frame);
    benchmark::DoNotOptimize(frame.data());
  }
}

void BM_BusyFrame(benchmark::State& state) { BusyFrame(state, Part::kBoth); }
// The two halves on their own, to see where a frame's time goes.
void BM_BusyFrameLogic(benchmark::State& state) { BusyFrame(state, Part::kLogic); }
void BM_BusyFrameDrawing(benchmark::State& state) { BusyFrame(state, Part::kDrawing); }
BENCHMARK(BM_BusyFrame)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BusyFrameLogic)->Args({540, 960})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BusyFrameDrawing)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sf
