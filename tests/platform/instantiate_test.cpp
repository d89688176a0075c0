// Copying a template object under a parent: the copied tree's own references (fields and
// authored event-list entries) point at the copies, references outside the tree stay, and the
// copies go through creation and enabling like anything added at run time.
#include <gtest/gtest.h>

#include "tests/platform/recorder.h"

namespace sftest {
namespace {

using sf::GameObject;
using sf::Scene;
using Lines = std::vector<std::string>;

// Builds the entry directly: FindOp looks the name up in the target's own type and also fills in
// l.owner. The constant stays at its default, which suits Ping and Pong because neither is given
// an argument here.
sf::AuthoredListener Authored(sf::Component* target, const std::string& op) {
  sf::AuthoredListener l;
  l.target = target;
  l.op = target->Type()->FindOp(op, &l.owner);
  return l;
}

// Every test starts from a booted scene with one live object, Pool, and the template Coin. The
// references are chosen to cover both cases: Coin's fields and first event entry point inside the
// template tree, while its second entry and Shine's target point at Pool outside it. The boot's
// own log lines are gone by the time a test body runs.
struct InstantiateTest : EngineTest, ::testing::Test {
  Scene* s = nullptr;
  GameObject *pool = nullptr, *coin = nullptr;
  void SetUp() override {
    s = &BootWith([this](Scene& sc) {
      pool = sc.CreateObject("Pool");
      pool->AddComponent<Recorder>()->logUpdates = false;
      // Coin { Shine, Off (inactive) }, a template.
      coin = sc.CreateTemplate("Coin");
      coin->SetLocalPosition({1, 2, 3});
      coin->SetLocalEulerAngles({0, 45, 0});
      GameObject* shine = sc.CreateObject("Shine", coin);
      GameObject* off = sc.CreateObject("Off", coin);
      // Switched off so that a copy shows which steps an inactive child still gets: creation, but
      // no enabling and no start.
      off->SetActive(false);
      auto* rc = coin->AddComponent<Recorder>();
      auto* rs = shine->AddComponent<Recorder>();
      off->AddComponent<Recorder>();
      rc->logUpdates = rs->logUpdates = false;
      rc->target = shine;
      rc->peer = rs;
      rc->onPing.AddAuthored(Authored(rs, "Pong"));
      rc->onPing.AddAuthored(Authored(pool->GetComponent<Recorder>(), "Ping"));
      rs->target = pool;
      // The label replaces the object name in the log, so lines from Shine's recorder read
      // "Sparkle", not "Shine".
      rs->label = "Sparkle";
    });
  }
};

TEST_F(InstantiateTest, ATemplateNeverRuns) {
  EXPECT_EQ(TakeLog(), Lines{});  // nothing of the template was created or enabled
  engine.RunFrames(2);
  // Two frames give a single line because Pool starts once and has its update lines turned off.
  EXPECT_EQ(TakeLog(), Lines{"Pool.Start"});
  EXPECT_TRUE(coin->IsTemplate());
  EXPECT_TRUE(s->Find("Coin") == nullptr);  // not part of the hierarchy
  EXPECT_FALSE(coin->activeInHierarchy());
  EXPECT_FALSE(coin->Child("Shine")->activeInHierarchy());
  EXPECT_EQ(s->FindComponent<Recorder>(), pool->GetComponent<Recorder>());
  auto* rc = coin->GetComponent<Recorder>();
  // On a template's component a routine is refused with id 0, and the delayed call below is never
  // delivered, even with a delay of 0 and a frame run after it.
  EXPECT_EQ(rc->StartRoutine(rc->Script("walk", {-1})), 0u);
  rc->Invoke("Ping", 0);
  engine.Frame();
  EXPECT_EQ(TakeLog(), Lines{});
}

TEST_F(InstantiateTest, ReferencesInsideTheCopiedTreePointAtTheCopies) {
  GameObject* copy = s->Instantiate(*coin, pool);
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->IsTemplate());
  EXPECT_EQ(copy->parent(), pool);
  EXPECT_EQ(s->Find("Pool/Coin"), copy);
  GameObject* shine = copy->Child("Shine");
  ASSERT_NE(shine, nullptr);
  auto* rc = copy->GetComponent<Recorder>();
  auto* rs = shine->GetComponent<Recorder>();
  EXPECT_EQ(rc->target.Get(), shine);
  EXPECT_EQ(rc->peer.Get(), rs);
  EXPECT_EQ(rs->target.Get(), pool);  // outside the tree: unchanged
  EXPECT_EQ(rs->label, "Sparkle");    // authored values are copied
  ASSERT_EQ(rc->onPing.authored().size(), 2u);
  // Compared by pointer because the template's recorder carries the same label, so the log line
  // further down could not tell the two apart.
  EXPECT_EQ(rc->onPing.authored()[0].target.Get(), rs);
  EXPECT_EQ(rc->onPing.authored()[1].target.Get(), pool->GetComponent<Recorder>());
  // The template keeps its own references.
  EXPECT_EQ(coin->GetComponent<Recorder>()->target.Get(), coin->Child("Shine"));
  TakeLog();
  rc->onPing.Invoke();
  EXPECT_EQ(TakeLog(), (Lines{"Sparkle.Pong", "Pool.Ping"}));
  // The pose is copied as local values under the new parent.
  EXPECT_EQ(copy->localPosition(), (sf::Vec3{1, 2, 3}));
  EXPECT_LT(sf::Quat::Angle(copy->localRotation(), coin->localRotation()), 1e-3f);
}

TEST_F(InstantiateTest, CopiesAreCreatedThenEnabledAndStartAtTheNextFrame) {
  GameObject* copy = s->Instantiate(*coin, nullptr);
  EXPECT_EQ(s->Find("Coin"), copy);
  // Instantiate runs these steps before it returns. All three recorders are created, parents
  // before children, before the first is enabled. "Sparkle.OnCreate" also shows that the fields
  // are already copied when OnCreate runs.
  EXPECT_EQ(TakeLog(), (Lines{"Coin.OnCreate", "Sparkle.OnCreate", "Off.OnCreate", "Coin.OnEnable", "Sparkle.OnEnable"}));
  EXPECT_FALSE(copy->Child("Off")->activeSelf());
  engine.Frame();
  // Pool appears because no frame has run since the boot, so its first-frame step is still due and
  // comes ahead of the copies'.
  EXPECT_EQ(TakeLog(), (Lines{"Pool.Start", "Coin.Start", "Sparkle.Start"}));
  // Each copy is its own.
  GameObject* second = s->Instantiate(*coin, nullptr);
  EXPECT_NE(second, copy);
  // The index counts from zero among objects of the same name, so [1] is the second Coin.
  EXPECT_EQ(s->Find("Coin[1]"), second);
  EXPECT_EQ(second->GetComponent<Recorder>()->target.Get(), second->Child("Shine"));
}

TEST_F(InstantiateTest, RunTimeListenersAndHooksAreNotCopied) {
  GameObject* live = s->Instantiate(*coin, nullptr);
  auto* rc = live->GetComponent<Recorder>();
  rc->onPing.AddListener(rc, "x", [] { Note("run-time listener"); });
  rc->onStart = [](Recorder&) { Note("hook"); };
  // The source may be a live object as well as a template. Its two authored entries carry over,
  // while the run-time entry stays with the source alone.
  GameObject* copy = s->Instantiate(*live, nullptr);
  EXPECT_EQ(copy->GetComponent<Recorder>()->onPing.RuntimeCount(), 0u);
  EXPECT_EQ(copy->GetComponent<Recorder>()->onPing.authored().size(), 2u);
  EXPECT_EQ(rc->onPing.RuntimeCount(), 1u);
  TakeLog();
  copy->GetComponent<Recorder>()->onPing.Invoke();
  EXPECT_EQ(TakeLog(), (Lines{"Sparkle.Pong", "Pool.Ping"}));
}

// The source's children are settled before the copy is attached. Otherwise a copy placed under its
// own source would meet itself while copying and never finish.
TEST_F(InstantiateTest, ACopyPlacedInsideTheTreeItCopiesIsMadeOnce) {
  GameObject* tree = s->CreateObject("Tree");
  GameObject* leaf = s->CreateObject("Leaf", tree);
  size_t before = s->ComponentCount();
  tree->AddComponent<Recorder>();
  GameObject* inside = s->Instantiate(*tree, tree);
  EXPECT_EQ(tree->children(), (std::vector<GameObject*>{leaf, inside}));
  EXPECT_EQ(inside->children().size(), 1u);
  EXPECT_EQ(inside->children()[0]->name(), "Leaf");
  GameObject* deeper = s->Instantiate(*tree, leaf);
  EXPECT_EQ(leaf->children(), std::vector<GameObject*>{deeper});
  ASSERT_EQ(deeper->children().size(), 2u);  // Leaf and the first copy, as they were
  // This is the copy of leaf, the very object that received deeper, and it is empty because deeper
  // was not yet there when the tree was read.
  EXPECT_TRUE(deeper->children()[0]->children().empty());
  // The count was taken before tree got its recorder: one for tree, one for inside, and two for
  // deeper, which copies both tree and inside. Leaf has none.
  EXPECT_EQ(s->ComponentCount(), before + 4);
}

// Has no SF_COMPONENT entry, unlike Recorder, and that alone makes a tree holding it impossible to
// copy.
struct Unlisted : sf::Component {};

TEST_F(InstantiateTest, RefusesWhatCannotBeCopiedAndMakesNothing) {
  size_t objects = s->roots().size(), components = s->ComponentCount();
  GameObject* gone = s->CreateObject("Gone");
  s->Destroy(gone);
  // A destroyed object is refused both as the source and, in the next call, as the parent.
  EXPECT_THROW(s->Instantiate(*gone, nullptr), std::logic_error);
  EXPECT_THROW(s->Instantiate(*coin, gone), std::logic_error);
  GameObject* odd = s->CreateTemplate("Odd");
  // Placed on a child rather than the root, so a copy that failed halfway would leave an extra
  // root object behind and the root count below would differ.
  s->CreateObject("Part", odd)->AddComponent<Unlisted>();  // not registered: no way to copy it
  EXPECT_THROW(s->Instantiate(*odd, nullptr), std::logic_error);
  EXPECT_EQ(s->roots().size(), objects);
  EXPECT_EQ(s->ComponentCount(), components + 1);  // only Part's own
  EXPECT_EQ(TakeLog(), Lines{});
}

// During a load, Instantiate only adds the objects; creation waits until the build function has
// returned. That is why the label set after the call already shows in "T copy.OnCreate", and why
// the copy takes its turn between A and B.
TEST_F(InstantiateTest, CopiesMadeDuringALoadJoinItsPhases) {
  engine.SetBuildList({{"main", [](Scene& sc) {
                          GameObject* t = sc.CreateTemplate("T");
                          t->AddComponent<Recorder>();
                          sc.CreateObject("A")->AddComponent<Recorder>();
                          sc.Instantiate(*t, nullptr)->GetComponent<Recorder>()->label = "T copy";
                          sc.CreateObject("B")->AddComponent<Recorder>();
                        }}});
  engine.Boot();
  // The boot first tears down the fixture's scene, so s, pool and coin must not be used from here
  // on. Coin's recorders log nothing even then, since they were never created or enabled.
  EXPECT_EQ(TakeLog(), (Lines{"Pool.OnDisable", "Pool.OnDestroy", "A.OnCreate", "T copy.OnCreate", "B.OnCreate",
                              "A.OnEnable", "T copy.OnEnable", "B.OnEnable"}));
}

}  // namespace
}  // namespace sftest
