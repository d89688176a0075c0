// The singleton rule: the first live instance of a scene holds the slot; a second removes its
// own component and does nothing more; a destroyed instance frees the slot at once, also for
// the next scene's component.
#include <gtest/gtest.h>

#include "platform/reflect/reflect.h"
#include "platform/core/singleton.h"
#include "tests/platform/recorder.h"

namespace sftest {

class Hub : public Recorder, public sf::Singleton<Hub> {
 public:
  void OnCreate() override {
    if (!ClaimInstance(this)) {
      Say("stood down");
      return;
    }
    Say("claimed");
  }
};

SF_COMPONENT(Hub, Recorder) {}

namespace {

using sf::GameObject;
using sf::Scene;
using Lines = std::vector<std::string>;

struct SingletonTest : EngineTest, ::testing::Test {};

TEST_F(SingletonTest, ASecondLiveInstanceRemovesOnlyItsOwnComponent) {
  engine.SetBuildList({{"main", [](Scene& s) {
                          s.CreateObject("A")->AddComponent<Hub>();
                          GameObject* b = s.CreateObject("B");
                          b->AddComponent<Hub>();
                          b->AddComponent<Recorder>()->label = "B2";
                        }}});
  engine.Boot();
  // The newcomer ends inside its claim (its on-destroy runs there, as for any removed
  // component): no on-enable, no first frame, no every-frame step.
  EXPECT_EQ(TakeLog(), (Lines{"A.claimed", "B.OnDestroy", "B.stood down", "B2.OnCreate", "A.OnEnable", "B2.OnEnable"}));
  engine.Frame();
  EXPECT_EQ(TakeLog(), (Lines{"A.Start", "B2.Start", "A.Update", "B2.Update"}));
  Scene& s = *engine.activeScene();
  ASSERT_NE(Hub::Instance(), nullptr);
  EXPECT_EQ(&Hub::Instance()->gameObject(), s.Find("A"));
  ASSERT_NE(s.Find("B"), nullptr);
  EXPECT_EQ(s.Find("B")->GetComponent<Hub>(), nullptr);
  EXPECT_NE(s.Find("B")->GetComponent<Recorder>(), nullptr);
}

TEST_F(SingletonTest, TheInstanceIsThereForEveryOnEnableOfItsScene) {
  std::vector<bool> seen;
  engine.SetBuildList({{"main", [&](Scene& s) {
                          // Earlier in file order than the hub, and the hub's object is inactive.
                          s.CreateObject("Early")->AddComponent<Recorder>()->onEnable = [&](Recorder&) {
                            seen.push_back(Hub::Exists());
                          };
                          GameObject* h = s.CreateObject("H");
                          h->SetActive(false);
                          h->AddComponent<Hub>();
                        }}});
  engine.Boot();
  EXPECT_EQ(seen, std::vector<bool>{true});
}

TEST_F(SingletonTest, EachSceneGetsItsOwnInstance) {
  Hub* during = reinterpret_cast<Hub*>(1);
  auto withHub = [&](const char* name) {
    return [&, name](Scene& s) {
      during = Hub::Instance();  // the old scene's instance is gone before the new one builds
      s.CreateObject(name)->AddComponent<Hub>();
    };
  };
  engine.SetBuildList({{"one", withHub("One")}, {"two", withHub("Two")}});
  engine.Boot();
  sf::Ref<Hub> first = Hub::Instance();
  EXPECT_EQ(during, nullptr);
  engine.LoadScene(1);
  engine.Frame();
  EXPECT_EQ(during, nullptr);
  EXPECT_FALSE(first.Live());
  ASSERT_TRUE(Hub::Exists());
  EXPECT_EQ(Hub::Instance()->gameObject().name(), "Two");
  Lines log = TakeLog();
  EXPECT_EQ(std::count(log.begin(), log.end(), "Two.claimed"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "Two.stood down"), 0);
}

TEST_F(SingletonTest, ADestroyedInstanceFreesTheSlotAtOnce) {
  Scene& s = BootWith([](Scene& sc) { sc.CreateObject("A")->AddComponent<Hub>(); });
  s.Destroy(s.Find("A"));
  EXPECT_FALSE(Hub::Exists());
  EXPECT_EQ(Hub::Instance(), nullptr);
  TakeLog();
  s.CreateObject("B")->AddComponent<Hub>();
  EXPECT_EQ(TakeLog(), (Lines{"B.claimed", "B.OnEnable"}));
  EXPECT_EQ(Hub::Instance()->gameObject().name(), "B");
  // Removing only the component frees it just the same.
  Hub::Instance()->RemoveSelf();
  EXPECT_FALSE(Hub::Exists());
}

TEST_F(SingletonTest, NoInstanceOutlivesItsEngine) {
  {
    sf::MemoryStore st;
    sf::Engine e(st);
    e.SetBuildList({{"main", [](Scene& s) { s.CreateObject("A")->AddComponent<Hub>(); }}});
    e.Boot();
    EXPECT_TRUE(Hub::Exists());
  }
  EXPECT_FALSE(Hub::Exists());
  EXPECT_EQ(Hub::Instance(), nullptr);
}

// The slot belongs to the scene: two engines side by side each keep their own instance, and
// the lookup answers for the scene whose frame runs.
TEST_F(SingletonTest, TheSlotIsTheScenesNotTheProcesss) {
  static_assert(std::is_same_v<decltype(Hub::Instance()), sf::Ref<Hub>>, "a checked reference");
  std::vector<std::string> seen;
  auto build = [&seen](const char* name) {
    return [&seen, name](Scene& s) {
      s.CreateObject(name)->AddComponent<Recorder>()->onUpdate = [&seen](Recorder&) {
        seen.push_back(Hub::Exists() ? Hub::Instance()->gameObject().name() : "none");
      };
      s.CreateObject(name)->AddComponent<Hub>();
    };
  };
  engine.SetBuildList({{"one", build("One")}});
  engine.Boot();
  sf::MemoryStore st;
  sf::Engine other(st);
  other.SetBuildList({{"two", build("Two")}});
  other.Boot();
  Lines log = TakeLog();
  EXPECT_EQ(std::count(log.begin(), log.end(), "Two.claimed"), 1);
  engine.Frame();
  other.Frame();
  engine.Frame();
  EXPECT_EQ(seen, (Lines{"One", "Two", "One"}));
}

}  // namespace
}  // namespace sftest
