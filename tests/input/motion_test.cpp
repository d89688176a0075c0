// The drag's availability test, the one-way drag's direction locks, the motion kit's clamps
// and easing at their limits, and the tuning scene's number format.
#include <gtest/gtest.h>

#include <cmath>

#include "input/border.h"
#include "input/drag_object.h"
#include "input/drag_one_way.h"
#include "input/spray_animation.h"
#include "input/spray_feedback.h"
#include "input/turn.h"
#include "tests/platform/recorder.h"

namespace sftest {
namespace {

using sf::LockDirection;
using sf::LockDirectionEnum;
using sf::Vec3;

// Feeds small input helpers with numbers on and just beside their limits, because a strict or an
// inclusive comparison is what decides each case. Locks, clamps, tenths and pose time are plain
// calls; borders, turns and drags act on objects in a booted, empty scene. Settings come before
// use: a lock gets its fields and then Start, a Turn gets a heading and a frame value and then
// Execute, and a drag is reset between rows with OnEndTouch.
TEST(LockDirection, FlicksMustPassTheThresholdStrictlyInTheAllowedDirection) {
  struct Case {
    LockDirectionEnum dir;
    float swap;
    Vec3 move;
    bool allowed;
  } cases[] = {
      {LockDirectionEnum::right, 0, {50, 0, 0}, false},  // 0 works as 50; exactly 50 is not taken
      {LockDirectionEnum::right, 0, {51, 0, 0}, true},
      {LockDirectionEnum::right, 0, {-500, 0, 0}, false},
      {LockDirectionEnum::left, 0, {-51, 0, 0}, true},
      {LockDirectionEnum::left, 0, {51, 0, 0}, false},
      {LockDirectionEnum::up, 10, {0, 11, 0}, true},
      {LockDirectionEnum::up, 10, {0, 10, 0}, false},
      {LockDirectionEnum::down, 10, {0, -11, 0}, true},
      {LockDirectionEnum::down, 10, {0, 0, -99}, false},  // z is ignored
      {static_cast<LockDirectionEnum>(7), 10, {99, 99, 0}, false},  // no direction at all
  };
  for (const Case& c : cases) {
    LockDirection lock;
    lock.directionEnum = c.dir;
    lock.swapValue = c.swap;
    lock.Start();
    EXPECT_EQ(lock.Allowed(c.move), c.allowed) << static_cast<int>(c.dir) << " " << c.move.x << "," << c.move.y;
  }
}

TEST(MaxAndMin, ClampTestsTheLowerBoundFirst) {
  sf::MaxAndMin b;
  // One number sets both bounds, here -2 and 2.
  b.AutoCompletion(2);
  EXPECT_EQ(b.Clamp(3), 2);
  EXPECT_EQ(b.Clamp(-5), -2);
  EXPECT_EQ(b.Clamp(1), 1);
  b.AutoCompletion(-1);  // min 1 above max -1
  // 0 is below the minimum of 1, so 1 is returned without a look at the maximum. 5 passes the
  // lower test and is cut to -1. Testing the upper bound first would give -1 for 0.
  EXPECT_EQ(b.Clamp(0), 1);
  EXPECT_EQ(b.Clamp(5), -1);
  b.Reset();
  EXPECT_EQ(b.Clamp(5), 0);
}

TEST(FormatTenths, OneDecimalToTheNearestTenth) {
  struct Case {
    float v;
    // 0.25 is exact in binary, so it shows that a half rounds up. -0.04 rounds to zero and must
    // lose its minus sign, and 1.96 carries into the whole number.
    const char* text;
  } cases[] = {{0, "0.0"}, {12.34f, "12.3"}, {0.36f, "0.4"}, {0.25f, "0.3"}, {-0.04f, "0.0"}, {1.96f, "2.0"}};
  for (const Case& c : cases) EXPECT_EQ(sf::FormatTenths(c.v), c.text) << c.v;
}

// The results follow 0.5 + x / 5: x = 1 gives 0.7 and x = -2.5 gives 0. Nothing caps the time at
// 1, as x = 5 gives 1.5.
TEST(SprayAnimation, PoseTimeFollowsTheWorldX) {
  EXPECT_FLOAT_EQ(sf::SprayAnimation::PoseTime(0), 0.5f);
  EXPECT_FLOAT_EQ(sf::SprayAnimation::PoseTime(1), 0.7f);
  EXPECT_FLOAT_EQ(sf::SprayAnimation::PoseTime(-2.5f), 0);
  EXPECT_FLOAT_EQ(sf::SprayAnimation::PoseTime(5), 1.5f);
}

struct MotionScene : EngineTest, ::testing::Test {
  sf::Scene* s = nullptr;
  void SetUp() override { s = &BootWith([](sf::Scene&) {}); }
};

TEST_F(MotionScene, BorderClampsOneAxisOnly) {
  sf::GameObject* o = s->CreateObject("o");
  sf::Border border(o);
  border.SetBorderAxis(sf::BorderAxis::y).SetMaxAndMin(2);
  struct Case {
    // In the first row x = 5 and z = 7 also exceed the limit of 2, yet y alone is cut, from 3 to
    // 2.
    Vec3 at, want;
  } cases[] = {{{5, 3, 7}, {5, 2, 7}}, {{-9, -5, 1}, {-9, -2, 1}}, {{0, 1, 0}, {0, 1, 0}}};
  for (const Case& c : cases) {
    o->SetLocalPosition(c.at);
    border.RunLocalBorder();
    EXPECT_EQ(o->localPosition(), c.want);
  }
}

TEST_F(MotionScene, TurnEasesTowardTheChosenHeadingAndRotateStaysLevel) {
  sf::GameObject* o = s->CreateObject("o");
  sf::Turn turn;
  turn.turnObject = o;
  turn.maxAngle = 90;
  turn.minAngle = -90;
  turn.turnSpeed = 1;
  EXPECT_EQ(turn.SetTurnValue(0).value(), 0);
  // The sign of the value picks the heading and its size is ignored: -3 gives minAngle, 5 gives
  // maxAngle, and 0 gives straight ahead.
  EXPECT_EQ(turn.SetTurnValue(-3).value(), -90);
  turn.SetTurnValue(5).SetFrame(0).Execute();
  EXPECT_NEAR(sf::Quat::Angle(o->rotation(), {}), 0, 1e-4);  // t = 0: unchanged
  // Each Execute eases from the present rotation, so half of the way from 0 to 90 is 45, and the
  // next call starts from there.
  turn.SetFrame(0.5f).Execute();
  EXPECT_NEAR(o->eulerAngles().y, 45, 0.5);  // half-way
  turn.SetFrame(2).Execute();
  EXPECT_NEAR(o->eulerAngles().y, 90, 1e-3);  // t of 1 or more lands on the goal
  o->SetPosition({1, 2, 3});
  // The second component becomes the step along z and the third is ignored. The forward vector is
  // therefore parallel to (1, 0, 2), which makes f.x * 2 - f.z zero.
  sf::Rotate::RotateCharacter(*o, {1, 2, 5});
  Vec3 f = o->forward();
  EXPECT_NEAR(f.y, 0, 1e-5);  // never tilts
  EXPECT_NEAR(f.x * 2 - f.z, 0, 1e-5);  // toward (p.x + 1, p.y, p.z + 2)
}

TEST_F(MotionScene, DragAvailabilityAndPressTime) {
  auto* drag = s->CreateObject("drag")->AddComponent<sf::DragObject>();
  struct Case {
    bool began;
    float press;
    // A touch that began is enough, and so is a press time above 1. The longer press also uses up
    // the began mark, as the last row shows.
    bool available, beganAfter;
  } cases[] = {
      {false, 0, false, false}, {true, 0, true, true},    {true, 1, true, true},  // equal: the began touch
      {false, 1, false, false}, {false, 1.01f, true, false}, {true, 1.01f, true, false},
  };
  for (const Case& c : cases) {
    // Clears the began mark left by the previous row, so that rows do not depend on their order.
    drag->OnEndTouch(0);
    if (c.began) drag->OnBeganTouch();
    drag->myPressTime = c.press;
    // Has to come before the isBeganTouch check, because this query is what clears the mark after
    // a long press.
    EXPECT_EQ(drag->isDragAvaible(), c.available) << c.began << " " << c.press;
    EXPECT_EQ(drag->isBeganTouch(), c.beganAfter) << c.began << " " << c.press;
  }
  // No hit yet: the new position is the offset from a zero point.
  drag->SetOffset({0, 0, -2});
  EXPECT_EQ(drag->newPosition(), (Vec3{0, 0, -2}));
}

}  // namespace
}  // namespace sftest

namespace sftest {
namespace {

// The tuning sliders put their values on the spray's brush as they move. Without saved values
// they start from the brush's own, so a first visit leaves the spray as it was; a saved value
// wins.
struct TuningScene : EngineTest, ::testing::Test {};

TEST_F(TuningScene, SlidersTuneTheSprayBrushAndAFirstVisitStartsFromIt) {
  auto brush = std::make_shared<sf::PaintSoftValue>();
  brush->radius = 0.5f;
  brush->hardness = 0.35f;
  store.SetFloat("Hard", 0.9f);
  sf::SprayFeedBack* tuning = nullptr;
  sf::Slider* radius = nullptr;
  BootWith([&](sf::Scene& s) {
    tuning = s.CreateObject("Feedback")->AddComponent<sf::SprayFeedBack>();
    tuning->feedBackScene = true;
    tuning->brush = brush;
    radius = s.CreateObject("Radius")->AddComponent<sf::Slider>();
    radius->maxValue = 2;
    tuning->radius.slider = radius;
    tuning->hard.slider = s.CreateObject("Hard")->AddComponent<sf::Slider>();
  });
  engine.Frame();
  EXPECT_FLOAT_EQ(radius->GetValue(), 0.5f);
  EXPECT_FLOAT_EQ(store.GetFloat("Radius"), 0.5f);
  EXPECT_FLOAT_EQ(brush->radius, 0.5f);
  EXPECT_FLOAT_EQ(brush->hardness, 0.9f);

  radius->SetValue(1.2f);
  tuning->UpdateRadiusValues();  // what the slider's change list calls
  EXPECT_FLOAT_EQ(brush->radius, 1.2f);
  EXPECT_FLOAT_EQ(store.GetFloat("Radius"), 1.2f);
}

}  // namespace
}  // namespace sftest
