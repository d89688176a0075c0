// The runner's `ads` commands, served by the simulated advertising service: the mode (auto or
// manual) and, in manual mode, the load or failure of the oldest pending request and the
// reward or closing of the advert on show.
#include <string>
#include <vector>

#include "apps/sprayfair/runner_hooks.h"
#include "platform/ads/ads.h"
#include "platform/core/engine.h"

namespace sf {

namespace {

std::string RunAdsCommand(Engine& engine, const std::vector<std::string>& words) {
  SimulatedAds* ads = Ads::Simulated(engine);
  if (!ads) return "this build's advertising service is not the simulated one";
  if (words.size() != 1) return "takes one word";
  const std::string& what = words[0];
  if (what == "auto" || what == "manual") {
    ads->SetManual(what == "manual");
    return "";
  }
  if (what == "load" || what == "fail") return ads->LoadNext(what == "load");
  if (what == "reward") return ads->GrantReward();
  if (what == "close") return ads->Close();
  return "unknown '" + what + "'";
}

[[maybe_unused]] const int kInstalled = RunnerHooks::AddInstaller([](Engine& engine) {
  engine.Service<RunnerHooks>().Set(
      "ads", [&engine](const std::vector<std::string>& words) { return RunAdsCommand(engine, words); });
});

}  // namespace

}  // namespace sf
