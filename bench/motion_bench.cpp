// One frame of the shipped painting level with the finger held and the jet painting: the
// touch poll, the drag's camera ray and ray cast, the can's detector ray, the jet's
// particles, the paint cells' contacts and the fed paint sphere stroking a 1024 x 1024 sheet
// (the level's own sheet, enlarged). And the camera ray plus one ray cast among 100 colliders.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/content/content.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/paint/painting.h"
#include "platform/physics/camera.h"
#include "platform/physics/raycast.h"
#include "platform/store/store.h"
#include "platform/ui/widgets.h"

namespace sf {
namespace {

void BM_PaintingLevelFrameWhileSpraying(benchmark::State& state) {
  MemoryStore store;
  Engine engine(store, std::make_unique<FixedClock>(1.0f / 60));
  std::vector<ContentFault> faults;
  auto content = Content::Open(SF_SOURCE_DIR "/content", faults);
  if (!content) {
    state.SkipWithError("content folder not readable");
    return;
  }
  content->Install(engine);
  Touch touch{TouchPhase::Began, {270, 480}, {}};
  engine.SetInputSource([&](Input& in) {
    in.SetTouches({touch});
    in.SetMousePosition(touch.position);
  });
  touch.phase = TouchPhase::Stationary;
  engine.Boot(engine.SceneIndex("Level3"));
  Scene& s = *engine.activeScene();
  Paintable* sheet = s.Find("Sheet")->GetComponent<Paintable>();
  sheet->resolution = {1024, 1024};
  sheet->Rebuild();
  s.Find("Canvas/Intro/Start")->GetComponent<Button>()->Press();
  engine.RunFrames(2);
  touch.phase = TouchPhase::Began;
  engine.RunFrames(1);
  touch.phase = TouchPhase::Moved;
  auto* counted = s.Find("Sheet")->GetComponent<CountedColor>();
  float angle = 0;
  for (auto _ : state) {
    // Circles over the middle of the sheet, ~12 px of the sheet per frame.
    angle += 0.05f;
    Vec2 p{270 + 60 * std::cos(angle), 480 + 60 * std::sin(angle)};
    touch.deltaPosition = p - touch.position;
    touch.position = p;
    engine.Frame();
  }
  // Shows that the jet painted: the share of the sheet in the step's colour.
  state.counters["share"] = counted->ratio();
}
BENCHMARK(BM_PaintingLevelFrameWhileSpraying)->Unit(benchmark::kMicrosecond);

void BM_CameraRayAmong100Colliders(benchmark::State& state) {
  MemoryStore store;
  Engine engine(store);
  engine.SetBuildList({{"bench", [](Scene& s) {
                          GameObject* cam = s.CreateObject("Camera");
                          cam->SetPosition({0, 0, -10});
                          cam->AddComponent<Camera>();
                          for (int i = 0; i < 100; ++i) {
                            GameObject* o = s.CreateObject("c");
                            o->SetPosition({static_cast<float>(i % 10) - 4.5f, static_cast<float>(i / 10) - 4.5f,
                                            static_cast<float>(i % 7)});
                            if (i % 3 == 0) o->AddComponent<BoxCollider>()->layer = 1;
                            else if (i % 3 == 1) o->AddComponent<SphereCollider>()->layer = 2;
                            else o->AddComponent<MeshCollider>()->layer = 8;
                          }
                        }}});
  engine.Boot();
  Scene& s = *engine.activeScene();
  Camera* cam = Camera::Main(s);
  float x = 0;
  for (auto _ : state) {
    x = x > 540 ? 0 : x + 7;
    RaycastHit hit;
    bool any = Physics::Raycast(s, cam->ScreenPointToRay({x, 480}), &hit);
    benchmark::DoNotOptimize(any);
    benchmark::DoNotOptimize(hit.point);
  }
}
BENCHMARK(BM_CameraRayAmong100Colliders);

}  // namespace
}  // namespace sf
