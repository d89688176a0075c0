// A paint sphere's frame on a 1024x1024 sheet with a counted colour watching it: the
// projection into the sheet, the stroke since the last frame (radius 32 px, moving 16 px a
// frame as a swipe does) and the count kept up to date by every dab.
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/core/engine.h"
#include "platform/paint/painting.h"
#include "platform/core/scene.h"
#include "platform/store/store.h"

namespace sf {
namespace {

constexpr int kSheet = 1024;

void BM_PaintSphereFrame(benchmark::State& state) {
  MemoryStore store;
  Engine engine(store);
  PaintSphere* brush = nullptr;
  engine.SetBuildList({{"bench", [&](Scene& s) {
                          GameObject* sheet = s.CreateObject("Sheet");
                          auto* p = sheet->AddComponent<Paintable>();
                          p->resolution = {kSheet, kSheet};
                          sheet->AddComponent<ColorCounter>();
                          sheet->AddComponent<CountedColor>()->color = {1, 0, 0, 1};
                          brush = s.CreateObject("Brush")->AddComponent<PaintSphere>();
                          brush->radius = 32.0f / kSheet;  // the sheet is one unit wide
                          brush->hardness = 0.5f;
                          brush->opacity = 0.8f;
                          brush->color = {1, 0, 0, 1};
                        }}});
  engine.Boot();
  auto* counted = engine.activeScene()->FindComponent<CountedColor>();
  benchmark::DoNotOptimize(counted->ratio());  // counting from here on is incremental
  float angle = 0;
  const float step = 16.0f / (0.35f * kSheet);  // radians per frame for 16 px on the circle
  for (auto _ : state) {
    angle += step;
    brush->gameObject().SetPosition({0.35f * std::cos(angle), 0.35f * std::sin(angle), 0.01f});
    brush->PaintFrame();
    benchmark::DoNotOptimize(counted->ratio());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PaintSphereFrame);

}  // namespace
}  // namespace sf
