// The engine core under the game's load. A level scene holds a few hundred components, most
// with a small every-frame step; the touch lists are invoked every frame with a handful of
// listeners, the hub lists a few times per level. These benchmarks measure:
//  - one frame per thousand components with a trivial every-frame step (the fixed cost the
//    frame loop adds to the game's own work), also with an end-of-frame routine on each;
//  - one event-list invocation per listener, for run-time and for authored entries.

#include <benchmark/benchmark.h>

#include "platform/core/engine.h"
#include "platform/core/events.h"
#include "platform/reflect/reflect.h"
#include "platform/store/store.h"

namespace sfbench {

class Ticker : public sf::Component {
 public:
  int32_t ticks = 0;
  void Update() override { ++ticks; }
  void Tick() { ++ticks; }
  sf::Routine EveryFrame() {
    for (;;) {
      ++ticks;
      co_await sf::EndOfFrame{};
    }
  }
};

SF_COMPONENT(Ticker, sf::Component) {
  t.Field("ticks", &Ticker::ticks);
  t.Op("Tick", &Ticker::Tick);
}

namespace {

// `count` tickers, four per object, 16 objects per group, like an authored level's tree.
void BuildTickers(sf::Scene& s, int count) {
  sf::GameObject* group = nullptr;
  sf::GameObject* item = nullptr;
  for (int i = 0; i < count; ++i) {
    if (i % 64 == 0) group = s.CreateObject("Group");
    if (i % 4 == 0) item = s.CreateObject("Item", group);
    item->AddComponent<Ticker>();
  }
}

void Frame(benchmark::State& state, bool routines) {
  const int count = static_cast<int>(state.range(0));
  sf::MemoryStore store;
  sf::Engine engine(store);
  engine.SetBuildList({{"bench", [count](sf::Scene& s) { BuildTickers(s, count); }}});
  engine.Boot();
  engine.Frame();  // first-frame steps out of the way
  if (routines) {
    sf::Scene& s = *engine.activeScene();
    for (sf::GameObject* g : s.roots())
      for (sf::GameObject* o : g->children())
        for (auto& c : o->components()) c->StartRoutine(static_cast<Ticker*>(c.get())->EveryFrame());
  }
  for (auto _ : state) engine.Frame();
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["ns_per_1000_components"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * count / 1000.0,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FrameOfTrivialComponents(benchmark::State& state) { Frame(state, false); }
BENCHMARK(BM_FrameOfTrivialComponents)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_FrameOfComponentsWithARoutineEach(benchmark::State& state) { Frame(state, true); }
BENCHMARK(BM_FrameOfComponentsWithARoutineEach)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Listener owners live in a scene, as they do in the game, so every entry pays its liveness
// check.
struct ListFixture {
  sf::MemoryStore store;
  sf::Engine engine{store};
  std::vector<Ticker*> owners;
  explicit ListFixture(int n) {
    engine.SetBuildList({{"bench", [n](sf::Scene& s) {
                            sf::GameObject* o = s.CreateObject("Owners");
                            for (int i = 0; i < n; ++i) o->AddComponent<Ticker>();
                          }}});
    engine.Boot();
    for (auto& c : engine.activeScene()->roots()[0]->components()) owners.push_back(static_cast<Ticker*>(c.get()));
  }
};

void BM_EventListRunTimeListeners(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ListFixture f(n);
  sf::EventList<float> list;  // like the touch-held list
  for (Ticker* t : f.owners) list.AddListener(t, "OnHold", [t](float) { ++t->ticks; });
  for (auto _ : state) list.Invoke(0.25f);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_EventListRunTimeListeners)->RangeMultiplier(4)->Range(1, 256);

void BM_EventListAuthoredListeners(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ListFixture f(n);
  sf::EventList<> list;  // like a button's click list, bound in the scene file
  for (Ticker* t : f.owners) {
    sf::AuthoredListener l;
    l.target = t;
    l.op = t->Type()->FindOp("Tick", &l.owner);
    list.AddAuthored(l);
  }
  for (auto _ : state) list.Invoke();
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_EventListAuthoredListeners)->RangeMultiplier(4)->Range(1, 256);

}  // namespace
}  // namespace sfbench
