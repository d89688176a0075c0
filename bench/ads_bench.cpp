// The advertising service's hand-over as the game pays for it: each completed load and each
// earned reward is one round trip to the simulated network's thread (the frame loop waits
// for it so runs repeat), and a reward then waits in the main-thread queue for the next frame.
// A bidding screen makes three requests and at most two rewards per level.

#include <benchmark/benchmark.h>

#include "platform/ads/ads.h"
#include "platform/core/engine.h"
#include "platform/store/store.h"

namespace {

struct Rig {
  sf::MemoryStore store;
  sf::Engine engine{store};
  Rig() {
    engine.SetBuildList({{"s", [](sf::Scene&) {}}});
    engine.Boot();
    Ads().SetManual(true);
  }
  sf::SimulatedAds& Ads() { return *sf::Ads::Simulated(engine); }
};

// One request loaded on the network's thread.
void AdsLoadRoundTrip(benchmark::State& state) {
  Rig rig;
  auto advert = rig.Ads().CreateAdvert(sf::AdKind::Rewarded, "sim/rewarded/bench");
  for (auto _ : state) {
    rig.Ads().Load(advert);
    rig.Ads().LoadNext(true);
  }
}
BENCHMARK(AdsLoadRoundTrip);

// Show, a reward raised on the network's thread and delivered by the next frame, close.
void AdsRewardToListener(benchmark::State& state) {
  Rig rig;
  auto advert = rig.Ads().CreateAdvert(sf::AdKind::Rewarded, "sim/rewarded/bench");
  rig.Ads().Load(advert);
  rig.Ads().LoadNext(true);
  int64_t heard = 0;
  advert->onUserEarnedReward.AddListener(nullptr, "Bench", [&](const sf::AdReward&) { ++heard; });
  for (auto _ : state) {
    rig.Ads().Show(advert);
    rig.Ads().GrantReward();
    rig.Ads().Close();
    rig.engine.Frame();
  }
  if (heard != static_cast<int64_t>(state.iterations())) state.SkipWithError("a reward was lost");
}
BENCHMARK(AdsRewardToListener);

}  // namespace
