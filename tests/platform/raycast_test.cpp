// Ray casts against boxes, spheres and flat meshes: nearest entry, layer masks, distance
// limits, switched-off colliders and texture coordinates on a sheet's quad.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/physics/camera.h"
#include "platform/physics/raycast.h"
#include "tests/platform/recorder.h"

namespace sftest {
namespace {

using sf::GameObject;
using sf::Ray;
using sf::RaycastHit;
using sf::Vec3;

struct RaycastTest : EngineTest, ::testing::Test {
  sf::Scene* s = nullptr;
  // The empty builder leaves the scene without objects, so a ray or contact in a test can meet
  // only the colliders that test makes.
  void SetUp() override { s = &BootWith([](sf::Scene&) {}); }
  template <class C>
  C* Make(const char* name, Vec3 at, int layer = 0, const char* tag = "") {
    GameObject* o = s->CreateObject(name);
    o->SetPosition(at);
    // Layer and tag are set on the live component, after it was added, so a test must finish its
    // Make calls before the frame or cast that reads them.
    C* c = o->AddComponent<C>();
    c->layer = layer;
    c->tag = tag;
    return c;
  }
  bool Cast(Ray r, RaycastHit* h, float max = std::numeric_limits<float>::infinity(), int mask = sf::kAllLayers) {
    return sf::Physics::Raycast(*s, r, h, max, mask);
  }
};

TEST_F(RaycastTest, NearestEntryOfEachShapeWithinMaskAndDistance) {
  // Default sizes give the entry points: the box reaches half a unit from its centre, 5 - 0.5 =
  // 4.5, and the ball's radius does the same, 8 - 0.5 = 7.5. The flat sheet has no depth and is
  // met at its own z.
  auto* box = Make<sf::BoxCollider>("box", {0, 0, 5}, 1, "Box");             // faces at z 4.5
  auto* ball = Make<sf::SphereCollider>("ball", {0, 0, 8}, 2, "Ball");      // entered at z 7.5
  auto* sheet = Make<sf::MeshCollider>("sheet", {0, 0, 10}, 3, "Plane");    // at z 10
  sheet->size = {4, 4};
  Ray forward{{0, 0, 0}, {0, 0, 1}};
  struct Case {
    const char* name;
    float max;
    // Bit n admits layer n: 1 << 3 leaves only the sheet, while ~(1 << 1) drops just the box, so
    // the ball behind it becomes the nearest.
    int mask;
    const void* collider;  // null: no hit
    float distance;
  } cases[] = {
      {"everything: the box is first", 100, sf::kAllLayers, box, 4.5f},
      {"without the box's layer", 100, ~(1 << 1), ball, 7.5f},
      {"the sheet alone", 100, 1 << 3, sheet, 10},
      {"limit short of the box", 4.4f, sf::kAllLayers, nullptr, 0},
      {"limit exactly at the box", 4.5f, sf::kAllLayers, box, 4.5f},
      {"no layers", 100, 0, nullptr, 0},
      {"negative limit", -1, sf::kAllLayers, nullptr, 0},
      {"NaN limit", std::numeric_limits<float>::quiet_NaN(), sf::kAllLayers, nullptr, 0},
  };
  for (const Case& c : cases) {
    RaycastHit h;
    bool hit = Cast(forward, &h, c.max, c.mask);
    EXPECT_EQ(hit, c.collider != nullptr) << c.name;
    // A miss leaves no collider to inspect. An unexpected hit or miss has already failed the check
    // above, and the remaining cases still run.
    if (!hit || !c.collider) continue;
    EXPECT_EQ(static_cast<const void*>(h.collider), c.collider) << c.name;
    EXPECT_NEAR(h.distance, c.distance, 1e-4) << c.name;
    // The ray starts at the origin with a unit direction along +z, so the hit's z equals its
    // distance.
    EXPECT_NEAR(h.point.z, c.distance, 1e-4) << c.name;
  }
  // The tag comes with the hit; a ray pointing away meets nothing.
  RaycastHit h;
  // The box and the ball stand in front of the sheet, so the mask must skip both for the sheet's
  // tag to come back.
  ASSERT_TRUE(Cast(forward, &h, 100, 1 << 3));
  EXPECT_EQ(h.tag(), "Plane");
  EXPECT_FALSE(Cast({{0, 0, 0}, {0, 0, -1}}, &h));
}

// The origin lies inside both solids, and neither reports the face where the ray leaves. A sheet
// has no inside, so either side of it counts as an entry.
TEST_F(RaycastTest, StartingInsideAVolumeDoesNotMeetItButAFlatMeshIsMetFromBehind) {
  Make<sf::BoxCollider>("box", {0, 0, 0});
  Make<sf::SphereCollider>("ball", {0, 0, 0})->radius = 2;
  RaycastHit h;
  EXPECT_FALSE(Cast({{0, 0, 0}, {0, 0, 1}}, &h));
  auto* sheet = Make<sf::MeshCollider>("sheet", {0, 0, 5});
  // From z 10 going down, the sheet at 5 is met after 5 units, before the ball's surface at z 2,
  // so the nearest hit is still the sheet.
  EXPECT_TRUE(Cast({{0, 0, 10}, {0, 0, -1}}, &h));
  EXPECT_EQ(h.collider, sheet);
  EXPECT_NEAR(h.normal.z, 1, 1e-5);  // toward the ray's origin
}

TEST_F(RaycastTest, SwitchingAMeshColliderOffHidesItFromRaysAndContacts) {
  auto* sheet = Make<sf::MeshCollider>("sheet", {0, 0, 5});
  // Layer 5 keeps the ball out of the later cast with mask 1, which admits only layer 0, Make's
  // default and so the sheet's.
  auto* ball = Make<sf::SphereCollider>("ball", {0, 0, 5}, 5);
  auto* listener = ball->gameObject().AddComponent<Recorder>();
  listener->logUpdates = false;
  engine.Frame();
  EXPECT_NE(TakeLog(), std::vector<std::string>{});  // the ball touches the sheet
  sheet->Switch(false);
  RaycastHit h;
  EXPECT_FALSE(Cast({{0, 0, 0}, {0, 0, 1}}, &h, 100, 1));  // the sheet's layer only
  // With its object active, the ball would answer an all-layers cast at z 4.5. Once it is gone, a
  // hit could come only from the switched-off sheet.
  ball->gameObject().SetActive(false);
  EXPECT_FALSE(Cast({{0, 0, 0}, {0, 0, 1}}, &h));
}

TEST_F(RaycastTest, ContactMasksLetOnlyChosenLayersTouch) {
  auto* cell = Make<sf::BoxCollider>("cell", {0, 0, 0}, 9);
  // The cell accepts layer 10 alone: the sheet on layer 8 overlaps it from the start without an
  // Enter, and the detector on layer 10 touches it only after being moved there.
  cell->contactMask = 1 << 10;
  Make<sf::MeshCollider>("sheet", {0, 0, 0}, 8);
  auto* detector = Make<sf::SphereCollider>("detector", {5, 0, 0}, 10);
  cell->gameObject().AddComponent<Recorder>()->logUpdates = false;
  engine.Frame();
  auto lines = TakeLog();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "cell.Enter sheet"), 0) << ::testing::PrintToString(lines);
  detector->gameObject().SetPosition({0, 0, 0});
  // Contacts are found during a frame, so the move needs one to take effect. TakeLog emptied the
  // log before it, so the count covers this frame alone.
  engine.Frame();
  lines = TakeLog();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "cell.Enter detector"), 1) << ::testing::PrintToString(lines);
}

TEST_F(RaycastTest, TextureCoordinatesRunFromTheQuadsLowerLeftCorner) {
  auto* sheet = Make<sf::MeshCollider>("sheet", {0, 0, 0});
  sheet->size = {4, 2};
  struct Case {
    float x, y, u, v;
  } cases[] = {{0, 0, 0.5f, 0.5f}, {-2, -1, 0, 0}, {2, 1, 1, 1}, {1, -0.5f, 0.75f, 0.25f}};
  for (const Case& c : cases) {
    RaycastHit h;
    ASSERT_TRUE(Cast({{c.x, c.y, -3}, {0, 0, 1}}, &h)) << c.x << "," << c.y;
    EXPECT_NEAR(h.textureCoord.x, c.u, 1e-5);
    EXPECT_NEAR(h.textureCoord.y, c.v, 1e-5);
  }
  RaycastHit h;
  EXPECT_FALSE(Cast({{2.01f, 0, -3}, {0, 0, 1}}, &h));  // just off the quad
  // Turned and scaled with its object.
  sheet->gameObject().SetLocalScale({2, 1, 1});
  // Doubling the width to 8 makes x = 2 an inner point, 2/8 + 0.5 = 0.75, where it was the edge
  // before. No frame runs in between, so the cast reads the object's current scale.
  ASSERT_TRUE(Cast({{2, 0, -3}, {0, 0, 1}}, &h));
  EXPECT_NEAR(h.textureCoord.x, 0.75f, 1e-5);
}

TEST_F(RaycastTest, CameraRayThroughTheScreenMeetsThePointItShows) {
  GameObject* cam = s->CreateObject("camera");
  cam->SetPosition({0, 0, -10});
  cam->AddComponent<sf::Camera>();
  Make<sf::MeshCollider>("sheet", {0, 0, 0})->size = {10, 10};
  sf::Camera* main = sf::Camera::Main(*s);
  ASSERT_NE(main, nullptr);
  Vec3 world{1.5f, -2, 0};
  // Only the screen x and y go back into the ray, and the depth is dropped. The sheet restores it,
  // because the chosen point lies in the sheet's plane z = 0 and within its half-size of 5.
  Vec3 screen = main->WorldToScreenPoint(world);
  RaycastHit h;
  ASSERT_TRUE(Cast(main->ScreenPointToRay({screen.x, screen.y}), &h));
  EXPECT_NEAR(h.point.x, world.x, 1e-3);
  EXPECT_NEAR(h.point.y, world.y, 1e-3);
}

}  // namespace
}  // namespace sftest
