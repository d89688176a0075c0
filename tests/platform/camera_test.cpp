// The camera's rays through screen points and its projection back to the screen.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/physics/camera.h"
#include "tests/platform/recorder.h"

namespace sftest {
namespace {

struct CameraTest : EngineTest, ::testing::Test {
  sf::Camera* cam = nullptr;
  void SetUp() override {
    BootWith([this](sf::Scene& s) {
      cam = s.CreateObject("Main Camera")->AddComponent<sf::Camera>();
      // Ten units back and unturned, the camera looks along +z, so other tests can check plain y
      // and z values.
      cam->gameObject().SetLocalPosition({0, 0, -10});
    });
  }
};

TEST_F(CameraTest, CentreRayLooksForwardFromTheNearPlane) {
  sf::Ray r = cam->ScreenPointToRay({270, 480});
  EXPECT_NEAR(r.direction.z, 1, 1e-6);
  EXPECT_NEAR(r.origin.z, -10 + cam->nearClipPlane, 1e-5);
  EXPECT_EQ(sf::Camera::Main(*engine.activeScene()), cam);
}

TEST_F(CameraTest, ScreenPointsRoundTripInBothProjections) {
  for (bool ortho : {false, true}) {
    cam->orthographic = ortho;
    // Tilted about two axes, so a mix-up of axes or signs would not cancel out.
    cam->gameObject().SetLocalEulerAngles({20, 30, 0});
    for (sf::Vec2 p : {sf::Vec2{0, 0}, sf::Vec2{540, 960}, sf::Vec2{100, 700}}) {
      sf::Ray r = cam->ScreenPointToRay(p);
      // The distance of 7 is arbitrary: any point on the ray must project back to the pixel it
      // came from.
      sf::Vec3 s = cam->WorldToScreenPoint(r.GetPoint(7));
      EXPECT_NEAR(s.x, p.x, 1e-2) << ortho;
      EXPECT_NEAR(s.y, p.y, 1e-2) << ortho;
    }
  }
}

TEST_F(CameraTest, TopOfTheScreenIsTheFieldOfViewsEdge) {
  sf::Ray r = cam->ScreenPointToRay({270, 960});
  // The ray through the top edge rises by half the vertical field of view, an angle atan2 gets
  // from its y and z parts.
  float degrees = std::atan2(r.direction.y, r.direction.z) * 180.0f / 3.14159265f;
  EXPECT_NEAR(degrees, cam->fieldOfView / 2, 1e-3);
  engine.SetScreenSize(1080, 1920);  // same aspect: same ray at the same relative point
  // 960 of 960 and 1920 of 1920 are both the top edge, so the directions must agree.
  sf::Ray big = cam->ScreenPointToRay({540, 1920});
  EXPECT_NEAR(big.direction.y, r.direction.y, 1e-6);
}

}  // namespace
}  // namespace sftest
