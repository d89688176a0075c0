// Stepwise routines and delayed calls: when they run inside the frame, how game time wakes
// them, and how they end with their component.
#include <gtest/gtest.h>

#include "platform/reflect/reflect.h"
#include "tests/platform/recorder.h"

namespace sftest {
namespace {

using sf::GameObject;
using sf::Scene;
using Lines = std::vector<std::string>;

// Checks the order in which coroutine steps and delayed calls run, by comparing the text log they
// leave behind. A test starts work on the Recorder of a freshly booted scene, advances the engine
// frame by frame and compares the lines. TakeLog returns the lines so far and empties the log, so
// calling it just before the action under test drops the noise of setup. Wake times depend on game
// time, which the engine's clock drives, and the active scene's counts show whether ended work is
// really gone.
struct RoutineTest : EngineTest, ::testing::Test {
  // Filled in by the scene builder, so it points into the scene booted last and must not be used
  // once its component is gone.
  Recorder* r = nullptr;
  void SetUp() override {
    BootWith([this](Scene& s) {
      r = s.CreateObject("R")->AddComponent<Recorder>();
      // Mutes only the log line: the onUpdate hook still runs.
      r->logUpdates = false;
    });
  }
  // Runs frames, noting "frame k" before each, so a log shows where each step ran.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      // frameCount() still gives the last finished frame here, so after boot 0 + 1 names "frame
      // 1".
      Note("frame " + std::to_string(engine.frameCount() + 1));
      engine.Frame();
    }
  }
};

TEST_F(RoutineTest, FirstStepRunsInsideTheStartingCall) {
  // Each list entry is one suspension, with -1 lasting until the end of the frame. {-1} therefore
  // logs "walk 0" and later "walk done", while {} logs just "done".
  sf::RoutineId id = r->StartRoutine(r->Script("walk", {-1}));
  Note("returned");
  EXPECT_NE(id, 0u);
  EXPECT_EQ(TakeLog(), (Lines{"R.walk 0", "returned"}));
  // A routine that never suspends is over when the call returns.
  r->StartRoutine(r->Script("short", {}));
  EXPECT_EQ(TakeLog(), (Lines{"R.short done"}));
  // Only "walk" is counted, as it is still suspended.
  EXPECT_EQ(engine.activeScene()->RoutineCount(), 1u);
}

TEST_F(RoutineTest, EndOfFrameResumesOnceAtTheEndOfTheSameFrame) {
  Recorder* other = engine.activeScene()->CreateObject("Other")->AddComponent<Recorder>();
  // Starts a new walk only when none is left. Frame 1 starts one, which suspends twice and
  // finishes at the end of frame 2; the count is still 1 during frame 2's update, so the next walk
  // begins in frame 3.
  r->onUpdate = [](Recorder& self) {
    if (self.scene().RoutineCount() == 0) self.StartRoutine(self.Script("walk", {-1, -1}));
  };
  TakeLog();
  Frames(3);
  // Resumed after every other step of the frame that started it, once per frame.
  EXPECT_EQ(TakeLog(), (Lines{"frame 1", "R.Start", "Other.Start", "R.walk 0", "Other.Update", "R.walk 1",
                              "frame 2", "Other.Update", "R.walk done",
                              "frame 3", "R.walk 0", "Other.Update", "R.walk 1"}));
  (void)other;
}

TEST_F(RoutineTest, WaitForSecondsResumesInTheFirstLaterFrameThatReachesTheWakeTime) {
  struct Case {
    // A single entry serves for all frames: {0.1f} with a wait of 1.0 is expected to wake in frame
    // 10.
    std::vector<float> frameTimes;
    float wait;
    bool startInFrame1;  // else at the load, before the first frame
    uint64_t resumeFrame;
  };
  // The wake time is the start time plus the wait. From the load, 0.15 is passed at 0.2, in frame
  // 2; with uneven frames, 0.5 is passed at 0.05 + 0.5 = 0.55, also frame 2. Started in frame 1 at
  // time 0.1, a wait of 0.2 ends at 0.3, in frame 3, and a wait of 0 still moves on to frame 2. A
  // negative wait acts like zero.
  std::vector<Case> cases = {
      {{0.1f}, 0.0f, false, 1},   {{0.1f}, 0.1f, false, 1},  {{0.1f}, 0.15f, false, 2},
      {{0.1f}, 0.3f, false, 3},   {{0.1f}, 1.0f, false, 10}, {{0.05f, 0.5f, 0.05f}, 0.5f, false, 2},
      {{0.1f}, 0.0f, true, 2},    {{0.1f}, 0.2f, true, 3},   {{0.1f}, -1.0f, false, 1},
      {{1.0f / 60}, 1.0f, false, 60},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "wait " << k.wait << " first frame " << k.frameTimes[0]
                                      << (k.startInFrame1 ? " from frame 1" : ""));
    // A fresh engine per case: frames and time count from its boot.
    sf::MemoryStore st;
    sf::Engine e(st, std::make_unique<sf::ScriptedClock>(k.frameTimes));
    e.SetBuildList({{"main", [](Scene& s) { s.CreateObject("R")->AddComponent<Recorder>(); }}});
    e.Boot();
    Recorder* rr = e.activeScene()->FindComponent<Recorder>();
    uint64_t resumed = 0;
    // The coroutine reaches k and resumed through this closure, which its frame does not copy, so
    // the lambda must be a named local that outlives the wait.
    auto wait = [&](Recorder& self) -> sf::Routine {
      co_await sf::WaitForSeconds{k.wait};
      resumed = self.engine().frameCount();
    };
    if (k.startInFrame1) rr->onStart = [&](Recorder& self) { self.StartRoutine(wait(self)); };
    else rr->StartRoutine(wait(*rr));
    // resumed stays 0 until the routine wakes; the limit of 100 turns a lost wake-up into a failed
    // comparison instead of an endless loop.
    for (int i = 0; i < 100 && !resumed; ++i) e.Frame();
    EXPECT_EQ(resumed, k.resumeFrame);
  }
}

TEST_F(RoutineTest, StoppingEndsTheRoutineAndDestroysItsFrame) {
  struct Case {
    const char* name;
    std::function<void(Recorder&, sf::RoutineId, sf::RoutineId)> stop;
    // The exact log expected from the stop action alone, before another frame runs.
    Lines ended;
  };
  std::vector<Case> cases = {
      {"stop one", [](Recorder& c, sf::RoutineId first, sf::RoutineId) { c.StopRoutine(first); },
       {"R.first ended"}},
      {"stop all", [](Recorder& c, sf::RoutineId, sf::RoutineId) { c.StopAllRoutines(); },
       {"R.first ended", "R.second ended"}},
      {"stop an unknown id", [](Recorder& c, sf::RoutineId, sf::RoutineId) { c.StopRoutine(999); }, {}},
      {"disable only the component", [](Recorder& c, sf::RoutineId, sf::RoutineId) { c.SetEnabled(false); },
       {"R.OnDisable"}},
      {"deactivate the object", [](Recorder& c, sf::RoutineId, sf::RoutineId) { c.gameObject().SetActive(false); },
       {"R.OnDisable", "R.first ended", "R.second ended"}},
      {"deactivate the parent", [](Recorder& c, sf::RoutineId, sf::RoutineId) {
         GameObject* p = c.scene().CreateObject("P");
         c.gameObject().SetParent(p);
         // Drops whatever creating the parent and moving the object under it may have logged.
         TakeLog();
         p->SetActive(false);
       },
       {"R.OnDisable", "R.first ended", "R.second ended"}},
      {"switch off, then deactivate", [](Recorder& c, sf::RoutineId, sf::RoutineId) {
         // OnDisable is logged here and not again on deactivation, yet it is the deactivation that
         // ends the routines.
         c.SetEnabled(false);
         c.gameObject().SetActive(false);
       },
       {"R.OnDisable", "R.first ended", "R.second ended"}},
      {"remove the component", [](Recorder& c, sf::RoutineId, sf::RoutineId) { c.RemoveSelf(); },
       {"R.OnDisable", "R.first ended", "R.second ended", "R.OnDestroy"}},
      {"destroy the object", [](Recorder& c, sf::RoutineId, sf::RoutineId) { c.scene().Destroy(&c.gameObject()); },
       {"R.OnDisable", "R.first ended", "R.second ended", "R.OnDestroy"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Boots again for each case, giving a new r, since some cases destroy the old one.
    SetUp();
    // Gets Start out of the way so that it cannot appear among the expected lines.
    engine.Frame();
    sf::RoutineId first = r->StartRoutine(r->Forever("first"));
    sf::RoutineId second = r->StartRoutine(r->Forever("second"));
    TakeLog();
    // r may be dangling after this call: two of the cases destroy the component at once.
    k.stop(*r, first, second);
    EXPECT_EQ(TakeLog(), k.ended);
    // The engine must keep running after the stop, with no ended routine resumed.
    engine.RunFrames(2);
    TakeLog();
  }
}

TEST_F(RoutineTest, ReactivationDoesNotResumeAnEndedRoutine) {
  // Three suspensions keep the routine alive long enough that a surviving one would log in the
  // frames below.
  r->StartRoutine(r->Script("walk", {-1, -1, -1}));
  r->gameObject().SetActive(false);
  r->gameObject().SetActive(true);
  TakeLog();
  engine.RunFrames(3);
  EXPECT_EQ(TakeLog(), (Lines{"R.Start"}));
  EXPECT_EQ(engine.activeScene()->RoutineCount(), 0u);
}

TEST_F(RoutineTest, ARoutineThatStopsItselfRunsOnToItsNextSuspensionOnly) {
  engine.Frame();
  for (bool all : {false, true}) {
    SCOPED_TRACE(all ? "StopAllRoutines" : "StopRoutine");
    sf::RoutineId id = 0;
    auto routine = [&](Recorder& c) -> sf::Routine {
      // The first step runs inside StartRoutine, before id is assigned. Suspending first makes
      // sure StopRoutine gets the real id and not 0.
      co_await sf::EndOfFrame{};
      if (all) c.StopAllRoutines();
      else c.StopRoutine(id);
      Note("after stop");
      co_await sf::EndOfFrame{};
      Note("never");
    };
    TakeLog();
    id = r->StartRoutine(routine(*r));
    engine.RunFrames(3);
    EXPECT_EQ(TakeLog(), Lines{"after stop"});
    EXPECT_EQ(engine.activeScene()->RoutineCount(), 0u);
  }
}

TEST_F(RoutineTest, NoRoutineStartsOnAnInactiveObject) {
  r->gameObject().SetActive(false);
  TakeLog();
  // Id 0 means that no routine was started; the empty log shows that not even the first step ran.
  EXPECT_EQ(r->StartRoutine(r->Script("walk", {-1})), 0u);
  EXPECT_EQ(TakeLog(), Lines{});
  EXPECT_EQ(engine.activeScene()->RoutineCount(), 0u);
}

TEST_F(RoutineTest, AFailingStepReachesTheCallerAndEndsTheRoutine) {
  auto failing = [](bool now) -> sf::Routine {
    // With now true the throw happens in the first step and leaves through StartRoutine; with
    // false it happens on resumption and leaves through Frame.
    if (!now) co_await sf::EndOfFrame{};
    throw std::runtime_error("step failed");
  };
  EXPECT_THROW(r->StartRoutine(failing(true)), std::runtime_error);
  r->StartRoutine(failing(false));
  EXPECT_THROW(engine.Frame(), std::runtime_error);
  EXPECT_EQ(engine.activeScene()->RoutineCount(), 0u);
  // Would throw again, and fail the test, if the failed routine were still queued.
  engine.Frame();
}

// ---- delayed calls ----

struct DelayedCallTest : RoutineTest {};

TEST_F(DelayedCallTest, RunsTheNamedOperationOnceItsTimeHasCome) {
  r->Invoke("Ping", 0.3f);
  EXPECT_TRUE(r->IsInvoking("Ping"));
  // The fourth frame shows that the call is not repeated.
  Frames(4);
  EXPECT_EQ(TakeLog(), (Lines{"frame 1", "R.Start", "frame 2", "frame 3", "R.Ping", "frame 4"}));
  EXPECT_FALSE(r->IsInvoking("Ping"));
}

TEST_F(DelayedCallTest, CallsDueInOneFrameRunByDueTimeThenOrderOfRequest) {
  // One-second frames make all four calls due in frame 1, so only the sorting decides their order:
  // the two at 0.2 come first, then the two at 0.5, and ties keep request order even across
  // components.
  engine.SetClock(std::make_unique<sf::FixedClock>(1.0f));
  Recorder* other = engine.activeScene()->CreateObject("O")->AddComponent<Recorder>();
  r->Invoke("Pong", 0.5f);
  r->Invoke("Ping", 0.2f);
  other->Invoke("Pong", 0.2f);
  r->Invoke("Ping", 0.5f);
  TakeLog();
  engine.Frame();
  EXPECT_EQ(TakeLog(), (Lines{"R.Start", "O.Start", "O.Update", "R.Ping", "O.Pong", "R.Pong", "R.Ping"}));
}

TEST_F(DelayedCallTest, CancelTakesTheNamedCallsOrAll) {
  r->Invoke("Ping", 0.1f);
  r->Invoke("Pong", 0.1f);
  r->Invoke("Ping", 0.2f);
  // Removes both pending Pings, the one at 0.1 and the one at 0.2, but leaves Pong.
  r->CancelInvoke("Ping");
  EXPECT_FALSE(r->IsInvoking("Ping"));
  EXPECT_TRUE(r->IsInvoking("Pong"));
  engine.RunFrames(3);
  EXPECT_EQ(TakeLog(), (Lines{"R.Start", "R.Pong"}));
  r->Invoke("Ping", 0.1f);
  r->Invoke("Pong", 0.1f);
  r->CancelInvoke();
  engine.RunFrames(3);
  EXPECT_EQ(TakeLog(), Lines{});
}

TEST_F(DelayedCallTest, DroppedWithTheirComponentButNotWithItsActivity) {
  Scene& s = *engine.activeScene();
  Recorder* gone = s.CreateObject("Gone")->AddComponent<Recorder>();
  Recorder* destroyed = s.CreateObject("Destroyed")->AddComponent<Recorder>();
  Recorder* asleep = s.CreateObject("Asleep")->AddComponent<Recorder>();
  // The request order, with asleep before r, also fixes the order of the two surviving calls.
  // Neither logs Start, because both are switched off before the first frame.
  for (Recorder* c : {gone, destroyed, asleep, r}) c->Invoke("Ping", 0.2f);
  gone->RemoveSelf();
  s.Destroy(&destroyed->gameObject());
  asleep->gameObject().SetActive(false);
  r->SetEnabled(false);
  TakeLog();
  engine.RunFrames(3);
  // A delayed call belongs to its component: it ends with it, and it still runs while the
  // component is switched off or its object inactive.
  EXPECT_EQ(TakeLog(), (Lines{"Asleep.Ping", "R.Ping"}));
  EXPECT_EQ(s.DelayedCallCount(), 0u);
}

TEST_F(DelayedCallTest, OnlyRegisteredOperationsWithoutArgumentCanBeDelayed) {
  // The refusal comes from Invoke itself, not when the call falls due, and nothing is queued.
  EXPECT_THROW(r->Invoke("NoSuchOp", 1), std::logic_error);
  EXPECT_THROW(r->Invoke("TakeFloat", 1), std::logic_error);
  EXPECT_EQ(engine.activeScene()->DelayedCallCount(), 0u);
}

// Asks for itself again, without delay, every time it runs.
class Repeater : public Recorder {
 public:
  void Again() {
    Say("Again");
    // Already due when requested, so running it in the same frame would never end.
    Invoke("Again", 0);
  }
};

// Invoke finds operations by their registered name; without this entry "Again" would be refused
// like "NoSuchOp" above.
SF_COMPONENT(Repeater, Recorder) { t.Op("Again", &Repeater::Again); }

TEST_F(DelayedCallTest, ACallRequestedByADelayedCallWaitsForTheNextFrame) {
  Repeater* rep = engine.activeScene()->CreateObject("Rep")->AddComponent<Repeater>();
  rep->logUpdates = false;
  // Requested before frame 1, a zero delay runs in frame 1; the request made from inside that call
  // runs in frame 2.
  rep->Invoke("Again", 0);
  TakeLog();
  Frames(2);
  EXPECT_EQ(TakeLog(), (Lines{"frame 1", "R.Start", "Rep.Start", "Rep.Again", "frame 2", "Rep.Again"}));
}

}  // namespace
}  // namespace sftest
