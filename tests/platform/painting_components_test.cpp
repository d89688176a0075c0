// The painting components in small scenes: where a paint sphere's paint lands on a sheet,
// what stops it (distance, the quad's edge, a switched-off sheet, the mask), strokes between
// frames, and the counted colour's share.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/paint/painting.h"
#include "platform/reflect/codecs.h"
#include "tests/platform/recorder.h"

namespace sftest {
namespace {

using sf::Color;
using sf::GameObject;
using sf::Paintable;
using sf::PaintSphere;
using sf::Rgba8;
using sf::Texture;
using sf::Vec3;

// Drives the painting components through real engine frames and checks the pixels that end up on
// the sheet. The fixture boots an empty scene for a test, and its helpers put a white sheet and a
// hard red brush into it. Setting fields or moving a brush paints nothing by itself; a test then
// runs a frame and compares the sheet's texture with a disc worked out by hand. The order of moves
// and frames matters, because a sphere's positions in successive frames are joined into a stroke.
// The counting tests read the same sheets through a counter, and the registry test needs no scene.
constexpr Rgba8 kWhite{255, 255, 255, 255};
constexpr Rgba8 kRed{255, 0, 0, 255};
constexpr Color kRedColor{1, 0, 0, 1};

// Pixels a hard (hardness 1) dab covers: those whose centre lies strictly inside the circle.
bool InDisc(int x, int y, float cx, float cy, float r) {
  // A pixel's centre is half a pixel in from its corner, so pixel 8 lies 0.5 px from a disc
  // centred on 8.
  float dx = static_cast<float>(x) + 0.5f - cx, dy = static_cast<float>(y) + 0.5f - cy;
  return dx * dx + dy * dy < r * r;
}

// Lists the pixels that differ from the expected picture as "x,y", so a failed comparison with an
// empty list prints where the paint went wrong. The match is exact: a half-blended pixel counts as
// wrong whichever colour was expected.
std::vector<std::string> Diff(const Texture& t, const std::function<bool(int, int)>& red) {
  std::vector<std::string> wrong;
  for (int y = 0; y < t.height(); ++y)
    for (int x = 0; x < t.width(); ++x)
      if (!(t.At(x, y) == (red(x, y) ? kRed : kWhite)))
        wrong.push_back(std::to_string(x) + "," + std::to_string(y));
  return wrong;
}

bool AllWhite(const Texture& t) {
  return Diff(t, [](int, int) { return false; }).empty();
}

// Wraps a texture as a loaded reference. The path is only a label here, and the same helper also
// supplies a sheet's own picture in a later test.
sf::TextureRef MaskRef(Texture t) { return {"mask.png", std::make_shared<const Texture>(std::move(t))}; }

// A 16x16 white sheet one unit wide at the origin, facing +z.
struct PaintingTest : EngineTest, ::testing::Test {
  sf::Scene* s = nullptr;
  void SetUp() override { s = &BootWith([](sf::Scene&) {}); }

  // The resolution is set before anything asks for the texture. A sheet whose texture already
  // exists needs Rebuild after such a change.
  Paintable* Sheet(const char* name = "Sheet", int side = 16) {
    auto* p = s->CreateObject(name)->AddComponent<Paintable>();
    p->resolution = {side, side};
    return p;
  }
  // A hard, opaque red brush; radius 0.25 is 4 px on the default sheet.
  PaintSphere* Sphere(Vec3 at, float radius = 0.25f) {
    GameObject* o = s->CreateObject("Brush");
    o->SetPosition(at);
    auto* b = o->AddComponent<PaintSphere>();
    b->SetColor(kRedColor);
    b->SetRadius(radius);
    b->SetHardness(1);
    b->SetOpacity(1);
    return b;
  }
  // Only changes the position; the paint comes with the next frame. A test that wants a stop along
  // the way has to run a frame there.
  static void MoveTo(PaintSphere* b, Vec3 at) { b->gameObject().SetPosition(at); }
};

TEST_F(PaintingTest, SpherePaintsTheDiscUnderIt) {
  struct Case {
    const char* name;
    std::function<void(GameObject&)> place;  // the sheet's pose
    Vec3 sphere;
    float radius;
    float cx, cy, r;  // expected disc, in pixels
  };
  // With a 16 px sheet one unit wide, px = (x + 0.5) * 16 and py = (0.5 - y) * 16, so (-0.25,
  // 0.25) lands on (4, 4). Height off the plane does not shrink the disc. At x = 0.6 the centre is
  // 17.6, beyond the edge, yet columns 14 and 15 are still painted. On the doubled sheet both
  // offset and radius halve: 0.5 / 2 gives pixel 12, and a radius of 0.5 gives 4 px. Turned by 90
  // degrees, world z runs along the sheet and x becomes the height.
  const std::vector<Case> cases = {
      {"centre", [](GameObject&) {}, {0, 0, 0.1f}, 0.25f, 8, 8, 4},
      {"upper left: rows run downwards", [](GameObject&) {}, {-0.25f, 0.25f, -0.2f}, 0.25f, 4, 4, 4},
      {"disc partly beside the quad", [](GameObject&) {}, {0.6f, 0, 0}, 0.25f, 17.6f, 8, 4},
      {"moved and scaled sheet", [](GameObject& o) { o.SetPosition({5, 0, 0}); o.SetLocalScale({2, 2, 2}); },
       {5.5f, 0, 0.3f}, 0.5f, 12, 8, 4},
      {"turned sheet", [](GameObject& o) { o.SetEulerAngles({0, 90, 0}); }, {0.2f, 0, -0.25f}, 0.25f, 12, 8, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Paintable* sheet = Sheet();
    c.place(sheet->gameObject());
    PaintSphere* brush = Sphere(c.sphere, c.radius);
    engine.Frame();
    EXPECT_EQ(Diff(sheet->GetTexture(), [&](int x, int y) { return InDisc(x, y, c.cx, c.cy, c.r); }),
              std::vector<std::string>{});
    // The sheets of most cases share the origin, so a brush left over would paint the next case's
    // sheet as well.
    s->Destroy(&sheet->gameObject());
    s->Destroy(&brush->gameObject());
    engine.Frame();
  }
}

TEST_F(PaintingTest, NothingPaintsOutOfReach) {
  struct Case {
    const char* name;
    Vec3 sphere;
    std::function<void(Paintable&, PaintSphere&)> change;
  };
  // The reach is the radius, 0.25. A height of 0.3 misses on either side of the plane, and 0.8 is
  // 0.3 past the quad's edge at 0.5. The remaining cases put the sphere right on the sheet, so
  // only the change can keep it white. The flat sheet has zero width, which leaves no way to turn
  // a world position into a pixel.
  const std::vector<Case> cases = {
      {"off the plane", {0, 0, 0.3f}, nullptr},
      {"behind the plane", {0, 0, -0.3f}, nullptr},
      {"beside the quad", {0.8f, 0, 0}, nullptr},
      {"above the quad", {0, 0.8f, 0}, nullptr},
      {"sheet switched off", {0, 0, 0}, [](Paintable& p, PaintSphere&) { p.SetEnabled(false); }},
      {"sheet inactive", {0, 0, 0}, [](Paintable& p, PaintSphere&) { p.gameObject().SetActive(false); }},
      {"sphere switched off", {0, 0, 0}, [](Paintable&, PaintSphere& b) { b.SetEnabled(false); }},
      {"zero radius", {0, 0, 0}, [](Paintable&, PaintSphere& b) { b.SetRadius(0); }},
      {"flat sheet", {0, 0, 0}, [](Paintable& p, PaintSphere&) { p.gameObject().SetLocalScale({0, 1, 1}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Paintable* sheet = Sheet();
    PaintSphere* brush = Sphere(c.sphere);
    // Cases that rely on position alone leave this empty, and calling an empty std::function would
    // throw.
    if (c.change) c.change(*sheet, *brush);
    engine.RunFrames(2);
    EXPECT_TRUE(AllWhite(sheet->GetTexture()));
    s->Destroy(&sheet->gameObject());
    s->Destroy(&brush->gameObject());
    engine.Frame();
  }
}

TEST_F(PaintingTest, SheetSwitchedBackOnTakesPaintAgain) {
  Paintable* sheet = Sheet();
  PaintSphere* brush = Sphere({-0.25f, 0, 0});
  sheet->SetEnabled(false);
  engine.Frame();
  EXPECT_TRUE(AllWhite(sheet->GetTexture()));
  sheet->SetEnabled(true);
  // The brush goes from pixel 4 to pixel 12. Were the stroke carried over from the disabled frame,
  // the pixels between would turn red and fail the comparison.
  MoveTo(brush, {0.25f, 0, 0});
  engine.Frame();
  // A new stroke starts where the sphere is now; nothing joins it to the unpainted frame.
  EXPECT_EQ(Diff(sheet->GetTexture(), [](int x, int y) { return InDisc(x, y, 12, 8, 4); }),
            std::vector<std::string>{});
}

TEST_F(PaintingTest, MaskLimitsPaintUntilCleared) {
  Paintable* sheet = Sheet();
  // Black forbids paint and white lets it through, so only columns 0 to 7 can take colour.
  Texture mask(16, 16, Rgba8{0, 0, 0, 255});
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) mask.Set(x, y, kWhite);
  auto* pm = s->CreateObject("Mask")->AddComponent<sf::PaintMask>();
  pm->paintable = sheet;
  pm->SetMaskTexture(MaskRef(mask));
  PaintSphere* brush = Sphere({0, 0, 0}, 2.0f);  // covers the whole sheet
  engine.Frame();
  EXPECT_EQ(Diff(sheet->GetTexture(), [](int x, int) { return x < 8; }), std::vector<std::string>{});

  // An empty reference takes the mask away. The paint already on the left half stays, and the next
  // dab fills the right.
  pm->SetMaskTexture({});
  MoveTo(brush, {0.6f, 0, 0});  // a stroke lays its next dab only after a quarter radius
  engine.Frame();
  EXPECT_EQ(Diff(sheet->GetTexture(), [](int, int) { return true; }), std::vector<std::string>{});
}

TEST_F(PaintingTest, MaskHoldsOnlyWhileSwitchedOn) {
  Paintable* sheet = Sheet();
  auto* pm = sheet->gameObject().AddComponent<sf::PaintMask>();  // finds the sheet beside it
  // The mask is 4x4 on a 16x16 sheet, so the two need not have the same resolution.
  pm->SetMaskTexture(MaskRef(Texture(4, 4, Rgba8{0, 0, 0, 0})));      // forbids everything
  EXPECT_TRUE(sheet->surface().hasMask());
  PaintSphere* brush = Sphere({0, 0, 0}, 2.0f);
  engine.Frame();
  EXPECT_TRUE(AllWhite(sheet->GetTexture()));

  // Switching the component off lifts the mask at once, without a frame, and switching it on again
  // restores it without setting the texture anew.
  pm->SetEnabled(false);
  EXPECT_FALSE(sheet->surface().hasMask());
  MoveTo(brush, {0.6f, 0, 0});
  engine.Frame();
  EXPECT_EQ(sheet->GetTexture().At(3, 3), kRed);

  pm->SetEnabled(true);
  EXPECT_TRUE(sheet->surface().hasMask());
}

TEST_F(PaintingTest, FastSphereLeavesUnbrokenStroke) {
  Paintable* sheet = Sheet();
  PaintSphere* brush = Sphere({-0.4f, 0, 0}, 0.125f);  // 2 px, from x = 1.6 px to 14.4 px
  engine.Frame();
  MoveTo(brush, {0.4f, 0, 0});
  engine.Frame();
  // Two separate dabs would leave the middle white, so this row is red only if the frames are
  // joined. Pixel (8, 5) has its centre 2.5 px above the stroke's middle line, outside the 2 px
  // radius, which shows the stroke has not widened.
  for (int x = 1; x <= 14; ++x) EXPECT_EQ(sheet->GetTexture().At(x, 8), kRed) << "x " << x;
  EXPECT_EQ(sheet->GetTexture().At(8, 5), kWhite);
}

TEST_F(PaintingTest, StrokeEndsWhenSphereLeavesTheSheet) {
  Paintable* sheet = Sheet();
  PaintSphere* brush = Sphere({-0.4f, 0, 0}, 0.125f);
  engine.Frame();
  MoveTo(brush, {0, 0, 1});  // lifted off
  // This frame is what ends the stroke. Without it the sphere would seem to go straight from -0.4
  // to 0.4 and the middle would be painted.
  engine.Frame();
  MoveTo(brush, {0.4f, 0, 0});
  engine.Frame();
  const Texture& t = sheet->GetTexture();
  EXPECT_EQ(t.At(2, 8), kRed);
  EXPECT_EQ(t.At(8, 8), kWhite);
  EXPECT_EQ(t.At(14, 8), kRed);
}

TEST_F(PaintingTest, SpherePaintsEverySheetItTouches) {
  Paintable* a = Sheet("A");
  Paintable* b = Sheet("B");
  // The sphere at z = 0.1 is 0.1 from both A and B, within its radius of 0.25, while Far is 0.9
  // away. A nearer sheet does not shield the one behind it.
  b->gameObject().SetPosition({0, 0, 0.2f});
  Paintable* far = Sheet("Far");
  far->gameObject().SetPosition({0, 0, 1});
  Sphere({0, 0, 0.1f});
  engine.Frame();
  EXPECT_EQ(a->GetTexture().At(8, 8), kRed);
  EXPECT_EQ(b->GetTexture().At(8, 8), kRed);
  EXPECT_TRUE(AllWhite(far->GetTexture()));
}

TEST_F(PaintingTest, CountedColorFollowsPaintAndRecountsOnNewColor) {
  Paintable* sheet = Sheet();
  auto* counter = sheet->gameObject().AddComponent<sf::ColorCounter>();
  auto* counted = s->CreateObject("Counted")->AddComponent<sf::CountedColor>();
  counted->counter = counter;
  counted->SetColor(kRedColor);
  EXPECT_EQ(counted->ratio(), 0.0f);

  // Counts the expected pixels with the same rule as the picture tests: 52 of 256, a share of
  // 0.203125.
  int disc = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) disc += InDisc(x, y, 8, 8, 4) ? 1 : 0;
  PaintSphere* brush = Sphere({0, 0, 0});
  engine.Frame();
  EXPECT_EQ(counted->count(), disc);
  EXPECT_FLOAT_EQ(counted->ratio(), static_cast<float>(disc) / 256.0f);
  EXPECT_FLOAT_EQ(sf::DumpState(*counted)["ratio"].get<float>(), static_cast<float>(disc) / 256.0f)
      << "dumps show the counted share";

  // Within the tolerance (8 steps) a near colour counts the same pixels; beyond it none.
  counted->SetColor({250.0f / 255.0f, 6.0f / 255.0f, 0, 1});
  EXPECT_EQ(counted->count(), disc);
  counted->SetColor({240.0f / 255.0f, 0, 0, 1});
  EXPECT_EQ(counted->count(), 0);

  counted->SetColor(Color::White());
  EXPECT_EQ(counted->count(), 256 - disc);
  // The move of 0.6 exceeds a quarter of the new radius, 0.5, so a dab is laid. It covers the
  // whole sheet and no white is left.
  brush->SetRadius(2.0f);
  MoveTo(brush, {0.6f, 0, 0});
  engine.Frame();
  EXPECT_EQ(counted->ratio(), 0.0f);
}

TEST_F(PaintingTest, CountedColorWithoutSheetReadsZero) {
  // Walks the chain one link at a time: no counter, a counter with no sheet, a complete chain,
  // then a destroyed sheet. The counter sits on an object of its own so that it cannot find a
  // sheet beside it. A broken link reads as zero, even straight after the destroy.
  auto* counted = s->CreateObject("Counted")->AddComponent<sf::CountedColor>();
  EXPECT_EQ(counted->ratio(), 0.0f);
  Paintable* sheet = Sheet();
  auto* counter = s->CreateObject("Counter")->AddComponent<sf::ColorCounter>();
  counted->counter = counter;
  EXPECT_EQ(counted->ratio(), 0.0f);  // counter without sheet
  counter->paintable = sheet;
  EXPECT_EQ(counted->ratio(), 1.0f);  // white on white
  s->Destroy(&sheet->gameObject());
  EXPECT_EQ(counted->ratio(), 0.0f);
}

TEST_F(PaintingTest, SheetGeometry) {
  Paintable* sheet = Sheet("Sheet", 32);
  sheet->size = {2, 1};  // 16 px per unit across, 32 down
  sheet->gameObject().SetPosition({1, 1, 1});
  float x = 0, y = 0, d = 0;
  // Relative to the sheet the point is (-0.5, 0.25, 0.5), so x = (-0.5 + 1) * 16 = 8, y = (0.5 -
  // 0.25) * 32 = 8, and the distance from the plane is 0.5.
  EXPECT_TRUE(sheet->WorldToPixel({0.5f, 1.25f, 1.5f}, &x, &y, &d));
  EXPECT_FLOAT_EQ(x, 8);
  EXPECT_FLOAT_EQ(y, 8);
  EXPECT_FLOAT_EQ(d, 0.5f);
  // Pixel 40 is past the 32 px edge, so the result is false, yet x is still written. Outputs the
  // caller does not want may be null.
  EXPECT_FALSE(sheet->WorldToPixel({2.5f, 1, 1}, &x, nullptr, nullptr));
  EXPECT_FLOAT_EQ(x, 40);
  EXPECT_FLOAT_EQ(sheet->UnitsToPixels(0.5f), 12);  // mean of 16 and 32 px per unit
}

TEST_F(PaintingTest, SheetFromFieldsAndBadResolution) {
  auto* p = s->CreateObject("Pic")->AddComponent<Paintable>();
  // A given texture decides the sheet's size and pixels; the resolution is not set here.
  p->texture = MaskRef(Texture(3, 2, kRed));
  EXPECT_EQ(p->GetTexture().width(), 3);
  EXPECT_EQ(p->GetTexture().At(2, 1), kRed);

  auto* q = s->CreateObject("Bad")->AddComponent<Paintable>();
  // Each side is clamped on its own: 0 becomes 1 and 40000 becomes kMaxSide. The texture is
  // fetched several times but the warning is logged once, and it names the values as authored.
  q->resolution = {0, 40000};
  q->baseColor = {0, 0, 1, 1};
  EXPECT_EQ(q->GetTexture().width(), 1);
  EXPECT_EQ(q->GetTexture().height(), Texture::kMaxSide);
  EXPECT_EQ(q->GetTexture().At(0, 0), (Rgba8{0, 0, 255, 255}));
  auto log = engine.TakeLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("Paintable Bad: resolution 0x40000"), std::string::npos) << log[0];

  // Rebuild keeps a counted colour counting.
  auto* counted = q->gameObject().AddComponent<sf::CountedColor>();
  q->gameObject().AddComponent<sf::ColorCounter>();
  counted->SetColor({0, 0, 1, 1});
  EXPECT_EQ(counted->ratio(), 1.0f);
  q->resolution = {4, 4};
  q->baseColor = Color::White();
  q->Rebuild();
  EXPECT_EQ(counted->ratio(), 0.0f);
}

// Looks names up as strings, so renaming a field or an operation fails here even though the C++
// still compiles. Only presence is checked; additional members go unnoticed. The operations must
// be found as taking a float.
TEST(PaintingRegistry, AuthoredNamesAndBindableOps) {
  const auto& reg = sf::Registry::Get();
  struct Case {
    const char* type;
    std::vector<const char*> fields;
    std::vector<const char*> ops;
  };
  const std::vector<Case> cases = {
      {"Paintable", {"size", "resolution", "texture", "baseColor"}, {}},
      {"PaintMask", {"paintable", "texture"}, {}},
      {"PaintSphere", {"color", "radius", "opacity", "hardness", "speckle", "speckleSize", "flow", "seed"},
       {"SetRadius", "SetOpacity", "SetHardness", "SetSpeckle", "SetSpeckleSize", "SetFlow"}},
      {"ColorCounter", {"paintable"}, {}},
      {"CountedColor", {"counter", "color", "tolerance"}, {}},
  };
  for (const Case& c : cases) {
    const sf::TypeInfo* t = reg.Find(c.type);
    // Stops the test here, since the lookups below go through the pointer.
    ASSERT_NE(t, nullptr) << c.type;
    for (const char* f : c.fields) EXPECT_NE(t->FindField(f), nullptr) << c.type << "." << f;
    for (const char* o : c.ops) EXPECT_NE(t->FindOp(o, sf::ArgKind::Float), nullptr) << c.type << "." << o;
  }
}

}  // namespace
}  // namespace sftest

namespace sftest {
namespace {

// A can held still keeps spraying: a weak brush builds up to the full colour at its centre,
// and stops changing anything once there.
TEST_F(PaintingTest, SphereHeldStillBuildsUpToFullColor) {
  Paintable* sheet = Sheet();
  PaintSphere* b = Sphere({0, 0, 0});
  b->SetOpacity(0.2f);
  engine.Frame();
  // Green is the channel to watch: red on white leaves red at 255 and takes green from 255 down to
  // 0.
  Rgba8 first = sheet->surface().texture().At(8, 8);
  EXPECT_GT(first.g, 0);
  EXPECT_LT(first.g, 255) << "one weak pass must not reach the colour";
  engine.RunFrames(60);
  // Exact equality also rules out a blend that stalls just short. Rounding to the nearest step at
  // opacity 0.2 would stick at 2, because 2 * 0.8 = 1.6 rounds back to 2.
  EXPECT_EQ(sheet->surface().texture().At(8, 8), kRed);
  // A copy, so the later frames cannot change it. Comparing whole textures covers the disc's rim
  // as well as its centre.
  Texture settled = sheet->surface().texture();
  engine.RunFrames(5);
  EXPECT_EQ(sheet->surface().texture(), settled);
}

// With a flow, a sphere held still lays that many dabs a second of game time, whatever the
// frame rate: the colour deepens the longer it stays, and 30 or 60 frames a second lay the
// same dabs.
TEST_F(PaintingTest, FlowLaysDabsBySecondsHeldNotByFrames) {
  // Sets up one sheet with its brush and a clock of fixed steps. The clock belongs to the engine,
  // so each call changes the frame rate for everything that runs afterwards.
  const auto hold = [&](float x, float fps) {
    engine.SetClock(std::make_unique<sf::FixedClock>(1.0f / fps));
    Paintable* sheet = Sheet("Held", 32);
    sheet->gameObject().SetPosition({x, 0, 0});
    PaintSphere* b = Sphere({x, 0, 0});
    b->SetOpacity(0.05f);
    b->SetHardness(0.5f);
    b->SetFlow(10);
    b->SetSpeckle(0.5f);
    EXPECT_EQ(b->BrushFor(*sheet).speckle, 0.5f);
    return std::make_pair(sheet, b);
  };
  auto [fast, fastBrush] = hold(0, 60);
  // At 10 dabs a second, half a second gives about 5 and a full second about 10: one every 6
  // frames at 60 fps, every 3 at 30.
  engine.RunSeconds(0.5);
  const int half = fast->surface().texture().At(16, 16).g;
  engine.RunSeconds(0.5);
  const int whole = fast->surface().texture().At(16, 16).g;
  EXPECT_LT(whole, half) << "held longer, deeper red";
  EXPECT_GT(whole, 0) << "ten weak dabs do not reach the colour";
  // The first brush must stop after its one second, or it would go on spraying during the second
  // run and the sheets could not match.
  fastBrush->gameObject().SetActive(false);

  auto [slow, slowBrush] = hold(5, 30);
  engine.RunSeconds(1.0);
  // The brushes have the same settings, so the exact match also demands the same speckles,
  // whatever the frame rate and although the second sheet stands 5 units away.
  EXPECT_EQ(slow->surface().texture(), fast->surface().texture());
  slowBrush->gameObject().SetActive(false);
}

}  // namespace
}  // namespace sftest
