// The win money animation: its delayed start, an authored animation whose events run the
// start and the end, the wallet save at the end, and a pooled copy going home afterwards.
#include "flow/win_money_anim.h"

#include <gtest/gtest.h>

#include "tests/flow/expect_registered.h"

#include "platform/core/registry.h"

#include "flow/pool_manager.h"
#include "platform/ui/animation.h"
#include "tests/flow/flow_scenes.h"

namespace sf {
namespace {

using flowtest::LevelOptions;
using flowtest::LevelRig;

// One second long: InvokeStartAnim at its start, InvokeFinishAnim at its end.
AnimState MoneyFly() {
  // The second event sits exactly at the clip's length, so the end is saved only if playback still
  // fires an event at its last moment.
  AnimState s;
  s.name = "MoneyFly";
  s.length = 1;
  s.tracks = {AnimTrack{"", AnimProperty::Position, {{0, {0, 0, 0}}, {1, {0, 5, 0}}}}};
  // An event finds its method by component name and method name as text. These strings must match
  // the registered names checked at the end of these tests, or the animation would play without
  // starting or finishing anything.
  s.events = {{0, "", "WinMoneyAnim", "InvokeStartAnim"}, {1, "", "WinMoneyAnim", "InvokeFinishAnim"}};
  return s;
}

// Builds the animation's object (Animator switched off) into `o`.
WinMoneyAnim* MakeMoney(GameObject* o) {
  auto* anim = o->AddComponent<Animator>();
  anim->states = {MoneyFly()};
  // An enabled controller would play from the first frame and fire the start event before anyone
  // asked for it. The tests also read enabled() as the sign that the delayed start has happened.
  anim->SetEnabled(false);
  auto* money = o->AddComponent<WinMoneyAnim>();
  money->animator = anim;
  return money;
}

// A level with 200 coins saved and 150 more earned but not yet saved, so a finished animation must
// leave 350 in the store. The scene builder captures `this`, so a rig has to stay where it was
// constructed.
struct MoneyRig {
  LevelRig rig;
  WinMoneyAnim* money = nullptr;
  GameObject* object = nullptr;

  // The frame time is 0.1 seconds, so ten frames make one second.
  explicit MoneyRig(LevelOptions o = {}) : rig(o, 1, 0.1f) {
    rig.store.SetInt("Coin", 200);
    // The builder fills `object` and `money`, which stay null until Start has loaded the scene.
    rig.engine.SetBuildList({{"level", [this](Scene& s) {
                                rig.level = flowtest::BuildLevel(s, rig.journal, rig.options);
                                object = s.CreateObject("Money");
                                money = MakeMoney(object);
                                rig.journal.Watch(money->onStartAnim, "start");
                                rig.journal.Watch(money->onFinishAnim, "finish");
                              }}});
    rig.Start();
    // The check is for rigs built with uiManager off, which have no interface hub to hold coins.
    if (rig.level.ui) rig.level.ui->coinController.AddCoin(150);
    // Drops whatever was logged while the level started, so a test compares only the lines it
    // caused itself.
    rig.journal.Clear();
  }
  Animator* animator() const { return money->animator.Get(); }
};

TEST(WinMoneyAnim, StartsAfterTheDelayNeverInsideTheCall) {
  for (int32_t delay : {0, 2}) {
    SCOPED_TRACE(delay);
    MoneyRig m;
    // The call only schedules StartAnim by name. Even a delay of 0 waits for the next frame, so
    // the controller is still off when the call returns.
    m.money->StartAnimationAwait(delay);
    EXPECT_FALSE(m.animator()->enabled());
    EXPECT_TRUE(m.money->IsInvoking("StartAnim"));
    if (delay > 0) {
      // For a delay of 2 this runs 19 frames, 1.9 seconds, and the controller must still be off.
      // The frame after it reaches 2.0 seconds and switches it on.
      m.rig.engine.RunFrames(delay * 10 - 1);
      EXPECT_FALSE(m.animator()->enabled());
    }
    m.rig.engine.Frame();
    EXPECT_TRUE(m.animator()->enabled());
  }
}

TEST(WinMoneyAnim, TheAnimationsEndSavesTheWalletFiresTheListAndHides) {
  MoneyRig m;
  m.money->StartAnimationAwait(0);
  m.rig.engine.Frame();  // the delayed call switches the controller on
  m.rig.engine.Frame();  // its first frame: the start event
  EXPECT_EQ(m.rig.journal.lines, std::vector<std::string>{"start"});
  // The start event leaves the store alone. Coins are written at the end of the animation.
  EXPECT_EQ(m.rig.store.GetInt("Coin"), 200);

  m.rig.engine.RunSeconds(1.0);
  EXPECT_EQ(m.rig.journal.lines, (std::vector<std::string>{"start", "finish"}));
  // 200 saved plus 150 earned.
  EXPECT_EQ(m.rig.store.GetInt("Coin"), 350);
  // The earned amount drops to zero with the save, which is why a repeated end adds nothing to the
  // store.
  EXPECT_EQ(m.rig.level.ui->coinController.currentCoint, 0);
  EXPECT_EQ(m.rig.level.totalLabels[0]->text, "$350");
  EXPECT_FALSE(m.object->activeSelf());

  // A second end saves nothing more.
  m.money->InvokeFinishAnim();
  EXPECT_EQ(m.rig.store.GetInt("Coin"), 350);
  // The finish listeners do run again. Nothing blocks a second call, so a listener must cope with
  // being called twice.
  EXPECT_EQ(m.rig.journal.Count("finish"), 2u);
}

TEST(WinMoneyAnim, WithoutAnInterfaceHubTheEndDoesNothing) {
  LevelOptions o;
  o.uiManager = false;
  MoneyRig m(o);
  // Without the hub the end stops before the save, the finish list and the hiding, so the object
  // stays active.
  m.money->InvokeFinishAnim();
  EXPECT_TRUE(m.rig.journal.lines.empty());
  EXPECT_TRUE(m.object->activeSelf());
  EXPECT_EQ(m.rig.store.GetInt("Coin"), 200);
  // The start needs no hub and still runs its list.
  m.money->InvokeStartAnim();
  EXPECT_EQ(m.rig.journal.lines, std::vector<std::string>{"start"});
}

TEST(WinMoneyAnim, APooledCopyGoesBackToItsPoolWhenItEnds) {
  LevelRig rig({}, 1, 0.1f);
  GameObject* home = nullptr;
  GameObject* panel = nullptr;
  rig.engine.SetBuildList({{"level", [&](Scene& s) {
                              rig.level = flowtest::BuildLevel(s, rig.journal, rig.options);
                              GameObject* t = s.CreateTemplate("Money");
                              // The template's WinMoneyAnim points at the template's own Animator.
                              // Copying has to redirect that reference to the copy's Animator, or
                              // a copy would switch on the wrong one.
                              MakeMoney(t);
                              home = s.CreateObject("Pool");
                              panel = s.CreateObject("Panel");
                              auto* pools = s.CreateObject("Pools")->AddComponent<PoolManager>();
                              pools->poolings.push_back({PoolNames::moneyUI, t, home, 2, {}, {}});
                            }}});
  rig.Start();
  rig.level.ui->coinController.AddCoin(40);

  GameObject* copy = PoolManager::Instance()->PullFromPool(PoolNames::moneyUI);
  ASSERT_NE(copy, nullptr);
  // Moved away from the pool first, so that ending up under `home` proves the copy was sent back.
  copy->SetParent(panel);
  auto* money = copy->GetComponent<WinMoneyAnim>();
  ASSERT_NE(money, nullptr);
  EXPECT_EQ(money->animator.Get(), copy->GetComponent<Animator>()) << "the copy drives its own controller";
  money->StartAnimationAwait(0);
  // 1.5 seconds covers the delayed call, the frame that starts the clip and its one-second length.
  rig.engine.RunSeconds(1.5);

  EXPECT_EQ(rig.store.GetInt("Coin"), 40);
  EXPECT_FALSE(copy->activeSelf());
  EXPECT_EQ(copy->parent(), home);
  // The pool holds two copies and hands out the lowest free one, so getting this one again means
  // it counts as free.
  EXPECT_EQ(PoolManager::Instance()->PullFromPool(PoolNames::moneyUI), copy) << "free again";
}

TEST(WinMoneyAnim, RegisteredNames) {
  // Animation events and authored scenes reach these members by text, so renaming one breaks them
  // without a compile error.
  ExpectRegistered("WinMoneyAnim", {"animator", "onStartAnim", "onFinishAnim"},
                   {{"StartAnimationAwait", ArgKind::Int},
                    {"StartAnim", ArgKind::None},
                    {"InvokeStartAnim", ArgKind::None},
                    {"InvokeFinishAnim", ArgKind::None}});
}

}  // namespace
}  // namespace sf
