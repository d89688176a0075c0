// What keeping a record of the play costs the window and the page, which keep one always:
// the frame's hash taken once a second of game time (a phone page's 887 x 1920 frame, the
// window's 540 x 960), and one frame's line of a finger dragging, the busiest input there is.
#include <benchmark/benchmark.h>

#include <optional>

#include "frontends/record/recording.h"

namespace sf {
namespace {

void FrameHashOnce(benchmark::State& state) {
  Texture frame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), {40, 80, 120, 255});
  for (auto _ : state) benchmark::DoNotOptimize(FrameHash(frame));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(frame.sizeBytes()));
}
BENCHMARK(FrameHashOnce)->Args({540, 960})->Args({887, 1920});

void RecordADraggingFrame(benchmark::State& state) {
  RecordingStart start;
  Recorder recorder(start, size_t{1} << 30);
  float x = 0;
  for (auto _ : state) {
    x += 1.25f;
    if (x > 500) x = 0;
    recorder.Frame(1.0f / 60.0f, Touch{TouchPhase::Moved, {x, 300.5f}, {1.25f, 0}}, 1);
  }
  state.counters["bytes/frame"] = static_cast<double>(recorder.bytes()) / static_cast<double>(state.iterations());
}
BENCHMARK(RecordADraggingFrame);

}  // namespace
}  // namespace sf
