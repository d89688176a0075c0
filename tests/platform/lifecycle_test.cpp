// The lifecycle moments in the order the scene drives them: the phases of a scene load, the
// first frame, every frame, activation and deactivation at run time, removal and destruction.
#include <gtest/gtest.h>

#include "platform/reflect/reflect.h"
#include "tests/platform/recorder.h"

namespace sftest {
namespace {

using sf::GameObject;
using sf::Scene;
using Lines = std::vector<std::string>;

struct LifecycleTest : EngineTest, ::testing::Test {};

TEST_F(LifecycleTest, SceneLoadRunsCreationThenEnableThenFirstFrameThenEveryFrame) {
  Recorder *b = nullptr, *c = nullptr;
  engine.SetBuildList({{"main", [&](Scene& s) {
                          s.CreateObject("A")->AddComponent<Recorder>();
                          GameObject* bo = s.CreateObject("B");
                          bo->SetActive(false);
                          b = bo->AddComponent<Recorder>();
                          c = s.CreateObject("C")->AddComponent<Recorder>();
                          c->SetEnabled(false);
                          s.CreateObject("D", bo)->AddComponent<Recorder>();
                          s.Find("A")->AddComponent<Recorder>()->label = "A2";
                        }}});
  engine.Boot();
  // Every component is created (file order, also on inactive objects and switched-off
  // components) before any is enabled; nothing runs a frame step during the load.
  EXPECT_EQ(TakeLog(), (Lines{"A.OnCreate", "B.OnCreate", "C.OnCreate", "D.OnCreate", "A2.OnCreate",
                              "A.OnEnable", "A2.OnEnable"}));
  engine.Frame();
  EXPECT_EQ(TakeLog(), (Lines{"A.Start", "A2.Start", "A.Update", "A2.Update"}));
  engine.Frame();
  EXPECT_EQ(TakeLog(), (Lines{"A.Update", "A2.Update"}));

  // Activation at run time enables at once; the first-frame step waits for the next frame and
  // comes before that frame's every-frame steps.
  b->gameObject().SetActive(true);
  EXPECT_EQ(TakeLog(), (Lines{"B.OnEnable", "D.OnEnable"}));
  engine.Frame();
  EXPECT_EQ(TakeLog(), (Lines{"B.Start", "D.Start", "A.Update", "B.Update", "D.Update", "A2.Update"}));
  c->SetEnabled(true);
  EXPECT_EQ(TakeLog(), (Lines{"C.OnEnable"}));
  engine.Frame();
  EXPECT_EQ(TakeLog(), (Lines{"C.Start", "A.Update", "B.Update", "C.Update", "D.Update", "A2.Update"}));
}

TEST_F(LifecycleTest, DeactivationDisablesTheTreeAndReactivationDoesNotStartAgain) {
  Scene& s = BootWith([](Scene& sc) {
    GameObject* p = sc.CreateObject("P");
    p->AddComponent<Recorder>();
    sc.CreateObject("Q", p)->AddComponent<Recorder>();
    GameObject* r = sc.CreateObject("R", p);
    r->AddComponent<Recorder>();
    r->SetActive(false);
  });
  engine.Frame();
  TakeLog();
  GameObject* p = s.Find("P");
  p->SetActive(false);
  EXPECT_EQ(TakeLog(), (Lines{"P.OnDisable", "Q.OnDisable"}));
  EXPECT_FALSE(s.Find("P/Q")->activeInHierarchy());
  EXPECT_TRUE(s.Find("P/Q")->activeSelf());
  engine.Frame();
  EXPECT_EQ(TakeLog(), Lines{});
  p->SetActive(false);  // no change, no moment
  p->SetActive(true);
  EXPECT_EQ(TakeLog(), (Lines{"P.OnEnable", "Q.OnEnable"}));
  EXPECT_FALSE(s.Find("P/R")->activeInHierarchy());
  engine.Frame();
  EXPECT_EQ(TakeLog(), (Lines{"P.Update", "Q.Update"}));
}

TEST_F(LifecycleTest, ReparentingUnderAnInactiveObjectDisables) {
  Scene& s = BootWith([](Scene& sc) {
    sc.CreateObject("Off")->SetActive(false);
    sc.CreateObject("Q")->AddComponent<Recorder>();
  });
  s.Find("Q")->SetParent(s.Find("Off"));
  EXPECT_EQ(TakeLog(), Lines{"Q.OnDisable"});
  s.Find("Off/Q")->SetParent(nullptr);
  EXPECT_EQ(TakeLog(), Lines{"Q.OnEnable"});
}

TEST_F(LifecycleTest, DestroyRunsDisableThenDestroyAndNothingAfter) {
  Scene& s = BootWith([](Scene& sc) {
    GameObject* p = sc.CreateObject("P");
    p->AddComponent<Recorder>();
    sc.CreateObject("Q", p)->AddComponent<Recorder>();
    sc.CreateObject("Keep")->AddComponent<Recorder>()->logUpdates = false;
  });
  engine.Frame();
  TakeLog();
  GameObject* p = s.Find("P");
  sf::Ref<GameObject> ref = p;
  sf::Ref<Recorder> q = s.Find("P/Q")->GetComponent<Recorder>();
  s.Destroy(p);
  // On-disable for the whole tree first, then the endings.
  EXPECT_EQ(TakeLog(), (Lines{"P.OnDisable", "Q.OnDisable", "Q.OnDestroy", "P.OnDestroy"}));
  EXPECT_FALSE(ref.Live());
  EXPECT_FALSE(q.Live());
  EXPECT_EQ(s.Find("P"), nullptr);
  EXPECT_EQ(s.FindComponent<Recorder>()->Name(), "Keep");
  s.Destroy(p);  // a second destroy of the same object does nothing
  engine.RunFrames(2);
  EXPECT_EQ(TakeLog(), Lines{});
}

TEST_F(LifecycleTest, RemovedComponentNeverRunsAgain) {
  Recorder *a = nullptr, *b = nullptr;
  sf::EventList<> list;
  Scene& s = BootWith([&](Scene& sc) {
    a = sc.CreateObject("A")->AddComponent<Recorder>();
    b = sc.CreateObject("B")->AddComponent<Recorder>();
  });
  (void)s;
  engine.Frame();
  b->Invoke("Ping", 0.1f);
  b->StartRoutine(b->Script("walk", {0.1f, 0.1f}));
  list.AddListener(b, "Ping", [b] { b->Ping(); });
  b->onPing.AddAuthored({b, b->Type(), b->Type()->FindOp("Ping"), {}});
  TakeLog();
  // A removes B in the same frame, before B's turn: B's every-frame step is skipped.
  sf::Ref<Recorder> bref = b;
  a->onUpdate = [bref](Recorder&) {
    if (Recorder* r = bref.Get()) r->RemoveSelf();
  };
  engine.Frame();
  EXPECT_EQ(TakeLog(), (Lines{"A.Update", "B.OnDisable", "B.OnDestroy"}));
  EXPECT_EQ(engine.activeScene()->Find("B")->GetComponent<Recorder>(), nullptr);
  list.Invoke();
  engine.RunFrames(3);
  EXPECT_EQ(TakeLog(), (Lines{"A.Update", "A.Update", "A.Update"}));
  EXPECT_EQ(engine.activeScene()->DelayedCallCount(), 0u);
  EXPECT_EQ(engine.activeScene()->RoutineCount(), 0u);
}

TEST_F(LifecycleTest, ComponentsAddedAtRunTimeAreCreatedAndEnabledAtOnce) {
  Scene& s = BootWith([](Scene& sc) {
    sc.CreateObject("A")->AddComponent<Recorder>();
    sc.CreateObject("Off")->SetActive(false);
  });
  Recorder* a = s.FindComponent<Recorder>();
  // Added during an every-frame step: no every-frame step in that frame, first frame next.
  a->onUpdate = [](Recorder& self) {
    if (!self.scene().Find("New")) {
      self.scene().CreateObject("New")->AddComponent<Recorder>();
      self.scene().Find("Off")->AddComponent<Recorder>();
    }
  };
  engine.Frame();
  EXPECT_EQ(TakeLog(), (Lines{"A.Start", "A.Update", "New.OnCreate", "New.OnEnable", "Off.OnCreate"}));
  engine.Frame();
  EXPECT_EQ(TakeLog(), (Lines{"New.Start", "A.Update", "New.Update"}));
}

TEST_F(LifecycleTest, ObjectsAddedDuringTheLoadJoinTheirPhase) {
  // A component made in another's on-creation step is created in the same pass, and enabled
  // with everyone else afterwards.
  engine.SetBuildList({{"main", [](Scene& s) {
                          auto* a = s.CreateObject("A")->AddComponent<Recorder>();
                          a->onCreate = [](Recorder& self) {
                            self.scene().CreateObject("Late")->AddComponent<Recorder>();
                          };
                          s.CreateObject("B")->AddComponent<Recorder>();
                        }}});
  engine.Boot();
  EXPECT_EQ(TakeLog(), (Lines{"A.OnCreate", "B.OnCreate", "Late.OnCreate", "A.OnEnable", "B.OnEnable",
                              "Late.OnEnable"}));
}

TEST_F(LifecycleTest, ComponentAddedToADyingObjectNeverRuns) {
  Scene& s = BootWith([](Scene& sc) { sc.CreateObject("A")->AddComponent<Recorder>(); });
  Recorder* late = nullptr;
  s.FindComponent<Recorder>()->onDestroy = [&](Recorder& self) {
    late = self.gameObject().AddComponent<Recorder>();
    late->label = "Late";
  };
  s.Destroy(s.Find("A"));
  EXPECT_EQ(TakeLog(), (Lines{"A.OnDisable", "A.OnDestroy"}));
  ASSERT_NE(late, nullptr);
  EXPECT_FALSE(late->Life().Alive());
  EXPECT_THROW(s.CreateObject("Child", &late->gameObject()), std::logic_error);
  engine.RunFrames(2);
  EXPECT_EQ(TakeLog(), Lines{});
}

// One frame shows every phase in its place. The contact, the delayed call and the timed
// routine all become due in frame 1; the scene load asked for at its end comes last.
class Phases : public Recorder {
 public:
  void OnEnable() override {
    Recorder::OnEnable();
    StartRoutine(Timed());
  }
  void Start() override {
    Recorder::Start();
    Invoke("Ping", 0);
    StartRoutine(AtEnd());
  }
  sf::Routine Timed() {
    co_await sf::WaitForSeconds{0.1f};
    Say("timed routine");
  }
  sf::Routine AtEnd() {
    co_await sf::EndOfFrame{};
    Say("end of frame");
    engine().LoadScene("next");
  }
};

SF_COMPONENT(Phases, Recorder) {}

TEST_F(LifecycleTest, OneFrameRunsItsPhasesInOrder) {
  engine.SetBuildList({{"main",
                        [](Scene& s) {
                          GameObject* a = s.CreateObject("A");
                          a->AddComponent<Phases>();
                          a->AddComponent<sf::SphereCollider>();
                          s.CreateObject("B")->AddComponent<sf::SphereCollider>();
                        }},
                       {"next", [](Scene& s) { s.CreateObject("N")->AddComponent<Recorder>(); }}});
  engine.SetInputSource([](sf::Input& in) {
    Note("input");
    in.SetFingerCount(1);
  });
  engine.Boot();
  EXPECT_EQ(TakeLog(), (Lines{"A.OnCreate", "A.OnEnable"}));
  engine.Frame();
  EXPECT_EQ(TakeLog(), (Lines{"input", "A.Start", "A.Update", "A.Enter B", "A.Ping", "A.timed routine",
                              "A.end of frame", "A.OnDisable", "A.OnDestroy", "N.OnCreate", "N.OnEnable"}));
  EXPECT_EQ(engine.input().touchCount(), 1);
  EXPECT_EQ(engine.activeScene()->name(), "next");
}

// Reads the frame's touches in the input phase, ahead of every other step of the frame.
class InputReader : public Recorder {
 public:
  void OnCreate() override {
    Recorder::OnCreate();
    ReceiveInput();
  }
  void OnInput() override { Say("OnInput " + std::to_string(engine().input().touchCount())); }
};

SF_COMPONENT(InputReader, Recorder) {}

TEST_F(LifecycleTest, InputPhaseRunsFirstAndOnlyAfterTheFirstFrame) {
  Scene& s = BootWith([](Scene& sc) {
    sc.CreateObject("Early")->AddComponent<Recorder>();
    sc.CreateObject("Reader")->AddComponent<InputReader>();
  });
  engine.input().SetFingerCount(1);
  engine.Frame();  // the reader's first frame: no input step yet
  EXPECT_EQ(TakeLog(), (Lines{"Early.Start", "Reader.Start", "Early.Update", "Reader.Update"}));
  engine.Frame();
  EXPECT_EQ(TakeLog(), (Lines{"Reader.OnInput 1", "Early.Update", "Reader.Update"}));
  s.Find("Reader")->SetActive(false);
  TakeLog();
  engine.Frame();
  EXPECT_EQ(TakeLog(), (Lines{"Early.Update"}));
}

TEST_F(LifecycleTest, FrameOrBootFromInsideAStepIsRefused) {
  Scene& s = BootWith([](Scene& sc) { sc.CreateObject("A")->AddComponent<Recorder>(); });
  auto* a = s.FindComponent<Recorder>();
  a->logUpdates = false;
  a->onUpdate = [this](Recorder&) { engine.Frame(); };
  EXPECT_THROW(engine.Frame(), std::logic_error);
  a->onUpdate = [this](Recorder&) { engine.Boot(); };
  EXPECT_THROW(engine.Frame(), std::logic_error);
  a->onUpdate = nullptr;
  engine.Frame();  // the loop is usable again after the refusal
  EXPECT_EQ(engine.activeScene(), &s);
}

}  // namespace
}  // namespace sftest
