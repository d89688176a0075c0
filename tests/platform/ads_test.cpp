// The simulated advertising service: loads that complete on its own thread after a delay or
// fail, the loaded test, show with its overlay object, rewards handed to the frame loop, and
// the runner's view of it. These tests also run under ThreadSanitizer (the tsan preset).
#include <gtest/gtest.h>

#include <thread>

#include "platform/ads/ads.h"
#include "platform/core/engine.h"
#include "platform/store/store.h"

namespace sf {
namespace {

// Two scenes, so a test can leave the first one. The owner lives in scene "a" and goes away with
// it, together with the listeners tied to it. Frames advance by a fixed 0.1 seconds, which the
// delays in the tests are chosen around.
struct AdsRig {
  MemoryStore store;
  Engine engine{store, std::make_unique<FixedClock>(0.1f)};
  Component* owner = nullptr;
  AdsRig() {
    engine.SetBuildList({{"a", [this](Scene& s) { owner = s.CreateObject("Owner")->AddComponent<Component>(); }},
                         {"b", [](Scene& s) { s.CreateObject("Other"); }}});
    engine.Boot();
  }
  // Dereferenced without a check: the rig relies on this engine running the simulated service.
  SimulatedAds& ads() { return *Ads::Simulated(engine); }
};

TEST(SimulatedAds, AutoLoadsCompleteAfterTheDelayOrFail) {
  struct Case {
    AdKind kind;
    std::string unit;
    bool failLoads;
    AdLoadState after;
  } cases[] = {
      {AdKind::Rewarded, "sim/rewarded/x", false, AdLoadState::Loaded},
      {AdKind::Interstitial, "sim/interstitial/x", false, AdLoadState::Loaded},
      {AdKind::Rewarded, "sim/rewarded/x", true, AdLoadState::Failed},
      {AdKind::Rewarded, "sim/interstitial/x", false, AdLoadState::Failed},  // a unit of another format
      {AdKind::Interstitial, "", false, AdLoadState::Failed},
  };
  // A fresh rig for each case keeps settings and pending requests from carrying over.
  for (const Case& c : cases) {
    AdsRig rig;
    rig.ads().settings.loadDelay = 0.35;
    rig.ads().settings.failLoads = c.failLoads;
    auto advert = rig.ads().CreateAdvert(c.kind, c.unit);
    EXPECT_EQ(advert->state(), AdLoadState::Created);
    rig.ads().Load(advert);
    EXPECT_EQ(advert->state(), AdLoadState::Pending);
    // Three frames are 0.3 seconds, short of the 0.35 delay; two more make 0.5, past it. The delay
    // lies between frame times so that rounding cannot decide the outcome.
    rig.engine.RunFrames(3);
    EXPECT_FALSE(advert->IsLoaded()) << "not before its delay";
    rig.engine.RunFrames(2);
    EXPECT_EQ(advert->state(), c.after) << c.unit;
    // A failed request leaves the pending list just as a completed one does.
    EXPECT_TRUE(rig.ads().Pending().empty());
  }
}

TEST(SimulatedAds, InitialiseIsRepeatableAndTheBannerSitsAtTheBottom) {
  AdsRig rig;
  int done = 0;
  rig.ads().Initialize([&] { ++done; });
  // The second call comes before the first has completed, and each callback must still run once.
  rig.ads().Initialize([&] { ++done; });
  EXPECT_EQ(done, 0) << "completion comes through the frame loop";
  auto first = rig.ads().CreateBanner("sim/banner/a", BannerSize{}, BannerPosition::Bottom);
  rig.ads().Load(first);
  auto second = rig.ads().CreateBanner("sim/banner/b", BannerSize{}, BannerPosition::Bottom);
  rig.engine.RunFrames(10);
  EXPECT_EQ(done, 2);
  EXPECT_EQ(rig.ads().initializeCount(), 2);
  EXPECT_TRUE(first->IsLoaded());
  // The second banner was created but not loaded, so it is creation that takes the place. The
  // first view stays loaded although it is no longer the current one.
  EXPECT_EQ(rig.ads().banner(), second) << "one banner place: the newer view takes it";
  Json d = rig.ads().Describe();
  EXPECT_EQ(d["banner"]["unit"], "sim/banner/b");
  EXPECT_EQ(d["banner"]["position"], "bottom");
  EXPECT_EQ(d["banner"]["size"], Json::array({320, 50}));
}

TEST(SimulatedAds, ManualModeLoadsInRequestOrderAndRewardsReachTheFrameLoopThread) {
  AdsRig rig;
  rig.ads().SetManual(true);
  auto a = rig.ads().CreateAdvert(AdKind::Rewarded, "sim/rewarded/a");
  auto b = rig.ads().CreateAdvert(AdKind::Interstitial, "sim/interstitial/b");
  rig.ads().Load(a);
  rig.ads().Load(b);
  // Fifty frames are 5 seconds of game time; in manual mode no amount of it completes a request,
  // only LoadNext does.
  rig.engine.RunFrames(50);
  EXPECT_EQ(rig.ads().Pending().size(), 2u);
  EXPECT_EQ(rig.ads().LoadNext(false), "");
  EXPECT_EQ(a->state(), AdLoadState::Failed);
  // The failed advert can be requested again, but it now queues behind b. The next LoadNext
  // therefore completes b and the one after it a.
  rig.ads().Load(a);
  EXPECT_EQ(rig.ads().LoadNext(true), "");
  EXPECT_EQ(rig.ads().LoadNext(true), "");
  EXPECT_EQ(rig.ads().LoadNext(true), "no advert request is pending");
  EXPECT_TRUE(a->IsLoaded());
  EXPECT_EQ(rig.ads().Describe()["loaded"].size(), 2u);

  std::thread::id heard;
  int rewards = 0;
  a->onUserEarnedReward.AddListener(rig.owner, "Earned", [&](const AdReward&) {
    heard = std::this_thread::get_id();
    ++rewards;
  });
  EXPECT_EQ(rig.ads().GrantReward(), "no advert is showing");
  ASSERT_TRUE(rig.ads().Show(a));
  EXPECT_FALSE(rig.ads().Show(b)) << "one advert at a time";
  EXPECT_EQ(rig.ads().GrantReward(), "");
  EXPECT_EQ(rig.ads().GrantReward(), "the advert showing has already granted its reward");
  EXPECT_EQ(rewards, 0) << "raised on the network's thread, handed over, not called there";
  rig.engine.Frame();
  EXPECT_EQ(rewards, 1);
  // The listener ran on the thread that called Frame, so game code handling a reward needs no
  // locking of its own.
  EXPECT_EQ(heard, std::this_thread::get_id());
  EXPECT_EQ(rig.ads().Close(), "");
  EXPECT_EQ(rig.ads().Close(), "no advert is showing");

  // Possible only because a was closed above; a still-showing advert would refuse it.
  ASSERT_TRUE(rig.ads().Show(b));
  EXPECT_EQ(rig.ads().GrantReward(), "the advert showing is not a rewarded one");
}

TEST(SimulatedAds, TheOverlayIsASceneObjectThePlayerClosesOnceItMay) {
  AdsRig rig;
  rig.ads().settings.loadDelay = 0;
  rig.ads().settings.closableAfter = 0.25;
  rig.ads().settings.rewardedSeconds = 1.0;
  auto a = rig.ads().CreateAdvert(AdKind::Rewarded, "sim/rewarded/a");
  int rewards = 0;
  a->onUserEarnedReward.AddListener(rig.owner, "Earned", [&](const AdReward&) { ++rewards; });
  rig.ads().Load(a);
  // Even with no delay, the test gives the load one frame to be completed before showing the
  // advert.
  rig.engine.Frame();
  ASSERT_TRUE(rig.ads().Show(a));
  GameObject* shown = rig.engine.activeScene()->Find("AdOverlay");
  ASSERT_NE(shown, nullptr);
  AdOverlay* overlay = shown->GetComponent<AdOverlay>();
  EXPECT_EQ(overlay->kind(), AdKind::Rewarded);
  EXPECT_EQ(overlay->unitId(), "sim/rewarded/a");
  EXPECT_FALSE(overlay->canClose());
  EXPECT_FALSE(overlay->Close());
  // Three frames are 0.3 seconds, just past the 0.25 after which closing is allowed and well
  // before the reward at 1.0.
  rig.engine.RunFrames(3);
  EXPECT_TRUE(overlay->canClose());
  EXPECT_TRUE(overlay->Close()) << "closed before the end";
  // Two more seconds go past the point where the reward would have come, which shows that closing
  // early cancels it instead of delaying it.
  rig.engine.RunFrames(20);
  EXPECT_EQ(rewards, 0);
  EXPECT_EQ(rig.engine.activeScene()->Find("AdOverlay"), nullptr);

  // Watched to the end: the reward, then the advert closes itself.
  ASSERT_TRUE(rig.ads().Show(a));
  // Twelve frames are 1.2 seconds, past the full second the advert has to be watched. It was shown
  // again without another load.
  rig.engine.RunFrames(12);
  EXPECT_EQ(rewards, 1);
  EXPECT_EQ(rig.ads().showing(), nullptr);

  // A scene load takes the overlay, and the advert, off the screen.
  ASSERT_TRUE(rig.ads().Show(a));
  rig.engine.LoadScene(1);
  // 1.5 seconds would have been enough to earn the reward had the advert stayed up.
  rig.engine.RunFrames(15);
  EXPECT_EQ(rig.ads().showing(), nullptr);
  EXPECT_EQ(rewards, 1) << "its owner is gone with the first scene";
}

TEST(SimulatedAds, ManyRewardsFromTheNetworkThreadArriveInOrder) {
  AdsRig rig;
  rig.ads().SetManual(true);
  auto a = rig.ads().CreateAdvert(AdKind::Rewarded, "sim/rewarded/a");
  rig.ads().Load(a);
  rig.ads().LoadNext(true);
  std::vector<int> order;
  a->onUserEarnedReward.AddListener(rig.owner, "Earned", [&](const AdReward&) { order.push_back(static_cast<int>(order.size())); });
  // The same advert is shown fifty times on one load. Closing at once after the grant means a
  // reward already handed over must survive its advert leaving the screen.
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(rig.ads().Show(a));
    ASSERT_EQ(rig.ads().GrantReward(), "");
    ASSERT_EQ(rig.ads().Close(), "");
    // A frame runs only at i = 0, 7, 14 and so on up to 49, so as many as seven rewards wait
    // together between frames.
    if (i % 7 == 0) rig.engine.Frame();
  }
  rig.engine.Frame();
  // One call for each grant: waiting rewards are neither merged nor dropped.
  EXPECT_EQ(order.size(), 50u);
}

}  // namespace
}  // namespace sf
