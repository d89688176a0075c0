// Transforms: the one Euler convention (degrees, q = Ry * Rx * Rz), Euler / quaternion round
// trips, local and world poses under rotated and scaled parents, and LookAt.
#include <gtest/gtest.h>

#include "tests/platform/recorder.h"

namespace sftest {
namespace {

using sf::GameObject;
using sf::Quat;
using sf::Scene;
using sf::Vec3;

::testing::AssertionResult Near(Vec3 a, Vec3 b, float tol = 1e-4f) {
  if (sf::Distance(a, b) <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not ("
                                       << b.x << ", " << b.y << ", " << b.z << ")";
}
::testing::AssertionResult SameRotation(Quat a, Quat b, float degrees = 1e-3f) {
  float angle = Quat::Angle(a, b);
  if (angle <= degrees) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "rotations differ by " << angle << " degrees";
}
float AngleDiff(float a, float b) {
  float d = std::fmod(std::fabs(a - b), 360.0f);
  return std::min(d, 360.0f - d);
}

const Vec3 kRight{1, 0, 0}, kUp{0, 1, 0}, kForward{0, 0, 1};

TEST(Euler, AnglesTurnZFirstThenXThenYAboutTheParentAxes) {
  struct Case {
    Vec3 euler, v, expected;
  };
  std::vector<Case> cases = {
      {{0, 90, 0}, kForward, kRight},        // yaw turns forward to the right
      {{90, 0, 0}, kForward, {0, -1, 0}},    // pitch turns forward down
      {{0, 0, 90}, kRight, kUp},             // roll turns right up
      {{90, 90, 0}, kUp, kRight},            // x before y: up -> forward -> right
      {{90, 0, 90}, kRight, kForward},       // z before x: right -> up -> forward
      {{0, 90, 90}, kRight, kUp},            // z before y: right -> up, which y leaves alone
      {{0, 180, 0}, kForward, {0, 0, -1}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "euler " << k.euler.x << " " << k.euler.y << " " << k.euler.z);
    EXPECT_TRUE(Near(Quat::Euler(k.euler) * k.v, k.expected));
  }
}

TEST(Euler, AnglesComeBackFromTheirQuaternionWithinZeroTo360) {
  std::vector<Vec3> cases = {{0, 0, 0},      {10, 20, 30},   {-10, -20, -30}, {45, 180, 270},
                             {89, 0, 0},     {-89, 359, 1},  {30, 400, -720}, {0, 0, 180},
                             {60, -135, 15}, {-45.5f, 12.25f, 300}};
  for (Vec3 e : cases) {
    SCOPED_TRACE(::testing::Message() << "euler " << e.x << " " << e.y << " " << e.z);
    Vec3 back = Quat::Euler(e).EulerAngles();
    for (float a : {back.x, back.y, back.z}) {
      EXPECT_GE(a, 0.0f);
      EXPECT_LT(a, 360.0f);
    }
    EXPECT_LT(AngleDiff(back.x, e.x), 1e-3f);
    EXPECT_LT(AngleDiff(back.y, e.y), 1e-3f);
    EXPECT_LT(AngleDiff(back.z, e.z), 1e-3f);
  }
}

TEST(Euler, EveryRotationSurvivesTheRoundTripAlsoAtThePoles) {
  // At x = +-90 only y + z (or y - z) is defined: the angles come back with z = 0 and the
  // same rotation.
  for (Vec3 e : {Vec3{90, 30, 10}, Vec3{-90, 30, 10}, Vec3{90, 0, 45}, Vec3{270, 200, 100}}) {
    SCOPED_TRACE(::testing::Message() << "euler " << e.x << " " << e.y << " " << e.z);
    Quat q = Quat::Euler(e);
    Vec3 back = q.EulerAngles();
    EXPECT_LT(AngleDiff(back.z, 0), 1e-3f);
    EXPECT_TRUE(SameRotation(Quat::Euler(back), q, 1e-3f));
  }
  EXPECT_TRUE(Near(Quat::Euler({90, 30, 10}).EulerAngles(), {90, 20, 0}, 1e-3f));   // y - z
  EXPECT_TRUE(Near(Quat::Euler({-90, 30, 10}).EulerAngles(), {270, 40, 0}, 1e-3f));  // y + z
  // Next to the poles, where every angle still matters.
  for (float x = 89.0f; x <= 91.0f; x += 0.05f)
    for (float z : {10.0f, 120.0f, -170.0f}) {
      Quat q = Quat::Euler({x, 30, z});
      ASSERT_TRUE(SameRotation(Quat::Euler(q.EulerAngles()), q, 1e-3f)) << "x " << x << " z " << z;
    }
  // Arbitrary unit quaternions, from a fixed sequence.
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24) * 2.0f - 1.0f;
  };
  for (int i = 0; i < 500; ++i) {
    Quat q = Quat{next(), next(), next(), next()}.Normalized();
    ASSERT_TRUE(SameRotation(Quat::Euler(q.EulerAngles()), q, 1e-3f)) << "quaternion " << i;
  }
}

struct TransformTest : EngineTest, ::testing::Test {
  Scene* s = nullptr;
  GameObject *parent = nullptr, *child = nullptr;
  void SetUp() override {
    s = &BootWith([](Scene&) {});
    parent = s->CreateObject("Parent");
    parent->SetLocalPosition({1, 2, 3});
    parent->SetLocalEulerAngles({0, 90, 0});
    parent->SetLocalScale({2, 2, 2});
    child = s->CreateObject("Child", parent);
    child->SetLocalPosition({1, 0, 0});
    child->SetLocalEulerAngles({0, 0, 90});
  }
};

TEST_F(TransformTest, WorldPoseComposesTheParentsPoseWithTheLocalOne) {
  // Local x (scaled by 2) turned by the parent's 90 degree yaw points along world -z.
  EXPECT_TRUE(Near(child->position(), {1, 2, 1}));
  EXPECT_TRUE(SameRotation(child->rotation(), Quat::Euler({0, 90, 0}) * Quat::Euler({0, 0, 90})));
  EXPECT_TRUE(Near(child->lossyScale(), {2, 2, 2}));
  EXPECT_TRUE(Near(child->right(), kUp));
  // Setting world values writes the matching local ones.
  child->SetPosition({1, 2, 5});
  EXPECT_TRUE(Near(child->localPosition(), {-1, 0, 0}));
  child->SetRotation(Quat::Identity());
  EXPECT_TRUE(SameRotation(child->localRotation(), Quat::Euler({0, -90, 0})));
  child->SetEulerAngles({0, 90, 0});
  EXPECT_TRUE(SameRotation(child->localRotation(), Quat::Identity()));
  EXPECT_LT(AngleDiff(child->eulerAngles().y, 90), 1e-3f);
  Vec3 p{0.5f, -2, 7};
  EXPECT_TRUE(Near(child->InverseTransformPoint(child->TransformPoint(p)), p));
}

TEST_F(TransformTest, ReparentingKeepsTheWorldPoseUnlessToldOtherwise) {
  GameObject* other = s->CreateObject("Other");
  other->SetLocalPosition({-4, 0, 0});
  other->SetLocalEulerAngles({30, 0, 0});
  other->SetLocalScale({0.5f, 0.5f, 0.5f});
  Vec3 wp = child->position();
  Quat wr = child->rotation();
  Vec3 ws = child->lossyScale();
  child->SetParent(other);
  EXPECT_TRUE(Near(child->position(), wp));
  EXPECT_TRUE(SameRotation(child->rotation(), wr));
  EXPECT_TRUE(Near(child->lossyScale(), ws));
  EXPECT_EQ(child->parent(), other);
  EXPECT_EQ(other->children(), std::vector<GameObject*>{child});
  EXPECT_TRUE(parent->children().empty());
  Vec3 lp = child->localPosition();
  child->SetParent(parent, false);
  EXPECT_TRUE(Near(child->localPosition(), lp));
  child->SetParent(nullptr);
  EXPECT_EQ(s->Find("Child"), child);
}

TEST_F(TransformTest, ReparentingRefusesWhatWouldBreakTheTree) {
  GameObject* grandchild = s->CreateObject("Grandchild", child);
  EXPECT_THROW(parent->SetParent(grandchild), std::logic_error);
  GameObject* tmpl = s->CreateTemplate("Template");
  EXPECT_THROW(child->SetParent(tmpl), std::logic_error);
  GameObject* gone = s->CreateObject("Gone");
  s->Destroy(gone);
  EXPECT_THROW(child->SetParent(gone), std::logic_error);
  EXPECT_EQ(child->parent(), parent);
  EXPECT_EQ(s->Find("Parent/Child/Grandchild"), grandchild);
}

TEST_F(TransformTest, LookAtPointsForwardAtTheTargetWithUpAsNearTheGivenUpAsPossible) {
  struct Case {
    Vec3 from, target;
  };
  std::vector<Case> cases = {
      {{0, 0, 0}, {0, 0, 5}},  {{0, 0, 0}, {3, 0, 0}},   {{1, 1, 1}, {-2, 4, 0}},
      {{0, 0, 0}, {0, 0, -1}}, {{0, 0, 0}, {0, 10, 0}},  {{0, 0, 0}, {0, -3, 0}},
      {{5, 0, 0}, {5, 0.001f, 9}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "to " << k.target.x << " " << k.target.y << " " << k.target.z);
    for (GameObject* o : {parent, child}) {  // also under a turned, scaled parent
      o->SetPosition(k.from);
      o->LookAt(k.target);
      Vec3 dir = (k.target - o->position()).Normalized();
      EXPECT_TRUE(Near(o->forward(), dir, 1e-3f));
      EXPECT_NEAR(sf::Dot(o->forward(), o->up()), 0.0f, 1e-4f);
      if (std::fabs(dir.y) < 0.99f) {
        EXPECT_NEAR(o->right().y, 0.0f, 1e-4f);  // no roll
        EXPECT_GT(o->up().y, 0.0f);
      }
    }
  }
  // Looking at its own position changes nothing.
  Quat before = parent->rotation();
  parent->LookAt(parent->position());
  EXPECT_TRUE(SameRotation(parent->rotation(), before));
  // Another up: the object rolls to keep its up along it.
  parent->SetPosition({0, 0, 0});
  parent->LookAt({0, 0, 5}, {1, 0, 0});
  EXPECT_TRUE(Near(parent->up(), kRight));
}

}  // namespace
}  // namespace sftest
