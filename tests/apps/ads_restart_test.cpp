// A rewarded advert watched to its end just before the game restarts: the reward, handed to
// the frame loop, reaches the game before the restart ends the scene that waits for it.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "apps/sprayfair/runner.h"
#include "platform/ads/ads.h"
#include "platform/core/scene.h"
#include "platform/reflect/reflect.h"
#include "platform/store/store.h"

namespace sf {

// Shows a rewarded advert once it has loaded and saves the reward.
class RewardSaver : public Component {
 public:
  void Start() override {
    AdNetwork& ads = Ads::Of(engine());
    advert_ = ads.CreateAdvert(AdKind::Rewarded, "sim/rewarded/test");
    advert_->onUserEarnedReward.AddListener(this, "Save", [this](const AdReward& r) {
      engine().store().SetInt("Reward", engine().store().GetInt("Reward") + r.amount);
    });
    ads.Load(advert_);
  }
  void Update() override {
    if (!shown_ && advert_->IsLoaded()) shown_ = Ads::Of(engine()).Show(advert_);
  }

 private:
  std::shared_ptr<Advert> advert_;
  bool shown_ = false;
};

SF_COMPONENT(RewardSaver, Component) {}

namespace {

TEST(AdvertRestart, ARewardEarnedJustBeforeARestartIsNotLost) {
  MemoryStore store;
  RunnerOptions o;
  o.store = &store;
  o.scenes = {{"Boot", [](Scene& s) { s.CreateObject("Hub")->AddComponent<RewardSaver>(); }}};
  Runner runner(o);
  std::istringstream script("ads manual\nframes 1\nads load\nframes 2\nads reward\nrestart\n");
  std::ostringstream out, err;
  EXPECT_EQ(runner.Run(script, out, err), kRunOk) << err.str();
  EXPECT_EQ(store.GetInt("Reward"), 1);
}

}  // namespace
}  // namespace sf
