// The bidding screen: offers drawn from the authored ranges and stepped through, the best and
// the doubled offer behind rewarded adverts, and taking the money with or without the
// interstitial.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>

#include "economy/bid_controller.h"
#include "flow/keys.h"
#include "tests/economy/economy_rig.h"

namespace sf {
namespace {

using economytest::EconomyRig;

struct Screen {
  BidController* bid = nullptr;
  Button *accept = nullptr, *finalyAccept = nullptr, *next = nullptr, *best = nullptr, *doubleBtn = nullptr;
  Text *offer = nullptr, *counter = nullptr;
  GameObject *remaining = nullptr, *final = nullptr;
};

Button* AddButton(Scene& s, const std::string& name, GameObject* parent, bool active = true) {
  GameObject* o = s.CreateObject(name, parent);
  o->SetActive(active);
  return o->AddComponent<Button>();
}

// The screen as the levels author it; inactive until `Open`. Accept carries the earn check in
// its own list, as an accepting control of the first states must.
struct BidRig : EconomyRig {
  Screen screen;
  std::vector<RandomBid> ranges = {{"a", 20, 10}, {"b", 200, 100}, {"c", 6, 5}};

  BidRig() {
    build = [this](Scene& s) {
      GameObject* panel = s.CreateObject("Bid");
      panel->SetActive(false);
      screen = {};
      screen.bid = panel->AddComponent<BidController>();
      screen.remaining = s.CreateObject("Remaining", panel);
      screen.final = s.CreateObject("Final", panel);
      screen.final->SetActive(false);
      screen.accept = AddButton(s, "Accept", screen.remaining);
      screen.next = AddButton(s, "Next", screen.remaining);
      screen.best = AddButton(s, "Best", screen.remaining, false);
      screen.finalyAccept = AddButton(s, "Accept", screen.final);
      screen.doubleBtn = AddButton(s, "Double", screen.final);
      screen.offer = flowtest::AddText(s, "Offer", panel);
      screen.counter = flowtest::AddText(s, "Counter", screen.remaining);
      BidController& b = *screen.bid;
      b.tenderOffers = ranges;
      b.remainingGroup = screen.remaining;
      b.finalyBtnGroup = screen.final;
      b.buttons = {screen.accept, screen.finalyAccept, screen.next, screen.best, screen.doubleBtn};
      b.texts = {screen.offer, screen.counter};
    };
  }
  // The level runs, then the complete picture brings up the screen; its first frame follows.
  void Open() {
    Start();
    screen.bid->gameObject().SetActive(true);
    engine.Frame();
  }
  bool Closed() const { return !screen.bid->gameObject().activeSelf(); }
  // Plays the rewarded advert the screen waits for to its end (manual adverts).
  void WatchToTheEnd() {
    while (ads().LoadNext(true).empty()) {
    }
    engine.Frame();  // the show routine sees the load at the end of this frame
    ASSERT_EQ(ads().GrantReward(), "");
    ASSERT_EQ(ads().Close(), "");
    engine.Frame();  // the reward reaches the screen at the start of the next frame
  }
};

TEST(Bidding, EachRangeGivesOneOfferInARandomOrderSteppedThroughWithCounters) {
  std::set<std::vector<int32_t>> orders;
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    BidRig rig;
    rig.engine.Service<Random>().Seed(seed);
    rig.Open();
    BidController& b = *rig.screen.bid;
    ASSERT_EQ(b.offers.size(), 3u);
    EXPECT_TRUE(b.tenderOffers.empty());
    std::multiset<int> ranges;
    for (int32_t o : b.offers) {
      if (o >= 10 && o < 20) ranges.insert(0);
      else if (o >= 100 && o < 200) ranges.insert(1);
      else {
        EXPECT_EQ(o, 5) << "the range [5, 6) only holds 5";
        ranges.insert(2);
      }
    }
    EXPECT_EQ(ranges, (std::multiset<int>{0, 1, 2}));
    EXPECT_EQ(b.highestOffer, *std::max_element(b.offers.begin(), b.offers.end()));
    orders.insert(b.offers);

    EXPECT_EQ(rig.screen.counter->text, "1/3");
    EXPECT_EQ(rig.screen.offer->text, "$" + std::to_string(b.offers[0]));
    rig.screen.next->Press();
    EXPECT_EQ(rig.screen.counter->text, "2/3");
    EXPECT_TRUE(rig.screen.next->gameObject().activeSelf());
    rig.screen.next->Press();
    EXPECT_EQ(rig.screen.counter->text, "3/3");
    EXPECT_EQ(rig.screen.offer->text, "$" + std::to_string(b.offers[2]));
    EXPECT_EQ(b.activeOffer, b.offers[2]);
    EXPECT_FALSE(rig.screen.next->gameObject().activeSelf());
    EXPECT_TRUE(rig.screen.best->gameObject().activeSelf());
    b.Next();  // past the last offer nothing moves
    EXPECT_EQ(rig.screen.counter->text, "3/3");
    EXPECT_EQ(b.activeOffer, b.offers[2]);
  }
  EXPECT_GT(orders.size(), 1u) << "the order of showing is drawn";
}

TEST(Bidding, RangesGiveHalfOpenDrawsAndAnEmptyRangeItsMinimum) {
  Random random(3);
  struct Case {
    RandomBid range;
    int lo, hi;  // every draw within [lo, hi]
  } cases[] = {{{"", 8, 8}, 8, 8}, {{"", 6, 5}, 5, 5}, {{"", 3, 9}, 9, 9}, {{"", 0, -4}, -4, -1},
               {{"", 12, 10}, 10, 11}, {{"", INT_MAX, INT_MIN}, INT_MIN, INT_MAX - 1}};
  for (const Case& c : cases) {
    std::set<int> seen;
    for (int i = 0; i < 200; ++i) {
      int v = c.range.getRandom(random);
      EXPECT_GE(v, c.lo);
      EXPECT_LE(v, c.hi);
      seen.insert(v);
    }
    if (int64_t{c.hi} - c.lo == 1) {
      EXPECT_EQ(seen.size(), 2u) << "both values of [10, 12) come up";
    }
  }
}

TEST(Bidding, TheBestOfferAddsUpToHalfTheHighest) {
  struct Case {
    int32_t highest, lo, hi;
  } cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 5}, {150, 150, 224}, {INT_MAX, INT_MAX, INT_MAX}};
  for (const Case& c : cases) {
    BidRig rig;
    rig.Open();
    for (int i = 0; i < 30; ++i) {
      rig.screen.bid->highestOffer = c.highest;
      rig.screen.bid->SetHighestOffer();
      EXPECT_GE(rig.screen.bid->activeOffer, c.lo) << c.highest;
      EXPECT_LE(rig.screen.bid->activeOffer, c.hi) << c.highest;
    }
  }
}

TEST(Bidding, TheBestOfferComesOnlyWhenItsAdvertIsWatchedToTheEnd) {
  BidRig rig;
  rig.Open();
  rig.screen.next->Press();
  rig.screen.next->Press();
  rig.screen.best->Press();  // ShowBestAds, as authored
  rig.screen.bid->ShowBestAds();
  ASSERT_EQ(rig.ads().LoadNext(true), "");  // double
  ASSERT_EQ(rig.ads().LoadNext(true), "");  // best
  rig.engine.Frame();
  ASSERT_NE(rig.ads().showing(), nullptr);
  EXPECT_EQ(rig.ads().showing()->advert, rig.screen.bid->bestAdvertisement->advertisement);

  // Closed early: nothing changes, and the player may ask again.
  ASSERT_EQ(rig.ads().Close(), "");
  rig.engine.RunFrames(2);
  EXPECT_FALSE(rig.screen.final->activeSelf());
  EXPECT_EQ(rig.screen.counter->text, "3/3");
  rig.screen.bid->ShowBestAds();
  ASSERT_NE(rig.ads().showing(), nullptr) << "the advert stays loaded for another try";

  ASSERT_EQ(rig.ads().GrantReward(), "");
  EXPECT_FALSE(rig.screen.final->activeSelf()) << "the reward waits for the frame loop";
  rig.engine.Frame();
  const int32_t highest = rig.screen.bid->highestOffer;
  EXPECT_TRUE(rig.screen.final->activeSelf());
  EXPECT_FALSE(rig.screen.remaining->activeSelf());
  EXPECT_FALSE(rig.screen.accept->gameObject().activeSelf());
  EXPECT_FALSE(rig.screen.best->gameObject().activeSelf());
  EXPECT_GE(rig.screen.bid->activeOffer, highest);
  EXPECT_LT(rig.screen.bid->activeOffer, highest + highest / 2);
  EXPECT_EQ(rig.screen.offer->text, "$" + std::to_string(rig.screen.bid->activeOffer));
  EXPECT_FALSE(rig.Closed());
}

TEST(Bidding, DoublingCreditsTwiceTheBestOfferStoresTheNextLevelAndWins) {
  BidRig rig;
  rig.Open();
  rig.screen.bid->SetHighestOffer();
  const int32_t best = rig.screen.bid->activeOffer;
  rig.screen.doubleBtn->Press();  // starts an earn check
  rig.screen.bid->ShowDoubleAds();
  rig.WatchToTheEnd();
  EXPECT_TRUE(rig.Closed());
  EXPECT_EQ(rig.level.ui->earnMoneyValue, 2 * best);
  EXPECT_EQ(rig.level.earnLabel->text, "$" + std::to_string(2 * best));
  EXPECT_EQ(rig.store.GetInt(keys::levelId), 1);
  // The earn check saw the closed screen at the end of that frame: won, coins saved.
  EXPECT_EQ(rig.journal.Count("ui.win"), 1u);
  EXPECT_EQ(rig.store.GetInt(keys::coin), 2 * best);
}

// The player takes the best offer while the doubling advert still plays; its reward comes
// after the screen closed and pays nothing more.
TEST(Bidding, ARewardAfterTheScreenClosedPaysNothing) {
  BidRig rig;
  rig.Open();
  rig.screen.bid->SetHighestOffer();
  const int32_t best = rig.screen.bid->activeOffer;
  rig.screen.bid->ShowDoubleAds();
  while (rig.ads().LoadNext(true).empty()) {
  }
  rig.engine.Frame();
  ASSERT_NE(rig.ads().showing(), nullptr);
  rig.screen.finalyAccept->Press();
  rig.screen.bid->Earn();
  rig.screen.bid->Close();
  rig.engine.Frame();
  ASSERT_TRUE(rig.Closed());
  ASSERT_EQ(rig.store.GetInt(keys::coin), best);
  (void)rig.ads().GrantReward();  // late: the show routine ended with the screen
  rig.engine.RunFrames(3);
  EXPECT_EQ(rig.store.GetInt(keys::coin), best);
  EXPECT_EQ(rig.level.ui->earnMoneyValue, best);
}

TEST(Bidding, AcceptingShowsTheInterstitialOnlyWhenItHasLoaded) {
  for (bool loaded : {false, true}) {
    BidRig rig;
    rig.Open();
    if (loaded) {
      for (int i = 0; i < 3; ++i) ASSERT_EQ(rig.ads().LoadNext(true), "");
    }
    const int32_t offer = rig.screen.bid->activeOffer;
    rig.screen.bid->ShowAcceptAds();
    rig.level.ui->StartCheckProgress();
    EXPECT_TRUE(rig.Closed());
    EXPECT_EQ(rig.ads().showing() != nullptr, loaded);
    EXPECT_EQ(rig.journal.Count("ui.win"), 1u) << "won inside the check";
    EXPECT_EQ(rig.store.GetInt(keys::coin), offer);
    rig.engine.RunFrames(3);
    EXPECT_EQ(rig.engine.activeScene()->RoutineCount(), 0u) << "no show routine waits on";
    EXPECT_EQ(rig.ads().showing() != nullptr, loaded);
  }
}

TEST(Bidding, AnAdvertThatFailsToLoadKeepsItsShowRoutineWaitingWhileTheScreenIsUp) {
  BidRig rig;
  rig.Open();
  rig.screen.bid->ShowBestAds();
  ASSERT_EQ(rig.ads().LoadNext(true), "");   // double
  ASSERT_EQ(rig.ads().LoadNext(false), "");  // best fails
  rig.engine.RunFrames(5);
  EXPECT_EQ(rig.ads().showing(), nullptr);
  EXPECT_EQ(rig.engine.activeScene()->RoutineCount(), 1u);
  EXPECT_EQ(rig.screen.bid->bestAdvertisement->advertisement->state(), AdLoadState::Failed);
  rig.screen.bid->ShowAcceptAds();  // taking the money ends the wait
  EXPECT_EQ(rig.engine.activeScene()->RoutineCount(), 0u);
}

TEST(Bidding, ARewardArrivingWhileASceneLoadIsPendingReachesNoOne) {
  BidRig rig;
  rig.Open();
  rig.screen.bid->ShowBestAds();
  while (rig.ads().LoadNext(true).empty()) {
  }
  rig.engine.Frame();
  ASSERT_NE(rig.ads().showing(), nullptr);
  rig.engine.LoadScene(1);
  ASSERT_EQ(rig.ads().GrantReward(), "");  // raised on the network's thread, queued
  rig.engine.Frame();                      // the load takes effect at the end of this frame
  ASSERT_EQ(rig.engine.activeScene()->buildIndex(), 1);
  rig.engine.Frame();  // the queued reward: its listener's screen is gone
  EXPECT_EQ(rig.ads().showing(), nullptr) << "the overlay ended with its scene";
  EXPECT_FALSE(rig.screen.final->activeSelf());
  EXPECT_EQ(rig.level.ui->coinController.currentCoint, 0);
  EXPECT_FALSE(rig.store.HasKey(keys::levelId));
}

TEST(Bidding, FewerThanTwoRangesStillGiveAUsableScreen) {
  for (size_t count : {size_t{0}, size_t{1}}) {
    BidRig rig;
    rig.ranges.resize(count);
    rig.Open();
    EXPECT_FALSE(rig.screen.next->gameObject().activeSelf());
    EXPECT_TRUE(rig.screen.best->gameObject().activeSelf());
    EXPECT_EQ(rig.screen.counter->text, count == 0 ? "0/0" : "1/1");
    rig.screen.bid->Next();
    EXPECT_EQ(rig.screen.bid->activeOffer, count == 0 ? 0 : rig.screen.bid->offers[0]);
  }
}

}  // namespace
}  // namespace sf

namespace sf {
namespace {

// Each offer shows its buyer: the next one for each next offer and for the best offer, the
// first picked by the first amount, so the same offers always show the same buyers.
TEST(Bidding, EachOfferShowsItsBuyer) {
  for (uint64_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    BidRig rig;
    Image* face = nullptr;
    auto build = rig.build;
    rig.build = [&](Scene& s) {
      build(s);
      face = s.CreateObject("Buyer", &rig.screen.bid->gameObject())->AddComponent<Image>();
      rig.screen.bid->buyer = face;
      rig.screen.bid->buyerPictures = {"b0.png", "b1.png"};
    };
    rig.engine.Service<Random>().Seed(seed);
    rig.Open();
    const int32_t first = rig.screen.bid->offers[0];
    auto buyer = [&](int place) { return "b" + std::to_string((first % 2 + place) % 2) + ".png"; };
    EXPECT_EQ(face->sprite, buyer(0));
    rig.screen.next->Press();
    EXPECT_EQ(face->sprite, buyer(1));
    rig.screen.next->Press();
    EXPECT_EQ(face->sprite, buyer(2));
    rig.screen.bid->SetHighestOffer();
    EXPECT_EQ(face->sprite, buyer(3)) << "the best offer's buyer follows the last";
  }
}

}  // namespace
}  // namespace sf
