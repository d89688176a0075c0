// Loading a shipped level as the road does: the scene read and built from its file with its
// recipe, tool tables and pictures, its first frame run and its first step opened by the
// start button. The levels are loaded one after another in build order, round and round, so
// each load finds only what the level before it left (as the player's next level does). The
// figure is the mean time of one level's load, against a target of 20 ms; most of it is
// decoding the steps' pictures, all of them read with the scene.
//
//   build/release/sf_bench --benchmark_filter=LevelLoad
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/content/content.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/store/store.h"
#include "platform/ui/widgets.h"

namespace sf {
namespace {

void BM_LevelLoadInRoadOrder(benchmark::State& state) {
  MemoryStore store;
  Engine engine(store, std::make_unique<FixedClock>(1.0f / 60));
  std::vector<ContentFault> faults;
  auto content = Content::Open(SF_SOURCE_DIR "/content", faults);
  if (!content) {
    state.SkipWithError("content folder not readable");
    return;
  }
  content->Install(engine);
  std::vector<int> levels;
  for (int i = 1; i < 100; ++i) {
    const int index = engine.SceneIndex("Level" + std::to_string(i));
    if (index < 0) break;
    levels.push_back(index);
  }
  if (levels.empty()) {
    state.SkipWithError("no level scenes in the build list");
    return;
  }
  size_t next = 0;
  for (auto _ : state) {
    engine.Boot(levels[next++ % levels.size()]);
    engine.RunFrames(1);
    if (GameObject* start = engine.activeScene()->Find("Canvas/Intro/Start"))
      if (Button* b = start->GetComponent<Button>()) b->Press();
    engine.RunFrames(1);
  }
  state.counters["levels"] = static_cast<double>(levels.size());
}
BENCHMARK(BM_LevelLoadInRoadOrder)->Iterations(96)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sf
