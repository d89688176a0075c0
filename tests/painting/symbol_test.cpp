/*
 * Checks a holder that reveals its symbols one by one and clears them by starting their destroy
 * animations. OpenBowlSymbol shows the entry at the holder's counter and moves the counter on;
 * ClearAll starts the animation of shown symbols, and the animation's end event calls SetDisable
 * to hide them. The counter is the state that links these calls, and clearing does not reset it.
 * Each test builds its own SymbolScene, so symbols start hidden and the counter starts at 0.
 */
#include <gtest/gtest.h>

#include "painting/symbol_controller.h"
#include "platform/core/engine.h"
#include "platform/store/store.h"

namespace sf {
namespace {

// A holder with `n` symbols placed hidden, each with a switched-off destroy animation that
// hides its symbol when it ends after one second.
struct SymbolScene {
  // Declared before the engine, which is given a reference to it: members are built in this order
  // and destroyed in reverse.
  MemoryStore store;
  // A fixed step of a quarter second for each frame makes animation times exact: four frames are
  // one second.
  Engine engine{store, std::make_unique<FixedClock>(0.25f)};
  SymbolController* holder = nullptr;
  std::vector<SymbolTool*> symbols;
  GameObject* outsider = nullptr;

  explicit SymbolScene(int n) {
    // The scene is built by this callback, not here. It captures this to fill in the pointers, so
    // a SymbolScene must stay where it was constructed.
    engine.SetBuildList({{"level", [this, n](Scene& s) {
                            holder = s.CreateObject("Bowl Symbols")->AddComponent<SymbolController>();
                            for (int i = 0; i < n; ++i) {
                              GameObject* o = s.CreateObject("Symbol" + std::to_string(i));
                              auto* anim = o->AddComponent<Animator>();
                              AnimState destroy;
                              destroy.name = "Destroy";
                              destroy.length = 1;
                              // The event finds its target by component and method name, so
                              // renaming either one stops symbols from being hidden at the end,
                              // without a compile error.
                              destroy.events.push_back({1.0f, "", "SymbolTool", "SetDisable"});
                              anim->states.push_back(destroy);
                              anim->SetEnabled(false);
                              auto* tool = o->AddComponent<SymbolTool>();
                              tool->animator = anim;
                              o->SetActive(false);
                              holder->symbolTools.push_back(tool);
                              symbols.push_back(tool);
                            }
                            outsider = s.CreateObject("Outsider");
                            outsider->SetActive(false);
                          }}});
    // Booting and one frame come before any test code, so the scene callback has run and the
    // pointers are set.
    engine.Boot();
    engine.Frame();
  }
  bool Shown(int i) const { return symbols[static_cast<size_t>(i)]->gameObject().activeSelf(); }
  bool Destroying(int i) const { return symbols[static_cast<size_t>(i)]->animator->enabled(); }
};

TEST(Symbols, ShowOnePerCallInListOrder) {
  SymbolScene s(3);
  // One call more than there are symbols: the fourth shows nothing new and leaves the counter at
  // 3.
  for (int call = 0; call < 4; ++call) {
    s.holder->OpenBowlSymbol(nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.Shown(i), i <= call) << "call " << call << " symbol " << i;
    EXPECT_EQ(s.holder->counter, std::min(call + 1, 3));
  }
  EXPECT_FALSE(s.Destroying(0)) << "showing does not start the destroy animation";
}

TEST(Symbols, ClearAllDestroysOnlyShownSymbols) {
  SymbolScene s(3);
  s.holder->OpenBowlSymbol(nullptr);
  s.holder->OpenBowlSymbol(nullptr);
  s.holder->ClearAll();
  EXPECT_TRUE(s.Destroying(0));
  EXPECT_TRUE(s.Destroying(1));
  EXPECT_FALSE(s.Destroying(2));
  EXPECT_FALSE(s.Shown(2));
  EXPECT_EQ(s.holder->counter, 2) << "a clear does not rewind";
  // The animation's end hides the symbols; the next one shown continues down the list.
  s.engine.RunSeconds(1.25);
  EXPECT_FALSE(s.Shown(0));
  EXPECT_FALSE(s.Shown(1));
  s.holder->OpenBowlSymbol(nullptr);
  EXPECT_TRUE(s.Shown(2));
  EXPECT_FALSE(s.Shown(0)) << "a hidden-again symbol is never shown twice";
}

TEST(Symbols, ClearAllLeavesARunningDestroyAnimationRunning) {
  SymbolScene s(1);
  s.holder->OpenBowlSymbol(nullptr);
  s.holder->ClearAll();
  // Two frames of 0.25 seconds put the one-second animation partway through, where a restart would
  // be visible as a drop in its time.
  s.engine.RunFrames(2);
  Animator& anim = *s.symbols[0]->animator;
  float before = anim.normalizedTime();
  EXPECT_GT(before, 0.0f);
  s.holder->ClearAll();
  EXPECT_EQ(anim.normalizedTime(), before) << "not restarted";
  s.engine.Frame();
  EXPECT_GT(anim.normalizedTime(), before);
}

TEST(Symbols, EmptyHolderDoesNothing) {
  SymbolScene s(0);
  s.holder->OpenBowlSymbol(nullptr);
  s.holder->ClearAll();
  EXPECT_EQ(s.holder->counter, 0);
}

TEST(Symbols, CopyOfAnOutsideObjectSkipsAListEntry) {
  SymbolScene s(3);
  // Copy shows whatever object it is given and advances the counter from 0 to 1 even though the
  // object is not in the list. The next call therefore shows entry 1, and entry 0 is passed over.
  s.holder->Copy(s.outsider);
  EXPECT_TRUE(s.outsider->activeSelf());
  s.holder->OpenBowlSymbol(nullptr);
  EXPECT_FALSE(s.Shown(0));
  EXPECT_TRUE(s.Shown(1));
  EXPECT_EQ(s.holder->counter, 2);
}

TEST(Symbols, CounterStaysWithinTheList) {
  SymbolScene s(2);
  // Starting at INT32_MAX shows that the limit is applied without the increment overflowing first;
  // 5 is beyond the list and 2 is exactly its end.
  for (int32_t start : {INT32_MAX, 5, 2}) {
    s.holder->counter = start;
    s.holder->CounterIncrease();
    EXPECT_EQ(s.holder->counter, 2) << start;
  }
  // A counter below zero (set by code) names no symbol: the call is dropped.
  s.holder->counter = -1;
  s.holder->OpenBowlSymbol(nullptr);
  EXPECT_FALSE(s.Shown(0));
  EXPECT_EQ(s.holder->counter, -1);
  // With no object there is nothing to show, but the counter still advances, from -1 to 0.
  s.holder->Copy(nullptr);
  EXPECT_EQ(s.holder->counter, 0);
}

TEST(Symbols, ADestroyedSymbolStillTakesItsTurn) {
  SymbolScene s(3);
  // The list keeps its entry for the destroyed symbol, so positions do not shift: the first call
  // uses up entry 0 and the second shows entry 1.
  s.engine.activeScene()->Destroy(&s.symbols[0]->gameObject());
  s.holder->OpenBowlSymbol(nullptr);
  EXPECT_EQ(s.holder->counter, 1);
  s.holder->OpenBowlSymbol(nullptr);
  EXPECT_TRUE(s.Shown(1));
  s.holder->ClearAll();  // skips the dead entry
  EXPECT_TRUE(s.Destroying(1));
}

// The animation starts only when the object is active and the component enabled. Each step below
// takes away one of these conditions and expects the animator to stay off.
TEST(Symbols, DestroyStartsOnlyOnAnActiveEnabledSymbol) {
  SymbolScene s(1);
  SymbolTool& tool = *s.symbols[0];
  tool.StartDestroyAnim();
  EXPECT_FALSE(s.Destroying(0)) << "never shown";
  s.holder->OpenBowlSymbol(nullptr);
  tool.SetEnabled(false);
  tool.StartDestroyAnim();
  EXPECT_FALSE(s.Destroying(0)) << "component switched off";
  tool.SetEnabled(true);
  tool.SetDisable();
  EXPECT_FALSE(s.Shown(0));
  tool.StartDestroyAnim();
  EXPECT_FALSE(s.Destroying(0)) << "hidden again";
}

TEST(Symbols, OperationsAreBindableByName) {
  SymbolScene s(2);
  const TypeInfo* holder = Registry::Get().Find("SymbolController");
  const TypeInfo* owner = nullptr;
  const OpInfo* open = holder->FindOp("OpenBowlSymbol", &owner);
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->arg, ArgKind::Object);
  // An empty argument stands in for the object parameter, as with the null passed elsewhere, and
  // still shows the next symbol. The owner filled in by FindOp has to be passed along with the
  // operation.
  CallOp(*s.holder, *open, *owner, ArgValue{});
  EXPECT_TRUE(s.Shown(0));
  for (const char* op : {"Copy", "CounterIncrease", "ClearAll"}) EXPECT_NE(holder->FindOp(op), nullptr) << op;
  const TypeInfo* tool = Registry::Get().Find("SymbolTool");
  for (const char* op : {"StartDestroyAnim", "SetDisable"}) EXPECT_NE(tool->FindOp(op), nullptr) << op;
  EXPECT_NE(tool->FindField("animator"), nullptr);
  EXPECT_NE(holder->FindField("symbolTools"), nullptr);
}

}  // namespace
}  // namespace sf
