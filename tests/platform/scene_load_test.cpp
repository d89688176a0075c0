// Scene loads: by build index or name, at the end of the frame, and nothing of the old scene
// (objects, routines, delayed calls, listeners) survives it; only engine services and the
// store do.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/platform/recorder.h"

namespace sftest {
namespace {

using sf::GameObject;
using sf::Scene;
using Lines = std::vector<std::string>;

// A stand-in for a process-wide facility that outlives scenes.
struct Shop {
  // Listeners are added with an owning component, and the tests check that they go when it does.
  sf::Notification<int32_t> bought;
  int opened = 0;
};

// Sets up a build list of three scenes, each with one Recorder that does not log updates. It does
// not boot, so a test can first replace a builder and must then call Boot itself.
struct SceneLoadTest : EngineTest, ::testing::Test {
  std::function<void(Scene&)> first, second, third;
  void SetUp() override {
    auto one = [](const char* name) {
      return [name](Scene& s) { s.CreateObject(name)->AddComponent<Recorder>()->logUpdates = false; };
    };
    first = one("F");
    second = one("S");
    third = one("T");
    // The entries look up the members when a scene is built, not now, so assigning first after
    // SetUp still takes effect.
    engine.SetBuildList({{"first", [this](Scene& s) { first(s); }},
                         {"second", [this](Scene& s) { second(s); }},
                         {"third", [this](Scene& s) { third(s); }}});
  }
};

TEST_F(SceneLoadTest, ALoadTakesEffectAtTheEndOfTheFrameAfterTheOldSceneEnded) {
  first = [](Scene& s) {
    Recorder* a = s.CreateObject("A")->AddComponent<Recorder>();
    Recorder* b = s.CreateObject("B")->AddComponent<Recorder>();
    a->onUpdate = [](Recorder& self) {
      // Only records the request: the rest of the frame, including B's update and its end-of-frame
      // routine step, still runs in the old scene.
      self.engine().LoadScene("second");
      Note(std::string("pending, still in ") + self.engine().activeScene()->name());
    };
    b->onStart = [](Recorder& self) { self.StartRoutine(self.Script("walk", {-1})); };
  };
  engine.Boot();
  TakeLog();
  engine.Frame();
  // All OnDisable calls come before the first OnDestroy, and the new scene is built only after
  // both. Its Start waits for the next frame.
  EXPECT_EQ(TakeLog(), (Lines{"A.Start", "B.Start", "B.walk 0", "A.Update", "pending, still in first",
                              "B.Update", "B.walk done", "A.OnDisable", "B.OnDisable", "A.OnDestroy",
                              "B.OnDestroy", "S.OnCreate", "S.OnEnable"}));
  EXPECT_EQ(engine.activeScene()->name(), "second");
  EXPECT_EQ(engine.activeScene()->buildIndex(), 1);
  EXPECT_FALSE(engine.LoadPending());
  engine.Frame();
  EXPECT_EQ(TakeLog(), Lines{"S.Start"});
}

TEST_F(SceneLoadTest, EverythingTheOldSceneHeldEndsWithIt) {
  Shop& shop = engine.Service<Shop>();
  shop.opened = 1;
  first = [&](Scene& s) {
    Recorder* h = s.CreateObject("H")->AddComponent<Recorder>();
    h->logUpdates = false;
    // Assigned after AddComponent, so the test relies on OnEnable running later than this point of
    // the builder.
    h->onEnable = [&](Recorder& self) {
      self.StartRoutine(self.Forever("forever"));
      self.StartRoutine(self.Script("timed", {5.0f}));
      self.Invoke("Ping", 0.5f);
      shop.bought.AddListener(&self, "OnBought", [](int32_t n) { Note("H bought " + std::to_string(n)); });
      self.engine().store().SetInt("Coin", 40);
    };
  };
  engine.Boot();
  Scene* old = engine.activeScene();
  // These references can be asked whether their target still exists, which the raw pointer old
  // cannot; old must not be used after the load.
  sf::Ref<GameObject> object = old->Find("H");
  sf::Ref<Recorder> component = old->FindComponent<Recorder>();
  shop.bought.Invoke(1);
  TakeLog();
  // Asked for between frames, the load still waits for the end of the next one, so H.Start runs
  // first.
  engine.LoadScene(1);
  engine.Frame();
  // In a scene load the routines end before OnDisable, unlike when a single component is removed,
  // where OnDisable comes first.
  EXPECT_EQ(TakeLog(), (Lines{"H.Start", "H.forever ended", "H.OnDisable", "H.OnDestroy", "S.OnCreate", "S.OnEnable"}));
  EXPECT_FALSE(object.Live());
  EXPECT_FALSE(component.Live());
  EXPECT_EQ(engine.activeScene()->RoutineCount(), 0u);
  EXPECT_EQ(engine.activeScene()->DelayedCallCount(), 0u);
  // Six seconds outlast both the 0.5 s call and the 5 s wait, so either would show in the log had
  // it survived.
  engine.RunSeconds(6);
  shop.bought.Invoke(2);
  EXPECT_EQ(TakeLog(), Lines{"S.Start"});  // no Ping, no "timed done", no listener
  // Engine services and the store outlive the scene.
  EXPECT_EQ(&engine.Service<Shop>(), &shop);
  EXPECT_EQ(shop.opened, 1);
  EXPECT_EQ(engine.store().GetInt("Coin"), 40);
}

TEST_F(SceneLoadTest, TheLastRequestOfAFrameWinsAndBadRequestsAreRefused) {
  struct Case {
    const char* name;
    std::function<void(sf::Engine&)> requests;
    // Empty when the request must be refused and the current scene kept.
    std::string loaded;
    bool logged;
  };
  std::vector<Case> cases = {
      {"by index", [](sf::Engine& e) { e.LoadScene(2); }, "third", false},
      {"by name", [](sf::Engine& e) { e.LoadScene("second"); }, "second", false},
      {"the last of two", [](sf::Engine& e) { e.LoadScene(1); e.LoadScene("third"); }, "third", false},
      {"the same scene again", [](sf::Engine& e) { e.LoadScene(0); }, "first", false},
      {"an index past the list", [](sf::Engine& e) { e.LoadScene(3); }, "", true},
      {"a negative index", [](sf::Engine& e) { e.LoadScene(-1); }, "", true},
      {"an unknown name", [](sf::Engine& e) { e.LoadScene("Level9"); }, "", true},
      {"a good one, then a bad one", [](sf::Engine& e) { e.LoadScene(1); e.LoadScene(7); }, "second", true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Returns to the first scene, so that a case does not depend on where the one before it ended.
    engine.Boot();
    Scene* before = engine.activeScene();
    // The engine's own messages, kept apart from the callback lines that the fixture's TakeLog
    // returns. Emptied here so that only this case's refusals count.
    engine.TakeLog();
    k.requests(engine);
    engine.Frame();
    if (k.loaded.empty()) {
      // Comparing pointers shows that the scene was kept, not rebuilt under the same name.
      EXPECT_EQ(engine.activeScene(), before);
    } else {
      // In the last case the refused index 7 is logged but does not cancel the earlier request for
      // index 1, so "second" loads.
      EXPECT_EQ(engine.activeScene()->name(), k.loaded);
      EXPECT_EQ(engine.activeScene()->buildIndex(), engine.SceneIndex(k.loaded));
    }
    auto log = engine.TakeLog();
    EXPECT_EQ(!log.empty(), k.logged);
    // rfind with position 0 matches only at the start of the line, making this a prefix check.
    for (const auto& line : log) EXPECT_EQ(line.rfind("LoadScene: no scene", 0), 0u) << line;
  }
  EXPECT_EQ(engine.SceneCount(), 3);
  EXPECT_EQ(engine.SceneIndex("nope"), -1);
}

TEST_F(SceneLoadTest, ReloadingASceneBuildsItAfresh) {
  engine.Boot();
  // A reference, not a raw pointer, because the rebuilt object could be given the old address.
  sf::Ref<GameObject> old = engine.activeScene()->Find("F");
  TakeLog();
  engine.LoadScene(0);
  engine.Frame();
  EXPECT_EQ(TakeLog(), (Lines{"F.Start", "F.OnDisable", "F.OnDestroy", "F.OnCreate", "F.OnEnable"}));
  EXPECT_FALSE(old.Live());
  EXPECT_NE(engine.activeScene()->Find("F"), nullptr);
}

TEST_F(SceneLoadTest, ALoadAskedForDuringTheLoadRunsAfterTheFirstFrame) {
  first = [](Scene& s) {
    // The request is made while "first" is still being loaded. It stays pending through Boot, and
    // the scene gets one full frame, with Start and Update, before "third" replaces it.
    s.CreateObject("Loading")->AddComponent<Recorder>()->onEnable = [](Recorder& self) {
      self.engine().LoadScene("third");
    };
  };
  engine.Boot();
  EXPECT_EQ(engine.activeScene()->name(), "first");
  TakeLog();
  engine.Frame();
  EXPECT_EQ(TakeLog(), (Lines{"Loading.Start", "Loading.Update", "Loading.OnDisable", "Loading.OnDestroy",
                              "T.OnCreate", "T.OnEnable"}));
}

TEST_F(SceneLoadTest, ALoadAskedForByTheEndingsOfTheOldSceneEndsWithIt) {
  first = [](Scene& s) {
    // Runs while "second" is already replacing this scene. Such a request is dropped, unlike one
    // made by a scene that is starting up.
    s.CreateObject("F")->AddComponent<Recorder>()->onDisable = [](Recorder& self) {
      self.engine().LoadScene("third");
    };
  };
  engine.Boot();
  engine.LoadScene("second");
  // More frames than the one load needs, so a request that survived would have time to bring in
  // "third".
  engine.RunFrames(3);
  EXPECT_EQ(engine.activeScene()->name(), "second");
}

// Stopping the game: the scene's endings run, nothing they ask for loads, and frames run on
// without a scene.
TEST_F(SceneLoadTest, EndSceneEndsTheSceneAndLoadsNothing) {
  first = [](Scene& s) {
    s.CreateObject("F")->AddComponent<Recorder>()->onDisable = [](Recorder& self) {
      self.engine().LoadScene("third");
    };
  };
  engine.Boot();
  engine.Frame();
  TakeLog();
  // Works within the call, without waiting for the end of a frame: the endings are in the log as
  // soon as it returns.
  engine.EndScene();
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"F.OnDisable", "F.OnDestroy"}));
  EXPECT_EQ(engine.activeScene(), nullptr);
  // Gives a request left over from onDisable the chance to load, which must not happen.
  engine.RunFrames(2);
  EXPECT_EQ(engine.activeScene(), nullptr);
  EXPECT_TRUE(TakeLog().empty());
}

TEST_F(SceneLoadTest, BootRefusesAnIndexOutsideTheBuildList) {
  // With three entries the valid indexes are 0 to 2. The refused boot leaves no scene active, and
  // a later Boot with a valid index still works.
  EXPECT_THROW(engine.Boot(3), std::out_of_range);
  EXPECT_EQ(engine.activeScene(), nullptr);
  engine.Frame();  // a frame without a scene is harmless
  engine.Boot(1);
  EXPECT_EQ(engine.activeScene()->name(), "second");
}

}  // namespace
}  // namespace sftest
