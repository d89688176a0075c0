// One busy frame of the painting level: the game's logic (a frame of the engine with the
// first can sweeping over the sheet, painting as it goes) and the whole frame drawn: table,
// sheet with its live paint, the can, the preview and the interface. At the default
// 540 x 960 and at 1080 x 1920. Targets: under 2 ms and under 6 ms.
#include <benchmark/benchmark.h>

#include <sstream>

#include "apps/sprayfair/runner.h"
#include "platform/content/content.h"
#include "platform/content/render_assets.h"
#include "platform/render/renderer.h"
#include "platform/store/store.h"
#include "platform/ui/animation.h"

namespace sf {
namespace {

enum class Part { kBoth, kLogic, kDrawing };

void BusyFrame(benchmark::State& state, Part part) {
  MemoryStore store;
  RunnerOptions options;
  const std::filesystem::path folder = std::filesystem::path(SF_SOURCE_DIR) / "content";
  options.content = folder;
  options.store = &store;
  options.width = static_cast<int>(state.range(0));
  options.height = static_cast<int>(state.range(1));
  Runner runner(std::move(options));
  std::istringstream script(
      "frames 2\n"
      "call SceneControl SceneControl.OpenLevel Level3\n"
      "frames 2\n"
      "click Canvas/Intro/Start\n"
      "frames 1\n"
      "call Tools/Spray/Nozzle Animator.Play Sweep\n"
      "seconds 0.5\n");
  std::ostringstream out, err;
  if (runner.Run(script, out, err) != 0) {
    state.SkipWithError(err.str().c_str());
    return;
  }
  Engine& engine = *runner.engine();
  std::vector<ContentFault> faults;
  auto content = Content::Open(folder, faults);
  Renderer renderer(ContentRenderAssets(*content));
  Texture frame;
  renderer.Render(engine, frame);  // glyphs and meshes made once, as in the first frame of play
  Animator* sweep = engine.activeScene()->Find("Tools/Spray/Nozzle")->GetComponent<Animator>();
  int frames = 0;
  for (auto _ : state) {
    // Keep the can on the sheet: start the sweep over before it leaves.
    if (++frames % 90 == 0) sweep->Play("Sweep", 0, 0.15f);
    if (part != Part::kDrawing) engine.Frame();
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
