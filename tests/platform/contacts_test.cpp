// Contact volumes: box and sphere overlaps, and the enter / stay / exit moments that come
// from comparing this frame's overlapping pairs with the last frame's.
#include <gtest/gtest.h>

#include "platform/reflect/reflect.h"
#include "tests/platform/recorder.h"

namespace sftest {
namespace {

using sf::BoxCollider;
using sf::GameObject;
using sf::Scene;
using sf::SphereCollider;
using sf::Vec3;
using Lines = std::vector<std::string>;

// Destroys whatever it touches.
class Breaker : public Recorder {
 public:
  // Logs first, because the line names the other object, then destroys it while the contacts are
  // still being told.
  void OnContactEnter(sf::Collider& other) override {
    Recorder::OnContactEnter(other);
    scene().Destroy(&other.gameObject());
  }
};

SF_COMPONENT(Breaker, Recorder) {}

struct ContactsTest : EngineTest, ::testing::Test {
  Scene* s = nullptr;
  void SetUp() override { s = &BootWith([](Scene&) {}); }
  // With the default radius of 0.5, two spheres touch at a centre distance of exactly 1.
  GameObject* Sphere(const char* name, Vec3 at, float radius = 0.5f) {
    GameObject* o = s->CreateObject(name);
    o->SetPosition(at);
    o->AddComponent<SphereCollider>()->radius = radius;
    return o;
  }
  GameObject* Box(const char* name, Vec3 at, Vec3 size = {1, 1, 1}) {
    GameObject* o = s->CreateObject(name);
    o->SetPosition(at);
    o->AddComponent<BoxCollider>()->size = size;
    return o;
  }
  static sf::Collider& Volume(GameObject* o) { return *o->GetComponent<sf::Collider>(); }
  // Adds a quiet recorder to each object and runs one frame, so the log starts clean.
  void Listen(std::initializer_list<GameObject*> objects) {
    for (GameObject* o : objects) o->AddComponent<Recorder>()->logUpdates = false;
    // This frame also uses up the enter moments of pairs that already overlap; the next frame
    // tells them as stay.
    engine.Frame();
    TakeLog();
  }
};

TEST_F(ContactsTest, OverlapOfBoxesAndSpheres) {
  struct Case {
    const char* name;
    // A function, so a pair is made only when its turn comes and shares the scene with no other
    // volumes.
    std::function<std::pair<GameObject*, GameObject*>(ContactsTest&)> make;
    bool overlap;
  };
  // The touching case shows that equality counts as overlap. At a box corner the gap is measured
  // diagonally: a sphere at 0.8, 0.8 is 0.3 off on both axes, 0.42 in all and within its radius of
  // 0.5; at 0.9, 0.9 the gap is 0.57 and they are apart.
  std::vector<Case> cases = {
      {"spheres apart", [](auto& t) { return std::pair{t.Sphere("a", {}), t.Sphere("b", {1.1f, 0, 0})}; }, false},
      {"spheres overlapping", [](auto& t) { return std::pair{t.Sphere("a", {}), t.Sphere("b", {0.9f, 0, 0})}; }, true},
      {"spheres just touching", [](auto& t) { return std::pair{t.Sphere("a", {}), t.Sphere("b", {1, 0, 0})}; }, true},
      {"sphere grown by its largest scale", [](auto& t) {
         // The largest scale is 3, so the radius becomes 1.5; with 0.5 from the other sphere that
         // makes 2, more than the distance of 1.9.
         GameObject* b = t.Sphere("b", {0, 1.9f, 0});
         b->SetLocalScale({1, 3, 1});
         return std::pair{t.Sphere("a", {}), b};
       }, true},
      {"sphere with an offset centre", [](auto& t) {
         GameObject* a = t.Sphere("a", {});
         a->GetComponent<SphereCollider>()->center = {1, 0, 0};
         return std::pair{a, t.Sphere("b", {1.9f, 0, 0})};
       }, true},
      {"sphere beside a box face", [](auto& t) { return std::pair{t.Box("a", {}), t.Sphere("b", {0.9f, 0, 0})}; }, true},
      {"sphere off a box face", [](auto& t) { return std::pair{t.Box("a", {}), t.Sphere("b", {1.1f, 0, 0})}; }, false},
      {"sphere near a box corner", [](auto& t) { return std::pair{t.Box("a", {}), t.Sphere("b", {0.8f, 0.8f, 0})}; }, true},
      {"sphere off a box corner", [](auto& t) { return std::pair{t.Box("a", {}), t.Sphere("b", {0.9f, 0.9f, 0})}; }, false},
      {"sphere reaching a turned box's corner", [](auto& t) {
         // Turned by 45 degrees, the box reaches 0.707 along x, and the sphere begins at 0.95 -
         // 0.25 = 0.7. Unturned, as in the next case, the box ends at 0.5.
         GameObject* a = t.Box("a", {});
         a->SetLocalEulerAngles({0, 0, 45});
         return std::pair{a, t.Sphere("b", {0.95f, 0, 0}, 0.25f)};
       }, true},
      {"sphere off an unturned box", [](auto& t) { return std::pair{t.Box("a", {}), t.Sphere("b", {0.95f, 0, 0}, 0.25f)}; }, false},
      {"sphere beside a stretched box", [](auto& t) {
         GameObject* a = t.Box("a", {});
         a->SetLocalScale({2, 1, 1});
         return std::pair{a, t.Sphere("b", {1.2f, 0, 0}, 0.25f)};
       }, true},
      {"boxes overlapping", [](auto& t) { return std::pair{t.Box("a", {}), t.Box("b", {0.99f, 0, 0})}; }, true},
      {"boxes apart", [](auto& t) { return std::pair{t.Box("a", {}), t.Box("b", {1.01f, 0, 0})}; }, false},
      {"box and a turned box, overlapping", [](auto& t) {
         // The turned box reaches 0.707 and the other 0.5, so they meet up to a distance of 1.207:
         // 1.15 overlaps, and 1.25 in the next case does not.
         GameObject* b = t.Box("b", {1.15f, 0, 0});
         b->SetLocalEulerAngles({0, 0, 45});
         return std::pair{t.Box("a", {}), b};
       }, true},
      {"box and a turned box, apart", [](auto& t) {
         GameObject* b = t.Box("b", {1.25f, 0, 0});
         b->SetLocalEulerAngles({0, 0, 45});
         return std::pair{t.Box("a", {}), b};
       }, false},
      {"boxes turned about two axes, apart along a cross axis", [](auto& t) {
         GameObject* a = t.Box("a", {}, {4, 0.2f, 0.2f});
         GameObject* b = t.Box("b", {0, 0, 0.5f}, {0.2f, 4, 0.2f});
         return std::pair{a, b};
       }, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto [a, b] = k.make(*this);
    EXPECT_EQ(Volume(a).Overlaps(Volume(b)), k.overlap);
    // The answer must not depend on which of the two volumes is asked, whatever their shapes.
    EXPECT_EQ(Volume(b).Overlaps(Volume(a)), k.overlap);
    s->Destroy(a);
    s->Destroy(b);
  }
}

TEST_F(ContactsTest, EnterThenStayThenExitAsPairsBeginContinueAndEnd) {
  // A touches B while its x is between -1 and 1, and C while it is between 0.5 and 2.5. B ends at
  // 0.5 and C begins at 1, so those two never meet.
  GameObject* a = Sphere("A", {-5, 0, 0});
  GameObject* b = Box("B", {0, 0, 0});
  GameObject* c = Sphere("C", {1.5f, 0, 0});
  Listen({a, b, c});
  // A slides along x: into B, through B into C, out of both.
  struct Step {
    float x;
    Lines heard;
  };
  std::vector<Step> steps = {
      {-0.8f, {"A.Enter B", "B.Enter A"}},
      {-0.7f, {"A.Stay B", "B.Stay A"}},
      {0.8f, {"A.Stay B", "B.Stay A", "A.Enter C", "C.Enter A"}},
      {1.2f, {"A.Exit B", "B.Exit A", "A.Stay C", "C.Stay A"}},
      {5.0f, {"A.Exit C", "C.Exit A"}},
      {6.0f, {}},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.x);
    a->SetPosition({st.x, 0, 0});
    // Lines go pair by pair, A with B before A with C, whatever the moment. The last step shows
    // that an exit is told once.
    engine.Frame();
    EXPECT_EQ(TakeLog(), st.heard);
  }
}

TEST_F(ContactsTest, PairsAreToldInTheOrderTheirVolumesWereMade) {
  GameObject* a = Sphere("A", {});
  GameObject* b = Sphere("B", {0.5f, 0, 0});
  GameObject* c = Sphere("C", {-0.5f, 0, 0});
  Listen({c, b, a});  // the order of the listeners does not matter, the volumes' does
  EXPECT_EQ(TakeLog(), Lines{});
  // The enters went by inside Listen, so the pairs continue as stay. B and C are exactly 1 apart,
  // which still counts as overlapping.
  a->SetPosition({0, 0, 0.1f});
  engine.Frame();
  EXPECT_EQ(TakeLog(), (Lines{"A.Stay B", "B.Stay A", "A.Stay C", "C.Stay A", "B.Stay C", "C.Stay B"}));
}

TEST_F(ContactsTest, DeactivationEndsAContactAndOnlyTheActiveSideHearsIt) {
  GameObject* a = Sphere("A", {});
  GameObject* b = Sphere("B", {0.5f, 0, 0});
  Listen({a, b});
  engine.Frame();
  TakeLog();
  b->SetActive(false);
  // Drops the lines that switching the object off writes by itself, leaving only contact lines to
  // compare.
  TakeLog();
  engine.Frame();
  EXPECT_EQ(TakeLog(), Lines{"A.Exit B"});
  b->SetActive(true);
  TakeLog();
  engine.Frame();
  EXPECT_EQ(TakeLog(), (Lines{"A.Enter B", "B.Enter A"}));
  // A switched-off volume takes part in no pair; both sides hear the end.
  b->GetComponent<SphereCollider>()->SetEnabled(false);
  engine.Frame();
  EXPECT_EQ(TakeLog(), (Lines{"A.Exit B", "B.Exit A"}));
  // A switched-off listener hears nothing.
  b->GetComponent<SphereCollider>()->SetEnabled(true);
  b->GetComponent<Recorder>()->SetEnabled(false);
  TakeLog();
  engine.Frame();
  EXPECT_EQ(TakeLog(), Lines{"A.Enter B"});
}

TEST_F(ContactsTest, APairWithADestroyedVolumeEndsSilently) {
  GameObject* a = Sphere("A", {});
  GameObject* b = Sphere("B", {0.5f, 0, 0});
  Listen({a, b});
  engine.Frame();
  TakeLog();
  s->Destroy(b);
  TakeLog();
  // Two frames, so an exit told late would show as well. Unlike after a deactivation, A hears
  // nothing either: the pair goes with the volume.
  engine.RunFrames(2);
  EXPECT_EQ(TakeLog(), Lines{});
}

TEST_F(ContactsTest, VolumesOfOneObjectAreNoPair) {
  GameObject* a = Sphere("A", {});
  // Both volumes sit around the same centre and overlap, so only the shared object keeps them from
  // being a pair.
  a->AddComponent<BoxCollider>();
  Listen({a});
  engine.Frame();
  EXPECT_EQ(TakeLog(), Lines{});
}

TEST_F(ContactsTest, AListenerMayEndTheContactFromInsideIt) {
  GameObject* a = Sphere("A", {-3, 0, 0});
  GameObject* b = Sphere("B", {0.5f, 0, 0});
  a->AddComponent<Breaker>()->logUpdates = false;
  // A is left out because its Breaker already is a Recorder; a second one would double its lines.
  // At -3 it touches nothing while Listen runs its frame.
  Listen({b});
  a->SetPosition({0, 0, 0});
  engine.Frame();
  // B goes inside A's enter step and hears no enter of its own, nor any exit later.
  EXPECT_EQ(TakeLog(), (Lines{"A.Enter B", "B.OnDisable", "B.OnDestroy"}));
  engine.RunFrames(2);
  EXPECT_EQ(TakeLog(), Lines{});
}

}  // namespace
}  // namespace sftest
