// The game hub's announcements, their order through both hubs, the timed end variants, the
// singleton rule, the start button, the contact hooks and the haptic taps.
#include <gtest/gtest.h>

#include "flow/coin.h"
#include "flow/dedector.h"
#include "flow/keys.h"
#include "flow/start_button.h"
#include "flow/trigger_event.h"
#include "flow_scenes.h"
#include "platform/physics/contacts.h"
#include "platform/audio/haptics.h"

namespace sf {
namespace {

using flowtest::Journal;
using flowtest::LevelOptions;
using flowtest::LevelRig;
using Lines = std::vector<std::string>;

// Drives the game hub through its calls and reads the journal to see which lists fired, in what
// order and at what game time. The usual path is the game hub's lists, then the interface hub's
// lists, then the coin save, which is observed through the store. LevelRig.Start already runs the
// first frame and so notes the load announcements, which is why most tests clear the journal
// before they act. Time moves only when the engine runs frames, 0.25 s each in the rig, so delays
// can be compared exactly. Cases the rig cannot express, such as two hubs or a lone button, build
// their own small scene.
TEST(GameManager, AnnouncesTheLoadedSceneAtItsFirstFrame) {
  LevelRig rig({}, 3);
  rig.engine.Boot(2);
  EXPECT_TRUE(rig.journal.lines.empty());  // created and enabled, but no first frame yet
  rig.engine.Frame();
  EXPECT_EQ(rig.journal.lines, (Lines{"game.onLoadScene", "ui.onLoadScene"}));
  // Index 2 of three copies is used so that a level number left at zero could not pass.
  EXPECT_EQ(rig.level.gm->currentLevel(), 2);
  EXPECT_EQ(GameManager::Instance(), rig.level.gm);
}

TEST(GameManager, StartsPlayOnceAndClearsTheEarnFlag) {
  LevelRig rig;
  rig.Start();
  rig.journal.Clear();
  // Raised by hand so that the clearing by InvokeStartGame can be seen.
  rig.level.ui->isEarn = true;
  rig.level.gm->InvokeStartGame();
  EXPECT_EQ(rig.journal.lines, (Lines{"game.onStartGame", "ui.onStartGame"}));
  EXPECT_FALSE(rig.level.ui->isEarn);
  EXPECT_TRUE(rig.level.gm->isStartPlay());

  // Raised again before the second call: it stays true and the journal stays at two lines, so a
  // repeated start changes nothing in either hub.
  rig.level.ui->isEarn = true;
  rig.level.gm->InvokeStartGame();
  EXPECT_EQ(rig.journal.lines.size(), 2u);
  EXPECT_TRUE(rig.level.ui->isEarn);
}

TEST(GameManager, CompletedPaintReachesBothHubs) {
  LevelRig rig;
  rig.Start();
  rig.journal.Clear();
  rig.level.gm->InvokeOnCompletedPaint();
  EXPECT_EQ(rig.journal.lines, (Lines{"game.onCompletePaint", "ui.onCompletePaint"}));
}

TEST(GameManager, WinRunsEveryEndListThenSavesThePendingCoins) {
  LevelRig rig;
  rig.store.SetInt(keys::coin, 100);
  rig.Start();
  rig.journal.Clear();
  // A value the store never holds here, so a listener that did not run cannot be mistaken for one
  // that read 100.
  int32_t savedDuringUiWin = -1;
  // Reads the store while the interface win list is still firing, which places the save after the
  // lists rather than merely somewhere inside InvokeWin.
  rig.level.ui->events.game.endEvents.win.AddListener(nullptr, "Peek",
                                                      [&] { savedDuringUiWin = rig.store.GetInt(keys::coin); });
  // These coins are only pending: the store keeps 100 until the end sequence saves 100 + 50 = 150.
  rig.level.ui->AddCoin(50);
  rig.level.gm->InvokeWin();
  EXPECT_EQ(rig.journal.lines, (Lines{"game.defaultEnd", "game.win", "ui.defaultEnd", "ui.win"}));
  EXPECT_EQ(savedDuringUiWin, 100);  // the save comes last
  EXPECT_EQ(rig.store.GetInt(keys::coin), 150);

  rig.level.gm->InvokeWin();  // everything fires again; the pending coins are already saved
  // Four lines per win, twice. Unlike starting play, ending has no once-only guard.
  EXPECT_EQ(rig.journal.lines.size(), 8u);
  EXPECT_EQ(rig.store.GetInt(keys::coin), 150);
}

TEST(GameManager, LoseRunsTheInterfaceListsAndTheSaveOneSecondLater) {
  LevelRig rig;  // frames of 0.25 s
  rig.store.SetInt(keys::coin, 10);
  rig.Start();
  rig.level.ui->AddCoin(5);
  rig.journal.Clear();
  // Taken before the call, as the expected time is relative to it.
  double t = rig.engine.time();
  rig.level.gm->InvokeLose();
  EXPECT_EQ(rig.journal.lines, (Lines{"game.defaultEnd", "game.lose"}));
  // Three frames reach t + 0.75, still short of the one second delay; the single frame below
  // reaches t + 1.0.
  rig.engine.RunSeconds(0.75);
  EXPECT_EQ(rig.journal.lines.size(), 2u);
  EXPECT_EQ(rig.store.GetInt(keys::coin), 10);
  rig.engine.Frame();
  EXPECT_EQ(rig.journal.lines, (Lines{"game.defaultEnd", "game.lose", "ui.defaultEnd", "ui.lose"}));
  // Entry 2 is the first interface line, after the two game lines. Exact comparison works because
  // multiples of 0.25 have no rounding error in binary.
  EXPECT_DOUBLE_EQ(rig.journal.times[2], t + 1.0);
  EXPECT_EQ(rig.store.GetInt(keys::coin), 15);
}

TEST(GameManager, TimedEndsDelayTheWholeSequence) {
  // One timed end: which call to make, its delay, and when the interface lists are due.
  struct Case {
    bool win;
    float delay;
    double uiAfter;  // seconds from the call to the interface lists
  };
  // A timed lose adds its own second to the delay, 2.5 + 1.0 = 3.5, while a win adds nothing. A
  // delay of zero still waits for the next frame, so its lines are expected at t + 0.25.
  for (Case k : {Case{true, 2.5f, 2.5}, Case{false, 2.5f, 3.5}, Case{true, 0.0f, 0.0}}) {
    LevelRig rig;
    rig.Start();
    rig.journal.Clear();
    double t = rig.engine.time();
    if (k.win) rig.level.gm->InvokeWin(k.delay);
    else rig.level.gm->InvokeLose(k.delay);
    EXPECT_TRUE(rig.journal.lines.empty()) << "a delayed call never runs inside the request";
    // Runs half a second past the last expected line, so a repeated announcement would show up in
    // the count.
    rig.engine.RunSeconds(k.uiAfter + 0.5);
    // Must stop here on failure, because entries 0 and 2 of the times are read next.
    ASSERT_EQ(rig.journal.lines.size(), 4u) << k.win << " " << k.delay;
    EXPECT_DOUBLE_EQ(rig.journal.times[0], t + (k.delay > 0 ? k.delay : 0.25));
    EXPECT_DOUBLE_EQ(rig.journal.times[2], t + (k.uiAfter > 0 ? k.uiAfter : 0.25));
  }
}

TEST(GameManager, WithoutInterfaceHubOnlyTheGameListsRunAndNoCoinsMove) {
  LevelOptions o;
  o.uiManager = false;
  LevelRig rig(o);
  rig.store.SetInt(keys::coin, 40);
  rig.Start();
  rig.journal.Clear();
  rig.level.gm->InvokeWin();
  rig.level.gm->InvokeLose();
  // Longer than the one second that a lose waits for the interface part, so anything still
  // scheduled would have run by now.
  rig.engine.RunSeconds(2);
  EXPECT_EQ(rig.journal.lines, (Lines{"game.defaultEnd", "game.win", "game.defaultEnd", "game.lose"}));
  EXPECT_EQ(rig.store.GetInt(keys::coin), 40);
}

TEST(GameManager, SecondHubInOneSceneRemovesItselfButKeepsItsObject) {
  MemoryStore store;
  Engine engine(store);
  Journal journal;
  GameManager* first = nullptr;
  GameObject* secondObject = nullptr;
  engine.SetBuildList({{"level", [&](Scene& s) {
                          first = s.CreateObject("A")->AddComponent<GameManager>();
                          secondObject = s.CreateObject("B");
                          // The pointer stays local to the builder: this component is gone after
                          // the first frame, and only its object is examined later.
                          auto* second = secondObject->AddComponent<GameManager>();
                          journal.WatchAll(first->gameEvents, "first");
                          journal.WatchAll(second->gameEvents, "second");
                        }}});
  engine.Boot();
  engine.Frame();
  EXPECT_EQ(GameManager::Instance(), first);
  EXPECT_EQ(secondObject->GetComponent<GameManager>(), nullptr);
  EXPECT_EQ(engine.activeScene()->Find("B"), secondObject);
  first->InvokeStartGame();
  // Both hubs were watched, so the lack of any "second" line shows that the removed hub never
  // announced its load.
  EXPECT_EQ(journal.lines, (Lines{"first.onLoadScene", "first.onStartGame"}));
}

TEST(GameManager, NextSceneHubTakesTheSlot) {
  LevelRig rig({}, 2);
  rig.Start();
  rig.level.control->NextLevel();
  // The requested load takes effect at the end of this frame, not inside NextLevel.
  rig.engine.Frame();
  EXPECT_EQ(rig.engine.activeScene()->buildIndex(), 1);
  ASSERT_NE(GameManager::Instance(), nullptr);
  // The builder has refilled rig.level for the new scene, so this compares the slot with the new
  // hub, not the old one.
  EXPECT_EQ(GameManager::Instance(), rig.level.gm);
  // Gives the new hub its first frame, which brings the load announcements to one per scene.
  rig.engine.Frame();
  EXPECT_EQ(rig.journal.Count("game.onLoadScene"), 2u);
}

TEST(GameManager, HapticTapsPlayTheirPatternAndChain) {
  LevelRig rig;
  rig.Start();
  // Each tap returns the hub by reference, so calls can be chained on the same object.
  GameManager& same = rig.level.gm->HapticLightImpact().HapticHeavyImpact();
  EXPECT_EQ(&same, rig.level.gm);
  EXPECT_EQ(rig.engine.Service<Haptics>().played(),
            (std::vector<HapticPattern>{HapticPattern::LightImpact, HapticPattern::HeavyImpact}));
}

TEST(StartButton, TwoPressesStartPlayOnce) {
  MemoryStore store;
  Engine engine(store);
  Journal journal;
  Button* button = nullptr;
  engine.SetBuildList({{"level", [&](Scene& s) {
                          auto* gm = s.CreateObject("Game")->AddComponent<GameManager>();
                          journal.WatchAll(gm->gameEvents, "game");
                          GameObject* b = s.CreateObject("Start");
                          button = b->AddComponent<Button>();
                          b->AddComponent<StartButton>();
                        }}});
  engine.Boot();
  button->Press();  // wired at the first frame, not before
  EXPECT_EQ(journal.Count("game.onStartGame"), 0u);
  engine.Frame();
  button->Press();
  button->Press();
  EXPECT_EQ(journal.Count("game.onStartGame"), 1u);
}

TEST(StartButton, PressWithoutGameHubDoesNothing) {
  MemoryStore store;
  Engine engine(store);
  Button* button = nullptr;
  engine.SetBuildList({{"menu", [&](Scene& s) {
                          GameObject* b = s.CreateObject("Start");
                          button = b->AddComponent<Button>();
                          b->AddComponent<StartButton>();
                        }}});
  engine.Boot();
  engine.Frame();
  // The press itself is accepted; there is just no hub to start.
  EXPECT_TRUE(button->Press());
}

// A volume at the origin and a ball that moves in, stays, leaves and comes back.
template <class Hook>
size_t ContactFires(EventList<> Hook::*list) {
  MemoryStore store;
  Engine engine(store);
  size_t fired = 0;
  GameObject* ball = nullptr;
  engine.SetBuildList({{"level", [&](Scene& s) {
                          GameObject* zone = s.CreateObject("Zone");
                          zone->AddComponent<BoxCollider>();
                          // The list is passed as a pointer to member, so one scene serves hook
                          // types whose lists have different names.
                          auto* hook = zone->AddComponent<Hook>();
                          (hook->*list).AddListener(nullptr, "Count", [&] { ++fired; });
                          ball = s.CreateObject("Ball");
                          ball->AddComponent<SphereCollider>();
                          ball->SetPosition({5, 0, 0});
                        }}});
  engine.Boot();
  engine.Frame();
  // Enter, stay, stay, leave, enter again: two entries in five frames. Each position needs its own
  // frame for the contact to be noticed.
  for (float x : {0.0f, 0.1f, 0.2f, 5.0f, 0.0f}) {
    ball->SetPosition({x, 0, 0});
    engine.Frame();
  }
  return fired;
}

TEST(ContactHooks, FireOnEveryEntryAndNotWhileStaying) {
  EXPECT_EQ(ContactFires<Trigger>(&Trigger::onEnter), 2u);
  EXPECT_EQ(ContactFires<Coin>(&Coin::whenGetCoin), 2u);
}

TEST(ContactHooks, DedectorFiresOnlyThroughItsOperation) {
  // The same movement as above, yet contact alone does not fire this type.
  EXPECT_EQ(ContactFires<Dedector>(&Dedector::onEnter), 0u);
  // Needs no scene or engine, as the operation only fires the object's own list.
  Dedector d;
  int n = 0;
  d.onEnter.AddListener(nullptr, "Count", [&] { ++n; });
  d.InvokeOnEnter();
  EXPECT_EQ(n, 1);
}

TEST(EventRecords, EndListsRunDefaultFirst) {
  EndGameEvents ends;
  Journal j;
  j.WatchEnds(ends, "end");
  ends.InvokeWin();
  ends.InvokeLose();
  // Called alone it adds one line; win and lose each add two, which makes five.
  ends.InvokeDefaultEnd();
  EXPECT_EQ(j.lines, (Lines{"end.defaultEnd", "end.win", "end.defaultEnd", "end.lose", "end.defaultEnd"}));
  GameEvents empty;  // lists nobody joined do nothing
  empty.InvokeLoadScene();
  empty.InvokeWin();
}

TEST(EventRecords, TriggerEventInvokesTheListOfTheSameName) {
  TriggerEvent t;
  Journal j;
  j.Watch(t.onEnter, "enter");
  j.Watch(t.onStay, "stay");
  j.Watch(t.onExit, "exit");
  // Called in a different order from the declarations, so two swapped lists would change the
  // recorded sequence.
  t.InvokeOnStay();
  t.InvokeOnExit();
  t.InvokeOnEnter();
  EXPECT_EQ(j.lines, (Lines{"stay", "exit", "enter"}));
}

}  // namespace
}  // namespace sf
