// The shipped tools as the player meets them (content/scenes/): the can held beside the
// finger sprays from its nozzle onto a spot the finger and the can leave in view, anywhere on
// the sheet, its edges included; the hand lays its colour under it as it is carried, not at
// the end of the carry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "painting/paper.h"
#include "platform/content/content.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/paint/painting.h"
#include "platform/physics/camera.h"
#include "platform/render/mesh.h"
#include "platform/store/store.h"
#include "platform/ui/animation.h"
#include "platform/ui/display.h"
#include "platform/ui/widgets.h"
#include "tests/temp_dir.h"

namespace sf {
namespace {

struct ShippedLevel : ::testing::Test {
  MemoryStore store;
  Engine engine{store};
  Touch touch;
  bool down = false;

  Scene& Open(const std::string& level) {
    std::vector<ContentFault> faults;
    auto content = Content::Open(SF_SOURCE_DIR "/content", faults);
    EXPECT_TRUE(content);
    content->Install(engine);
    engine.SetScreenSize(1080, 1920);
    engine.SetInputSource([this](Input& input) {
      if (!down) {
        input.SetTouches({});
        return;
      }
      input.SetTouches({touch});
      input.SetMousePosition(touch.position);
      if (touch.phase == TouchPhase::Began) touch.phase = TouchPhase::Stationary;
    });
    engine.Boot(engine.SceneIndex(level));
    engine.RunFrames(2);
    Scene& s = *engine.activeScene();
    s.Find("Canvas/Intro/Start")->GetComponent<Button>()->Press();
    engine.RunFrames(1);
    return s;
  }
  // Where the finger's ray meets the sheet's plane.
  Vec3 OnPlane(const Scene& s, Vec2 px) {
    Ray r = Camera::Main(s)->ScreenPointToRay(px);
    return r.GetPoint(-r.origin.z / r.direction.z);
  }
};

std::string ReadContentFile(const std::string& path) {
  return ReadFileBytes(std::string(SF_SOURCE_DIR "/content/") + path);
}

TEST_F(ShippedLevel, TheCanSpraysFromItsNozzleOntoASpotTheFingerAndTheCanLeaveInView) {
  Scene& s = Open("Level1");
  GameObject* can = s.Find("Tools/Spray");
  GameObject* nozzle = s.Find("Tools/Spray/Nozzle");
  GameObject* detector = s.Find("Tools/Spray/Detector");
  ASSERT_TRUE(can && nozzle && detector);
  const Camera& camera = *Camera::Main(s);
  // Every point of the can's meshes, in its own frame, to find what it covers on the screen.
  std::vector<std::pair<GameObject*, std::shared_ptr<Mesh>>> parts;
  std::function<void(GameObject*)> gather = [&](GameObject* o) {
    if (MeshDisplay* m = o->GetComponent<MeshDisplay>()) {
      std::string error;
      auto mesh = LoadMesh(m->mesh, [](const std::string& p) -> std::optional<std::string> { return ReadContentFile(p); }, &error);
      ASSERT_TRUE(mesh) << error;
      parts.push_back({o, mesh});
    }
    for (GameObject* c : o->children()) gather(c);
  };
  gather(can);
  ASSERT_GE(parts.size(), 4u);  // body, band, metal, cap

  // The finger on the sheet's middle, near its corners, and below and left of the sheet so
  // the spot still reaches the sheet's bottom and left edges.
  const struct {
    float x, y;  // the spot wanted, world units on the sheet
  } spots[] = {{0, 0}, {-1.9f, 1.9f}, {1.9f, 1.9f}, {-1.9f, -1.9f}, {1.9f, -1.9f}};
  for (const auto& want : spots) {
    SCOPED_TRACE(testing::Message() << "spot " << want.x << ", " << want.y);
    // The finger where the player puts it for that spot: a finger's width below it.
    const Vec3 at = camera.WorldToScreenPoint({want.x + 0.05f, want.y - 0.9f, 0});
    const Vec2 px{at.x, at.y};
    touch = {TouchPhase::Began, px, {0, 0}};
    down = true;
    engine.RunFrames(3);
    const Vec3 finger = OnPlane(s, px);
    const Vec3 spot = detector->position();
    down = false;
    engine.RunFrames(1);

    // The jet leaves the nozzle (the can's origin) and lands on the sheet.
    EXPECT_NEAR((nozzle->position() - can->position()).Length(), 0, 1e-4);
    EXPECT_NEAR(spot.z, 0, 1e-3);
    EXPECT_NEAR(spot.x, want.x, 0.02);
    EXPECT_NEAR(spot.y, want.y, 0.02);
    // Above the finger's point by more than a fingertip reaches.
    EXPECT_GT(spot.y - finger.y, 0.75f);
    EXPECT_LT(std::fabs(spot.x - finger.x), 0.2f);
    // The can, seen from the camera, stays clear of the spot by more than the brush's radius
    // would need to show the spot's middle.
    float left = 1e9f, top = -1e9f;
    for (const auto& [o, mesh] : parts)
      for (const Vec3& v : mesh->positions) {
        const Vec3 p = camera.WorldToScreenPoint(o->TransformPoint(v));
        left = std::min(left, p.x);
        top = std::max(top, p.y);
      }
    const Vec3 spotPx = camera.WorldToScreenPoint(spot);
    EXPECT_GT(left - spotPx.x, 60) << "the can's left edge is at " << left << " px, the spot at " << spotPx.x;
    EXPECT_LT(top - spotPx.y, 90);  // its top not much higher than the spot
  }
}

// The share of a rectangle of the sheet (world units) that shows `colour`.
float Shows(const Paintable& sheet, Rgba8 color, float x0, float y0, float x1, float y1) {
  const Texture& t = sheet.GetTexture();
  int in = 0, n = 0;
  for (int y = 0; y < t.height(); ++y)
    for (int x = 0; x < t.width(); ++x) {
      const float wx = -2 + 4 * (static_cast<float>(x) + 0.5f) / static_cast<float>(t.width());
      const float wy = 2 - 4 * (static_cast<float>(y) + 0.5f) / static_cast<float>(t.height());
      if (wx < x0 || wx > x1 || wy < y0 || wy > y1) continue;
      ++n;
      in += t.At(x, y) == color ? 1 : 0;
    }
  return n ? static_cast<float>(in) / static_cast<float>(n) : 0;
}

TEST_F(ShippedLevel, TheHandLaysItsColorUnderItAsItIsCarried) {
  // The house's grass (the bottom strip, y below -1.44) is its last step, by hand.
  Scene& s = Open("Level3");
  // The steps before the hand's are not the point here: skipped as an authored list would.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(Paper::Instance());
    Paper::Instance()->NextStep();
    engine.RunFrames(70);  // the next step opens a second later
  }
  GameObject* hand = s.Find("Tools/Hand");
  ASSERT_TRUE(hand && hand->activeInHierarchy());
  const Paintable& sheet = *s.Find("Sheet")->GetComponent<Paintable>();
  const Rgba8 green{0x38, 0x8E, 0x3C, 255};
  EXPECT_EQ(Shows(sheet, green, -2, -2, 2, -1.5f), 0);

  // The carry switched on as a flick does; sampled at a third and two thirds of its way.
  Animator* carry = s.Find("Tools/Hand/Carry")->GetComponent<Animator>();
  carry->SetEnabled(true);
  GameObject* glove = s.Find("Tools/Hand/Carry/Palm/Glove");
  ASSERT_TRUE(glove);
  float before = 0;
  for (int third = 1; third <= 2; ++third) {
    SCOPED_TRACE(third);
    engine.RunFrames(third == 1 ? 16 : 14);
    const float x = glove->position().x;
    ASSERT_GT(x, -1.5f);
    ASSERT_LT(x, 1.5f);
    // Behind the hand the strip is green; well ahead of it, bare paper.
    EXPECT_GT(Shows(sheet, green, -2, -2, x - 0.5f, -1.5f), 0.97f);
    EXPECT_EQ(Shows(sheet, green, x + 0.5f, -2, 2, -1.5f), 0);
    const float all = Shows(sheet, green, -2, -2, 2, -1.5f);
    EXPECT_GT(all, before);
    before = all;
  }
  engine.RunFrames(60);
  EXPECT_GT(Shows(sheet, green, -2, -2, 2, -1.5f), 0.97f);
}

}  // namespace
}  // namespace sf
