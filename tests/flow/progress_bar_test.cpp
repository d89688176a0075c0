// The fill bar: one-second fills, restarts, stops, thresholds and the bar without a total.
#include "flow/progress_bar.h"

#include <gtest/gtest.h>

#include "tests/flow/expect_registered.h"

#include "platform/core/registry.h"

#include <limits>

#include "platform/core/engine.h"
#include "platform/store/store.h"

namespace sf {
namespace {

// A scene with one fill bar on a fixed clock of 0.1 seconds a frame. A fill lasts about a second,
// so one step covers a tenth of the added amount.
struct Bar {
  MemoryStore store;
  Engine engine{store, std::make_unique<FixedClock>(0.1f)};
  Progress* bar = nullptr;
  Image* image = nullptr;

  Bar(int32_t total, int32_t current) {
    // The builder captures the constructor's parameters by reference, so the scene has to be built
    // while the constructor runs, as Boot does here.
    engine.SetBuildList({{"level", [&](Scene& s) {
                            GameObject* o = s.CreateObject("Bar");
                            image = o->AddComponent<Image>();
                            // Starting at zero lets a test see that the first frame draws nothing,
                            // even with a current value of 20.
                            image->fillAmount = 0;
                            bar = o->AddComponent<Progress>();
                            bar->image = image;
                            bar->totalValue = total;
                            bar->currentValue = current;
                          }}});
    engine.Boot();
    engine.Frame();
  }
  // A running fill is one scene routine and nothing else here starts any, so this counts active
  // fills.
  size_t Running() const { return engine.activeScene()->RoutineCount(); }
  // Counts runs of a new threshold's two lists.
  std::pair<int, int>* Threshold(float value) {
    bar->doHandler.emplace_back();
    bar->doHandler.back().value = value;
    // The listeners keep a plain pointer to their counters. Each pair has its own allocation, so
    // the pointer stays valid when the vector grows.
    counts.push_back(std::make_unique<std::pair<int, int>>(0, 0));
    auto* c = counts.back().get();
    bar->doHandler.back().whenGreaterThisValue.AddListener(nullptr, "more", [c] { ++c->first; });
    bar->doHandler.back().whenLessThisValue.AddListener(nullptr, "less", [c] { ++c->second; });
    return c;
  }
  std::vector<std::unique_ptr<std::pair<int, int>>> counts;
};

TEST(Progress, AddValueFillsInAboutOneSecondAndARestartHeadsOnFromTheTarget) {
  Bar b(100, 20);
  EXPECT_FLOAT_EQ(b.image->fillAmount, 0) << "nothing happens at the first frame";

  b.bar->AddValue(30);
  EXPECT_EQ(b.bar->currentValue, 50);
  // From 20 to 50 the step is 3, so the first update shows 23 of 100.
  EXPECT_NEAR(b.bar->barValue, 0.23f, 1e-4) << "the first step runs inside the call";
  b.engine.RunFrames(5);
  // One step inside the call and five in the frames: 0.20 + 6 x 0.03 = 0.38.
  EXPECT_NEAR(b.image->fillAmount, 0.38f, 1e-3);

  b.bar->AddValue(10);  // restarts from the first call's target
  EXPECT_EQ(b.bar->currentValue, 60);
  // The new fill starts at 50, not at the 38 on display, and steps by 1: 0.50 + 0.01. The bar
  // jumps forward here.
  EXPECT_NEAR(b.bar->barValue, 0.51f, 1e-4);
  // The restart replaces the running fill. Two at once would both write the bar.
  EXPECT_EQ(b.Running(), 1u);
  b.engine.RunFrames(12);
  EXPECT_EQ(b.Running(), 0u);
  EXPECT_GE(b.bar->barValue, 0.6f);
  // Steps are added as floats, so the sum can land just short of the target and need one more step
  // of 0.01.
  EXPECT_LT(b.bar->barValue, 0.6f + 0.011f) << "the last update may pass the target by one step";
  EXPECT_FLOAT_EQ(b.image->fillAmount, b.bar->barValue);
}

TEST(Progress, ZeroOrNegativeAmountsDrawOnceAndEnd) {
  for (int32_t amount : {0, -10}) {
    SCOPED_TRACE(amount);
    Bar b(100, 20);
    // A target at or below the start leaves nothing to count up to. The bar is drawn once at the
    // old value, so with -10 it shows 0.2 although currentValue is already 10.
    b.bar->AddValue(amount);
    EXPECT_EQ(b.bar->currentValue, 20 + amount);
    EXPECT_FLOAT_EQ(b.bar->barValue, 0.2f);
    EXPECT_EQ(b.Running(), 0u);
  }
}

TEST(Progress, WhileStoppedItIgnoresUpdatesButARunningFillKeepsCounting) {
  Bar b(100, 20);
  b.bar->AddValue(30);
  float shown = b.image->fillAmount;
  b.bar->IsStop(true);
  b.engine.RunFrames(12);
  EXPECT_FLOAT_EQ(b.image->fillAmount, shown);
  // Stopping holds back the drawing, not the routine. It counts on to 50 and ends by itself.
  EXPECT_GE(b.bar->counter, 50);
  EXPECT_EQ(b.Running(), 0u);

  b.bar->AddValue(10);
  b.bar->SetBarValue(90);
  b.bar->SetCurrentValue(70);
  EXPECT_EQ(b.bar->currentValue, 70) << "the amount is taken, only the redraw is skipped";
  EXPECT_FLOAT_EQ(b.image->fillAmount, shown);
  EXPECT_EQ(b.Running(), 0u);

  b.bar->IsStop(false);
  b.bar->AddValue(30);
  b.bar->SubtractValue(5);
  // The fill from 70 to 100 had taken one step, 0.70 + 0.03, and the bar stays there. currentValue
  // keeps the target of 100.
  EXPECT_EQ(b.Running(), 0u) << "subtracting stops the fill where it is";
  EXPECT_EQ(b.bar->currentValue, 100);
  EXPECT_NEAR(b.bar->barValue, 0.73f, 1e-4);
}

TEST(Progress, ThresholdsFireAtEveryUpdateAndNeitherAtEqual) {
  Bar b(100, 0);
  auto* half = b.Threshold(0.5f);
  struct Case {
    int32_t value;
    std::pair<int, int> fired;
  };
  // Both comparisons are strict, so 50 of 100 against a threshold of 0.5 runs neither list.
  for (Case c : {Case{50, {0, 0}}, Case{60, {1, 0}}, Case{40, {0, 1}}}) {
    SCOPED_TRACE(c.value);
    *half = {0, 0};
    b.bar->SetCurrentValue(c.value);
    EXPECT_EQ(*half, c.fired);
  }
  // Puts the bar above the threshold before the counters are cleared, so the fill that follows
  // never crosses it.
  b.bar->SetCurrentValue(60);
  *half = {0, 0};
  b.bar->AddValue(20);
  b.engine.RunFrames(15);
  // One update inside the call and ten in later frames, all above 0.5. A listener on a threshold
  // must therefore tolerate repeated calls during one fill.
  EXPECT_EQ(half->first, 11) << "once per update of the fill, not once per crossing";
  EXPECT_EQ(half->second, 0);
}

TEST(Progress, ABarWithoutATotalStaysDefined) {
  Bar b(0, 0);
  auto* t = b.Threshold(0.5f);
  // A plain division by the zero total would give infinity for 5 and not-a-number for 0. The bar
  // instead shows full for a positive amount and empty for zero or less.
  b.bar->SetBarValue(5);
  EXPECT_FLOAT_EQ(b.bar->barValue, 1);
  EXPECT_FLOAT_EQ(b.image->fillAmount, 1);
  EXPECT_EQ(*t, std::make_pair(1, 0));
  b.bar->SetBarValue(0);
  EXPECT_FLOAT_EQ(b.bar->barValue, 0);
  b.bar->SetBarValue(-3);
  EXPECT_FLOAT_EQ(b.bar->barValue, 0);
}

TEST(Progress, AmountsPastTheIntegerRangeAreHeldAtItsEnds) {
  Bar b(100, std::numeric_limits<int32_t>::max() - 5);
  // The plain sum would overflow a signed integer, which is undefined in C++, so the result is
  // held at the limit.
  b.bar->AddValue(100);
  EXPECT_EQ(b.bar->currentValue, std::numeric_limits<int32_t>::max());
  Bar c(100, std::numeric_limits<int32_t>::min() + 5);
  c.bar->AddValue(-100);
  EXPECT_EQ(c.bar->currentValue, std::numeric_limits<int32_t>::min());
}

TEST(Progress, RegisteredNames) {
  ExpectRegistered("DoThis", {"value", "whenGreaterThisValue", "whenLessThisValue"}, {});
  // "IsStop" the operation and "isStop" the field differ only in the case of one letter, and both
  // have to be registered.
  ExpectRegistered("Progress",
                   {"image", "doHandler", "whenGameFinish", "totalValue", "currentValue", "barValue", "counter",
                    "isStop"},
                   {{"IsStop", ArgKind::Bool},
                    {"SetCurrentValue", ArgKind::Int},
                    {"SetBarValue", ArgKind::Float},
                    {"AddValue", ArgKind::Int},
                    {"SubtractValue", ArgKind::Int},
                    {"UpdateTotalValue", ArgKind::Int}});
}

}  // namespace
}  // namespace sf
