// The coin wallet on its own: saved coins in the store, pending coins in the record.
#include <gtest/gtest.h>

#include <climits>

#include "flow/coin_controller.h"
#include "flow/keys.h"
#include "platform/store/store.h"
#include "platform/ui/widgets.h"

namespace sf {
namespace {

// Exercises CoinController against an in-memory store and plain Text labels, with no scene or
// engine. AddCoin and MultiCoin change the pending currentCoint, SaveCoin moves it into the store
// under "Coin", and SpendCoin takes from the store alone. Labels change when a Write call or Start
// draws them, so tests compare the numbers and the texts separately. The operations return the
// wallet, which is why calls are chained.
struct Wallet : ::testing::Test {
  MemoryStore store;
  Text pending, a, b, c;
  // Declared after the store and the labels: members are built in order and destroyed in reverse,
  // so what the wallet refers to exists before it and outlives it.
  CoinController wallet{store};

  void SetUp() override {
    wallet.currentCoinText = &pending;
    wallet.totalCoinTexts = {Ref<Text>(&a), Ref<Text>(&b), Ref<Text>(&c)};
  }
  int32_t Saved() const { return store.GetInt(keys::coin); }
};

TEST_F(Wallet, StartOnEmptyStoreCreatesCoinAndWritesEveryLabel) {
  // A leftover pending amount, to show that Start clears it instead of carrying it into the new
  // session.
  wallet.currentCoint = 70;
  wallet.Start();
  EXPECT_TRUE(store.HasKey("Coin"));
  EXPECT_EQ(Saved(), 0);
  EXPECT_EQ(wallet.currentCoint, 0);
  EXPECT_EQ(pending.text, "0");
  for (Text* t : {&a, &b, &c}) EXPECT_EQ(t->text, "$0");
}

// Start creates the key when it is absent; writing 0 unconditionally would wipe the player's 420
// coins at each start.
TEST_F(Wallet, StartNeverOverwritesSavedCoins) {
  store.SetInt("Coin", 420);
  wallet.Start();
  EXPECT_EQ(Saved(), 420);
  EXPECT_EQ(a.text, "$420");
}

TEST_F(Wallet, SaveFoldsPendingInOnceAndLeavesLabelsAlone) {
  store.SetInt("Coin", 200);
  wallet.AddCoin(150).WriteCurrentCoin();
  // The save adds 200 + 150 = 350 and zeroes the pending amount. That zero is what makes the
  // second save below harmless; otherwise it would store 500.
  wallet.SaveCoin();
  EXPECT_EQ(Saved(), 350);
  EXPECT_EQ(wallet.currentCoint, 0);
  EXPECT_EQ(wallet.totalCoin(), 350);
  EXPECT_EQ(pending.text, "150");  // until WriteCurrentCoin
  EXPECT_EQ(a.text, "");
  wallet.SaveCoin();
  EXPECT_EQ(Saved(), 350);
  wallet.WriteCurrentCoin();
  EXPECT_EQ(pending.text, "0");
}

TEST_F(Wallet, SpendingNeedsEnoughSavedCoinsAndNeverTouchesPending) {
  struct Case {
    int32_t saved, price;
    bool enough;
    int32_t after;
  };
  // The price may equal the savings: 100 for 100 leaves 0, while 99 for 100 is refused.
  for (Case k : {Case{100, 100, true, 0}, Case{99, 100, false, 99}, Case{250, 100, true, 150},
                 Case{0, 0, true, 0}}) {
    store.SetInt("Coin", k.saved);
    wallet.currentCoint = 33;
    EXPECT_EQ(wallet.MoneyEnough(k.price), k.enough) << k.saved << " for " << k.price;
    // Called even when MoneyEnough said no, because SpendCoin makes the same test itself and must
    // leave the 99 coins alone.
    wallet.SpendCoin(k.price);
    EXPECT_EQ(Saved(), k.after) << k.saved << " for " << k.price;
    EXPECT_EQ(wallet.currentCoint, 33);
  }
}

TEST_F(Wallet, MultiplyingPendingCoins) {
  wallet.currentCoint = 40;
  wallet.MultiCoin(3);
  EXPECT_EQ(wallet.currentCoint, 120);
  // Zero is an accepted factor and empties the pending coins; negative factors are the refused
  // ones.
  wallet.MultiCoin(0);
  EXPECT_EQ(wallet.currentCoint, 0);
}

TEST_F(Wallet, MissingLabelsAreSkipped) {
  CoinController bare{store};
  store.SetInt("Coin", 5);
  // No label is bound yet, so both writes must cope with a null pending label and an empty list.
  bare.AddCoin(3).WriteCurrentCoin().WriteTotalCoin();
  {
    Text gone;
    bare.totalCoinTexts = {Ref<Text>(&gone), Ref<Text>(&a)};
  }
  bare.WriteTotalCoin();  // the destroyed label reads as absent
  // The text is "$5" and not "$8": the 3 added coins are still pending, and total labels show
  // saved coins.
  EXPECT_EQ(a.text, "$5");
}

TEST_F(Wallet, EachTotalLabelReadsTheStoreAfresh) {
  // A store that changes its coins between reads shows whether each label reads again.
  struct Ticking final : Store {
    mutable int32_t coins = 10;
    bool HasKey(const std::string&) const override { return true; }
    // Answers the value and then raises it, so three reads give 10, 11 and 12. A total read once
    // and reused would put "$10" on each label.
    int32_t GetInt(const std::string&) const override { return coins++; }
    void SetInt(const std::string&, int32_t v) override { coins = v; }
    float GetFloat(const std::string&) const override { return 0; }
    void SetFloat(const std::string&, float) override {}
    std::vector<Entry> Entries() const override { return {}; }
  } ticking;
  wallet.UseStore(ticking);
  wallet.WriteTotalCoin();
  EXPECT_EQ(a.text, "$10");
  EXPECT_EQ(b.text, "$11");
  EXPECT_EQ(c.text, "$12");
}

// 32-bit coin sums must not wrap (signed overflow is undefined); they stop at the limits.
TEST_F(Wallet, SumsSaturateAtTheThirtyTwoBitRange) {
  // Ten below the limit, so adding 100 has to stop at INT_MAX instead of wrapping to a negative
  // balance.
  store.SetInt("Coin", INT_MAX - 10);
  wallet.AddCoin(100).SaveCoin();
  EXPECT_EQ(Saved(), INT_MAX);

  wallet.currentCoint = INT_MAX - 1;
  wallet.AddCoin(5);
  EXPECT_EQ(wallet.currentCoint, INT_MAX);
  // 2^20 times 2^20 is 2^40, far beyond 32 bits, so the product needs a wider type before it is
  // clamped.
  wallet.currentCoint = 1 << 20;
  wallet.MultiCoin(1 << 20);
  EXPECT_EQ(wallet.currentCoint, INT_MAX);
  // The pending amount itself may be negative; then the product stops at the lower limit.
  wallet.currentCoint = -(1 << 20);
  wallet.MultiCoin(1 << 20);
  EXPECT_EQ(wallet.currentCoint, INT_MIN);
}

// A negative amount would turn each operation around; each refuses it and changes nothing.
TEST_F(Wallet, NegativeAmountsAreRefusedByEveryOperationTheyWouldTurnAround) {
  struct Case {
    const char* name;
    CoinController& (CoinController::*op)(int32_t);
    int32_t amount;
  };
  for (const Case& each : {Case{"AddCoin", &CoinController::AddCoin, -50}, Case{"MultiCoin", &CoinController::MultiCoin, -2},
                        Case{"SpendCoin", &CoinController::SpendCoin, -50},
                        Case{"SpendCoin", &CoinController::SpendCoin, INT_MIN}}) {
    SCOPED_TRACE(std::string(each.name) + " " + std::to_string(each.amount));
    store.SetInt("Coin", 100);
    wallet.currentCoint = 40;
    (wallet.*each.op)(each.amount);
    EXPECT_EQ(Saved(), 100);
    EXPECT_EQ(wallet.currentCoint, 40);
  }
}

TEST_F(Wallet, NegativeSavedCoinsAreShownAsTheyCome) {
  store.SetInt("Coin", -5);
  wallet.Start();
  EXPECT_EQ(a.text, "$-5");
  // Even a price of 0 is too much here, because -5 is less than 0.
  EXPECT_FALSE(wallet.MoneyEnough(0));
}

TEST(WalletUnbound, ReadsZeroAndStoresNothing) {
  CoinController wallet;
  // The whole chain runs with no store bound, so each operation has to check for one before it
  // reads or writes.
  wallet.AddCoin(10).SaveCoin().SpendCoin(0).Start();
  EXPECT_EQ(wallet.getTotalCoin(), 0);
  EXPECT_TRUE(wallet.MoneyEnough(0));
}

// A store write that fails must not cost the player the pending coins.
TEST(WalletFailingStore, PendingCoinsSurviveAFailedSave) {
  struct Refusing final : Store {
    bool HasKey(const std::string&) const override { return true; }
    int32_t GetInt(const std::string&) const override { return 7; }
    void SetInt(const std::string&, int32_t) override { throw std::runtime_error("disk full"); }
    float GetFloat(const std::string&) const override { return 0; }
    void SetFloat(const std::string&, float) override {}
    std::vector<Entry> Entries() const override { return {}; }
  } refusing;
  CoinController wallet{refusing};
  wallet.AddCoin(90);
  // The write must succeed before the pending amount is cleared; clearing first would leave 0 here
  // and lose the 90 coins.
  EXPECT_THROW(wallet.SaveCoin(), std::runtime_error);
  EXPECT_EQ(wallet.currentCoint, 90);
}

}  // namespace
}  // namespace sf
