// The software renderer: 2D drawing, meshes, text decoding, and frames of small scenes built
// in code (the shipped game's frames are the golden tests in tests/render/).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <string>

#include "platform/ads/ads.h"
#include "platform/core/engine.h"
#include "platform/core/simd.h"
#include "platform/paint/painting.h"
#include "platform/physics/camera.h"
#include "platform/render/font.h"
#include "platform/render/mesh.h"
#include "platform/render/raster.h"
#include "platform/render/ad_overlay.h"
#include "platform/render/renderer.h"
#include "platform/render/taps.h"
#include "platform/ui/display.h"
#include "platform/ui/layout.h"
#include "platform/ui/widgets.h"
#include "tests/platform/recorder.h"
#include "tests/temp_dir.h"

namespace sftest {
namespace {

sf::Rgba8 Px(const sf::Texture& t, int x, int y) { return t.At(x, y); }

// The vector paths the loops below compare with the portable code, each where the machine
// runs it (false to skip it); and back to the run's own path after.
const sf::SimdPath kRunPath = sf::ActiveSimdPath();
constexpr sf::SimdPath kVectorPaths[] = {sf::SimdPath::kAvx2, sf::SimdPath::kSsse3, sf::SimdPath::kSse2};
bool PinVector(sf::SimdPath path) { return sf::SetActiveSimdPath(path); }
void Unpin() { sf::SetActiveSimdPath(kRunPath); }

TEST(Raster2d, ShapesCoverPixelCentresInsideTheClip) {
  sf::Texture t(8, 8, {0, 0, 0, 255});
  sf::FrameView f = sf::FrameView::Of(t);
  // [1.4, 3.6) holds the centres 1.5, 2.5 and 3.5; the clip keeps columns below 3.
  sf::FillRect(f, {1.4f, 1.4f, 3.6f, 3.6f}, {255, 0, 0, 255}, {0, 0, 3, 8});
  EXPECT_EQ(Px(t, 0, 1), (sf::Rgba8{0, 0, 0, 255}));
  EXPECT_EQ(Px(t, 1, 1), (sf::Rgba8{255, 0, 0, 255}));
  EXPECT_EQ(Px(t, 2, 3), (sf::Rgba8{255, 0, 0, 255}));
  EXPECT_EQ(Px(t, 2, 4), (sf::Rgba8{0, 0, 0, 255}));
  EXPECT_EQ(Px(t, 3, 3), (sf::Rgba8{0, 0, 0, 255})) << "outside the clip";
  // Half-transparent white over black, rounded to the nearest step.
  sf::FillRect(f, {5, 5, 6, 6}, {255, 255, 255, 128}, sf::ClipRect::Full(f));
  EXPECT_EQ(Px(t, 5, 5), (sf::Rgba8{128, 128, 128, 255}));
  // A disc's edge is smoothed; its middle is solid; outside nothing.
  sf::Texture d(20, 20, {0, 0, 0, 255});
  sf::FrameView df = sf::FrameView::Of(d);
  sf::FillDisc(df, 10, 10, 6, {255, 255, 255, 255}, sf::ClipRect::Full(df));
  EXPECT_EQ(Px(d, 10, 10).r, 255);
  EXPECT_EQ(Px(d, 1, 1).r, 0);
  EXPECT_GT(Px(d, 10, 4).r, 0);
  EXPECT_LT(Px(d, 10, 4).r, 255);
  // Non-finite shapes and colours draw nothing and read as 0.
  sf::FillRect(df, {NAN, 0, 5, 5}, {255, 0, 0, 255}, sf::ClipRect::Full(df));
  EXPECT_EQ(Px(d, 1, 1).r, 0);
  EXPECT_EQ(sf::ToRgba8(sf::Color{NAN, 2, -1, 0.5f}), (sf::Rgba8{0, 255, 0, 128}));
}

TEST(Raster2d, PictureFillsOnlyItsShareFromTheLeft) {
  sf::Texture pic(2, 2, {0, 200, 0, 255});
  sf::Texture t(10, 4, {0, 0, 0, 255});
  sf::FrameView f = sf::FrameView::Of(t);
  sf::DrawPicture(f, pic, {0, 0, 10, 4}, {255, 255, 255, 255}, 0.3f, sf::ClipRect::Full(f));
  EXPECT_EQ(Px(t, 2, 1).g, 200);
  EXPECT_EQ(Px(t, 3, 1).g, 0);
}

// The vector spans must give the very bytes of the per-pixel paths (the golden frames and
// the browser's frame depend on it): random pictures, points past every edge and NaN,
// depths in front and behind, see-through and opaque texels, tints; and rounded panels of
// every size, place, radius and alpha over a busy background.
TEST(Raster2d, VectorSpansDrawTheSameBytesAsThePortablePaths) {
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  auto unit = [&] { return static_cast<float>(next() >> 8) / 16777216.0f; };
  auto noise = [&](sf::Texture& t, bool seeThrough) {
    for (int y = 0; y < t.height(); ++y)
      for (int x = 0; x < t.width(); ++x) {
        const uint32_t r = next();
        const uint8_t a = seeThrough ? static_cast<uint8_t>((r >> 24) % 3 == 0 ? 0 : ((r >> 24) % 3 == 1 ? 255 : r >> 24)) : 255;
        t.Set(x, y, {static_cast<uint8_t>(r), static_cast<uint8_t>(r >> 8), static_cast<uint8_t>(r >> 16), a});
      }
  };
  const sf::Rgba8 tints[] = {{255, 255, 255, 255}, {200, 120, 40, 255}, {255, 255, 255, 90}, {10, 250, 128, 3}};
  const int sides[][2] = {{1, 1}, {2, 3}, {7, 5}, {64, 33}, {300, 40}};
  for (int round = 0; round < 200; ++round) {
    const int* side = sides[round % 5];
    sf::Texture pic(side[0], side[1]);
    noise(pic, round % 2 == 1);
    constexpr int n = 37;
    float depth[n];
    for (int k = 0; k < n; ++k) depth[k] = k % 5 == 0 ? 2.0f : unit() * 0.5f;
    const float z = unit();
    const float u = (unit() * 1.4f - 0.2f) * static_cast<float>(side[0]);
    const float v = (unit() * 1.4f - 0.2f) * static_cast<float>(side[1]);
    sf::Texture before(n, 1);
    noise(before, false);
    const sf::Rgba8 tint = tints[(round / 2) % 4];
    // Stepped points: along one texel row (dv 0) and across rows, steps both ways, the
    // picture drawn larger than it is (under a texel a pixel: several pixels share texels),
    // about as large and smaller; with and without AVX2.
    const float dz = round % 5 == 0 ? 0.0f : unit() * 0.02f - 0.01f;
    const float stretch[] = {0.6f, 2.5f, 5.0f, 12.0f, 30.0f};
    const float du = (unit() - 0.5f) * stretch[(round / 5) % 5] * (side[0] > 8 ? 1.0f : 0.1f * static_cast<float>(side[0]));
    const float dv = round % 2 == 0 ? (round % 4 == 0 ? -0.0f : 0.0f) : (unit() * 0.2f - 0.1f) * static_cast<float>(side[1]);
    // Far past the edges and NaN starts, across rows (odd rounds) and along one.
    const float v0 = round == 9 ? NAN : (round == 15 ? -1e30f : v);
    const float u0 = round == 11 ? NAN : (round == 13 ? 1e30f : (round % 7 == 0 ? static_cast<float>(side[0]) - 1.2f : u));
    for (const sf::SimdPath path : kVectorPaths) {
      if (!PinVector(path)) continue;
      sf::Texture a = before, b = before;
      float da[n], db[n];
      std::copy(depth, depth + n, da);
      std::copy(depth, depth + n, db);
      sf::PictureSteps(a.data(), da, n, z, dz, u0, du, v0, dv, pic, tint, round % 3 != 0);
      sf::PictureStepsPortable(b.data(), db, n, z, dz, u0, du, v0, dv, pic, tint, round % 3 != 0);
      Unpin();
      ASSERT_EQ(a, b) << "picture steps, round " << round << " on " << sf::SimdPathName(path);
      ASSERT_EQ(std::memcmp(da, db, sizeof da), 0) << "stepped depths, round " << round;
    }
  }
  {
    // Rows whose last pixel falls just short of a texel's neighbour, and the same row run
    // backwards: each pixel needs both its texels, up to the last one reached.
    sf::Texture pic(300, 40);
    noise(pic, false);
    const float runs[][2] = {{0.5f, 0.25f}, {16.25f, -0.25f}, {3.7f, 0.37f}, {290.0f, 0.6f}};
    for (const auto& run : runs)
      for (const sf::SimdPath path : kVectorPaths) {
        if (!PinVector(path)) continue;
        constexpr int n = 64;
        sf::Texture a(n, 1), b(n, 1);
        float da[n] = {}, db[n] = {};
        sf::PictureSteps(a.data(), da, n, 1, 0, run[0], run[1], 10.3f, 0, pic, {255, 255, 255, 255}, true);
        sf::PictureStepsPortable(b.data(), db, n, 1, 0, run[0], run[1], 10.3f, 0, pic, {255, 255, 255, 255}, true);
        Unpin();
        ASSERT_EQ(a, b) << "row from " << run[0] << " by " << run[1] << " on " << sf::SimdPathName(path);
      }
  }
  {
    // Runs of every length up to three steps of eight, begun past their first pixel, on
    // pictures drawn larger than they are both ways (the last step is partly outside the
    // run); opaque pictures told so. The pixels around the run stay as they were.
    sf::Texture opaquePic(64, 33), seeThroughPic(64, 33);
    noise(opaquePic, false);
    noise(seeThroughPic, true);
    for (int round = 0; round < 240; ++round) {
      const int n = round % 24 + 1, from = (round / 24) % 4;
      const bool opaque = round % 3 != 2;
      const sf::Texture& pic = opaque ? opaquePic : seeThroughPic;
      const float du = (round % 2 == 0 ? 1.0f : -1.0f) * (0.05f + 0.2f * unit()) * (round % 5 == 0 ? 6.0f : 1.0f);
      const float u0 = unit() * 60.0f, v0 = unit() * 30.0f, z = unit();
      const sf::Rgba8 tint = tints[round % 2 == 0 ? 0 : 1];
      sf::Texture before(n + 16, 1);
      noise(before, false);
      float depth[40];
      for (float& d : depth) d = unit() * 0.9f;
      for (const sf::SimdPath path : kVectorPaths) {
        if (!PinVector(path)) continue;
        sf::Texture a = before, b = before;
        float da[40], db[40];
        std::copy(depth, depth + 40, da);
        std::copy(depth, depth + 40, db);
        sf::PictureSteps(a.data() + 32, da + 8, from, n, z, 0.001f, u0, du, v0, 0, pic, tint, true, opaque);
        sf::PictureStepsPortable(b.data() + 32, db + 8, from, n, z, 0.001f, u0, du, v0, 0, pic, tint, true);
        Unpin();
        ASSERT_EQ(a, b) << "run of " << n << " from " << from << ", round " << round << " on "
                        << sf::SimdPathName(path);
        ASSERT_EQ(std::memcmp(da, db, sizeof da), 0) << "run's depths, round " << round;
      }
    }
  }
  for (int round = 0; round < 300; ++round) {
    // Small panels on a small frame, and wide ones (whose whole-covered middle of a row is
    // blended as one run) on a wide frame.
    const bool wide = round >= 200;
    const int fw = wide ? 301 : 41;
    sf::Texture a(fw, 23);
    noise(a, false);
    sf::Texture b = a;
    sf::FrameView fa = sf::FrameView::Of(a), fb = sf::FrameView::Of(b);
    const float x0 = unit() * (wide ? 80 : 50) - 5, y0 = unit() * 30 - 5;
    const sf::RectF r{x0, y0, x0 + unit() * (wide ? 260 : 30), y0 + unit() * 20};
    const float radius = round == 7 ? NAN : unit() * 12 - 1;
    const sf::Rgba8 c{static_cast<uint8_t>(next()), static_cast<uint8_t>(next()), static_cast<uint8_t>(next()),
                      static_cast<uint8_t>(round % 3 == 0 ? 255 : next())};
    const sf::ClipRect clip{static_cast<int>(next() % 5), 0, fw - static_cast<int>(next() % 5), 23};
    sf::FillRoundRect(fa, r, radius, c, clip);
    sf::FillRoundRectPortable(fb, r, radius, c, clip);
    ASSERT_EQ(a, b) << "rounded panel, round " << round;
  }
  // Flat runs: depths in front, behind, equal and NaN, runs of every length past a step
  // of four and of eight, and whole steps in front or behind; with and without AVX2.
  for (int round = 0; round < 96; ++round) {
    constexpr int kMax = 41;
    const int n = round % kMax + 1;
    uint32_t o[kMax], oa[kMax], ob[kMax];
    float d[kMax], da[kMax], db[kMax];
    const float z = unit(), dz = round % 4 == 0 ? 0.0f : unit() * 0.02f - 0.01f;
    for (int k = 0; k < n; ++k) {
      o[k] = next();
      const uint32_t pick = round % 8 == 3 ? 4 : (round % 8 == 7 && k < 20 ? 5 : next() % 4);
      d[k] = pick == 0 ? z + dz * static_cast<float>(k)
                       : (pick == 1 ? NAN : (pick == 4 ? -1.0f : (pick == 5 ? 2.0f : unit())));
    }
    const uint32_t packed = next();
    // Every third run begun past its start (the part before it hidden).
    const int from = round % 3 == 2 ? static_cast<int>(next() % static_cast<uint32_t>(n + 1)) : 0;
    for (const sf::SimdPath path : kVectorPaths) {
      std::copy(o, o + n, oa), std::copy(o, o + n, ob);
      std::copy(d, d + n, da), std::copy(d, d + n, db);
      if (!PinVector(path)) continue;
      sf::FlatRun(oa, da, from, n, round == 5 ? NAN : z, dz, packed, round % 2 == 0);
      Unpin();
      sf::FlatRunPortable(ob, db, from, n, round == 5 ? NAN : z, dz, packed, round % 2 == 0);
      ASSERT_TRUE(std::equal(oa, oa + n, ob)) << "flat run, round " << round << " on " << sf::SimdPathName(path);
      ASSERT_EQ(std::memcmp(da, db, sizeof(float) * static_cast<size_t>(n)), 0) << "flat depths, round " << round;
    }
  }
  // Lit runs: lights below 0, between, at and past 1 and NaN, rising and falling; depths
  // in front, behind and NaN; opaque, see-through and invisible colours.
  for (int round = 0; round < 96; ++round) {
    constexpr int kMax = 23;
    const int n = round % kMax + 1;
    sf::Texture a(kMax, 1);
    noise(a, false);
    sf::Texture b = a;
    float da[kMax], db[kMax];
    const float z = unit(), dz = round % 4 == 0 ? 0.0f : unit() * 0.02f - 0.01f;
    for (int k = 0; k < n; ++k) {
      const uint32_t pick = round % 8 == 3 ? 3 : next() % 4;
      da[k] = db[k] = pick == 0 ? NAN : (pick == 3 ? -1.0f : unit());
    }
    const float light = round == 11 ? NAN : unit() * 1.6f - 0.3f, dl = unit() * 0.2f - 0.1f;
    const sf::Rgba8 color{static_cast<uint8_t>(next()), static_cast<uint8_t>(next()), static_cast<uint8_t>(next()),
                          static_cast<uint8_t>(round % 5 == 4 ? (round % 10 == 4 ? 0 : next()) : 255)};
    sf::LitSteps(a.data(), da, n, z, dz, light, dl, color, round % 2 == 0);
    sf::LitStepsPortable(b.data(), db, n, z, dz, light, dl, color, round % 2 == 0);
    ASSERT_EQ(a, b) << "lit run, round " << round;
    ASSERT_EQ(std::memcmp(da, db, sizeof(float) * static_cast<size_t>(n)), 0) << "lit depths, round " << round;
  }
}

TEST(Meshes, PrimitivesFromTheirAuthoredForm) {
  struct Case {
    const char* shape;
    size_t triangles;  // 0: refused
    const char* error;
  } cases[] = {
      {"quad 4 4", 2, ""},
      {"box 1 2 0.5", 12, ""},
      {"cylinder 0.3 1.2", 24 * 4, ""},
      {"sphere 0.5", 24 * 12 * 2, ""},
      {"quad 4", 0, "expected quad WIDTH HEIGHT"},
      {"box 1 -2 1", 0, "size '-2' is not a positive number"},
      {"sphere nan", 0, "size 'nan' is not a positive number"},
      {"cone 1 2", 0, "expected a primitive"},
      {"", 0, "expected a primitive"},
  };
  for (const Case& c : cases) {
    std::string error;
    auto m = sf::MakePrimitive(c.shape, &error);
    if (c.triangles == 0) {
      EXPECT_FALSE(m) << c.shape;
      EXPECT_NE(error.find(c.error), std::string::npos) << c.shape << ": " << error;
      continue;
    }
    ASSERT_TRUE(m) << c.shape << ": " << error;
    EXPECT_EQ(m->triangleCount(), c.triangles) << c.shape;
    EXPECT_EQ(m->normals.size(), m->positions.size());
    for (uint32_t i : m->indices) ASSERT_LT(i, m->positions.size()) << c.shape;
    // Solids wind every face the same way (their back faces are culled): outwards.
    if (!m->closed) continue;
    for (size_t t = 0; t < m->indices.size(); t += 3) {
      sf::Vec3 a = m->positions[m->indices[t]], b = m->positions[m->indices[t + 1]], d = m->positions[m->indices[t + 2]];
      sf::Vec3 outward = sf::Cross(b - a, d - a) * -1.0f;
      if (outward.Length() < 1e-9f) continue;  // the sphere's poles
      ASSERT_GT(sf::Dot(outward, a + b + d), 0) << c.shape << " triangle " << t / 3;
    }
  }
  auto quad = sf::MakePrimitive("quad 2 4");
  for (const sf::Vec3& p : quad->positions) {
    EXPECT_EQ(std::fabs(p.x), 1);
    EXPECT_EQ(std::fabs(p.y), 2);
  }
}

TEST(Meshes, ObjFilesAreTriangulatedAndCheckedOnLoad) {
  std::string error;
  auto m = sf::ParseObj("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 1\nf 1/1 2/1 3/2 4/2\n", "quad.obj", &error);
  ASSERT_TRUE(m) << error;
  EXPECT_EQ(m->triangleCount(), 2u);
  EXPECT_EQ(m->uvs[2].y, 0) << "OBJ's v runs upwards, textures' rows downwards";
  EXPECT_NEAR(std::fabs(m->normals[0].z), 1, 1e-6) << "normals made from the face";
  for (const char* bad : {"v 0 0 0\nf 1 2 3\n", "o nothing here\n"}) {
    EXPECT_FALSE(sf::ParseObj(bad, "bad.obj", &error)) << bad;
    EXPECT_EQ(error.rfind("bad.obj: ", 0), 0u) << error;
  }
}

TEST(Text, Utf8DecodesWithOneReplacementPerBadByte) {
  struct Case {
    std::string in;
    std::vector<uint32_t> out;
  } cases[] = {
      {"$12", {'$', '1', '2'}},
      {"\xC3\xA9", {0xE9}},                          // é
      {"\xE2\x82\xAC", {0x20AC}},                    // €
      {"\xF0\x9F\x8E\xA8", {0x1F3A8}},               // four bytes
      {"\xC0\xAF", {0xFFFD, 0xFFFD}},                // overlong
      {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},    // a surrogate
      {"a\xE2\x82", {'a', 0xFFFD, 0xFFFD}},          // cut short at the end
      {"\x80x", {0xFFFD, 'x'}},                      // stray continuation
  };
  for (const Case& c : cases) EXPECT_EQ(sf::Font::Decode(c.in), c.out) << c.in;
  std::string error;
  EXPECT_FALSE(sf::Font::FromBytes("not a font at all", "x.ttf", &error));
  EXPECT_EQ(error, "x.ttf: not a usable TrueType font (it does not start with a TrueType header)");
}

// Small scenes drawn with the shipped font.
struct FrameTest : EngineTest, ::testing::Test {
  sf::RenderAssets assets;
  FrameTest() {
    assets.file = [](const std::string& path) -> std::optional<std::string> {
      std::string bytes = sf::ReadFileBytes(std::filesystem::path(SF_SOURCE_DIR) / "content" / path);
      if (bytes.empty()) return std::nullopt;
      return bytes;
    };
  }
  sf::Texture Draw(sf::Renderer& r) {
    sf::Texture frame;
    r.Render(engine, frame);
    return frame;
  }
  static bool AllOpaque(const sf::Texture& t) {
    for (size_t i = 3; i < t.sizeBytes(); i += 4)
      if (t.data()[i] != 255) return false;
    return true;
  }
};

TEST_F(FrameTest, EveryPixelIsDrawnAtTheScreensSizeWithOrWithoutACamera) {
  sf::Camera* cam = nullptr;
  BootWith([&](sf::Scene& s) {
    cam = s.CreateObject("Camera")->AddComponent<sf::Camera>();
    cam->gameObject().SetLocalPosition({0, 0, -10});
    cam->backgroundColor = {1, 0, 0, 1};
  });
  sf::Renderer r(assets);
  sf::Texture a = Draw(r);
  EXPECT_EQ(a.width(), 540);
  EXPECT_EQ(a.height(), 960);
  EXPECT_TRUE(AllOpaque(a));
  EXPECT_EQ(Px(a, 0, 0), (sf::Rgba8{255, 0, 0, 255}));
  engine.SetScreenSize(33, 77);
  cam->SetEnabled(false);
  sf::Texture b = Draw(r);
  EXPECT_EQ(b.width(), 33);
  EXPECT_TRUE(AllOpaque(b));
  EXPECT_NE(Px(b, 0, 0), Px(a, 0, 0)) << "no camera: the default background";
}

TEST_F(FrameTest, TheSheetShowsItsLivePaintAndMeshesAreLit) {
  sf::Paintable* sheet = nullptr;
  sf::MeshDisplay* box = nullptr;
  BootWith([&](sf::Scene& s) {
    s.CreateObject("Camera")->AddComponent<sf::Camera>()->gameObject().SetLocalPosition({0, 0, -10});
    sheet = s.CreateObject("Sheet")->AddComponent<sf::Paintable>();
    sheet->size = {4, 4};
    sheet->resolution = {8, 8};
    box = s.CreateObject("Box")->AddComponent<sf::MeshDisplay>();
    box->mesh = "box 1 1 1";
    box->gameObject().SetLocalPosition({-2.5f, 3, -1});
    auto m = std::make_shared<sf::Material>();
    m->color = {0, 0, 1, 1};
    box->materials = {m};
    s.CreateObject("Broken")->AddComponent<sf::MeshDisplay>()->mesh = "pyramid 1";
  });
  sf::Renderer r(assets);
  sf::Texture before = Draw(r);
  EXPECT_EQ(Px(before, 270, 480), (sf::Rgba8{255, 255, 255, 255})) << "a white sheet in the middle";
  // Paint straight into the sheet's texture: the next frame shows it, nothing rebuilt.
  sf::Texture& tex = const_cast<sf::Texture&>(sheet->GetTexture());
  tex.Fill({10, 200, 30, 255});
  sf::Texture after = Draw(r);
  EXPECT_EQ(Px(after, 270, 480), (sf::Rgba8{10, 200, 30, 255}));
  // The box: blue, shaded by the light but never black; the bad mesh is reported once.
  sf::Vec3 at = sf::Camera::Main(scene())->WorldToScreenPoint(box->gameObject().position() + sf::Vec3{0, 0, -0.5f});
  sf::Rgba8 c = Px(after, static_cast<int>(at.x), 960 - static_cast<int>(at.y));
  EXPECT_EQ(c.r, 0);
  EXPECT_GT(c.b, 100);
  EXPECT_LT(c.b, 255);
  std::vector<std::string> log = engine.TakeLog();
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) {
              return l.rfind("render: Broken: mesh 'pyramid 1'", 0) == 0;
            }),
            1)
      << ::testing::PrintToString(log);
}

// A backdrop listed first is drawn after the opaque things in front of it (its hidden part
// then costs only a depth test), never after something that blends over it.
TEST_F(FrameTest, ABackdropStaysBehindAndWhatBlendsOverItStillSeesIt) {
  BootWith([&](sf::Scene& s) {
    s.CreateObject("Camera")->AddComponent<sf::Camera>()->gameObject().SetLocalPosition({0, 0, -10});
    auto quad = [&](const char* name, const char* shape, sf::Vec3 at, sf::Color color) {
      sf::MeshDisplay* d = s.CreateObject(name)->AddComponent<sf::MeshDisplay>();
      d->mesh = shape;
      d->gameObject().SetLocalPosition(at);
      auto m = std::make_shared<sf::Material>();
      m->color = color;
      d->materials = {m};
    };
    quad("Backdrop", "quad 40 60", {0, 0, 6}, {1, 0, 0, 1});
    quad("Front", "quad 2 2", {2, 0, 0}, {0, 1, 0, 1});
    quad("Glass", "quad 2 2", {-2, 0, 0}, {1, 1, 1, 0.5f});
  });
  sf::Renderer r(assets);
  sf::Texture f = Draw(r);
  auto at = [&](sf::Vec3 p) {
    sf::Vec3 s = sf::Camera::Main(scene())->WorldToScreenPoint(p);
    return Px(f, static_cast<int>(s.x), 960 - static_cast<int>(s.y));
  };
  const sf::Rgba8 red = Px(f, 5, 5);  // the backdrop, lit, covers the whole frame
  EXPECT_GT(red.r, 100);
  EXPECT_EQ(red.g, 0);
  EXPECT_EQ(Px(f, 535, 955), red);
  const sf::Rgba8 green = at({2, 0, 0});
  EXPECT_EQ(green.r, 0);
  EXPECT_EQ(green.g, red.r) << "the same light on both faces";
  // Half-see-through white over the lit backdrop, not over the camera's background.
  uint8_t expected[4] = {red.r, red.g, red.b, 255};
  sf::BlendOver(expected, {red.r, red.r, red.r, 128}, 255);
  EXPECT_EQ(at({-2, 0, 0}), (sf::Rgba8{expected[0], expected[1], expected[2], 255}));
}

// Layers of large flat quads, the game's backdrop, floor and table among them, listed back
// to front and front to back: each pixel shows the nearest layer either way (the farther are
// drawn after the nearer and leave the pixels the nearer hold), and of two quads at the same
// depth the one listed first keeps their overlap.
TEST_F(FrameTest, LayersShowTheNearestInEitherOrderAndTheFirstOfTwoAtOneDepth) {
  struct Layer {
    const char* name;
    const char* shape;
    sf::Vec3 at;
    sf::Color color;
  };
  const Layer backdrop{"Backdrop", "quad 40 60", {0, 0, 6}, {1, 0, 0, 1}},
      floor{"Floor", "quad 40 10", {0, -6, 4}, {0.5f, 0.5f, 0.5f, 1}},
      table{"Table", "quad 4 12", {0, -3, 2}, {0.6f, 0.4f, 0.2f, 1}},
      left{"Left", "quad 6 5", {-3, 6, 5}, {0, 1, 0, 1}}, right{"Right", "quad 6 5", {1, 6, 5}, {0, 0, 1, 1}},
      // A see-through pane keeps the backdrop listed before it first; a small badge after it
      // is nearer than what the backdrop left in its rows.
      glass{"Glass", "quad 1 1", {3, 0, 1}, {1, 1, 1, 0.5f}}, badge{"Badge", "quad 1 1", {-3, 1.5f, 0}, {0, 1, 1, 1}};
  auto draw = [&](std::vector<Layer> layers) {
    BootWith([&](sf::Scene& s) {
      sf::Camera* cam = s.CreateObject("Camera")->AddComponent<sf::Camera>();
      cam->gameObject().SetLocalPosition({0, 0, -10});
      cam->backgroundColor = {1, 1, 0, 1};
      for (const Layer& l : layers) {
        sf::MeshDisplay* d = s.CreateObject(l.name)->AddComponent<sf::MeshDisplay>();
        d->mesh = l.shape;
        d->gameObject().SetLocalPosition(l.at);
        auto m = std::make_shared<sf::Material>();
        m->color = l.color;
        d->materials = {m};
      }
    });
    sf::Renderer r(assets);
    return Draw(r);
  };
  const sf::Texture backToFront = draw({backdrop, glass, badge, left, right, floor, table});
  const sf::Texture frontToBack = draw({table, floor, left, right, badge, backdrop, glass});
  EXPECT_EQ(backToFront, frontToBack);
  auto at = [&](sf::Vec3 p) {
    sf::Vec3 s = sf::Camera::Main(scene())->WorldToScreenPoint(p);
    return Px(backToFront, static_cast<int>(s.x), 960 - static_cast<int>(s.y));
  };
  auto hue = [](sf::Rgba8 c) { return sf::Rgba8{c.r ? uint8_t{1} : uint8_t{0}, c.g ? uint8_t{1} : uint8_t{0}, c.b ? uint8_t{1} : uint8_t{0}, 1}; };
  EXPECT_EQ(hue(at({-4, 0, 6})), (sf::Rgba8{1, 0, 0, 1})) << "the backdrop";
  const sf::Rgba8 grey = at({-3.5f, -6, 4});
  EXPECT_TRUE(grey.r == grey.g && grey.g == grey.b && grey.r > 0) << "the floor";
  EXPECT_EQ(hue(at({0, -3, 2})), (sf::Rgba8{1, 1, 1, 1})) << "the table, over floor and backdrop";
  EXPECT_NE(at({0, -3, 2}), grey);
  EXPECT_EQ(hue(at({-4, 6, 5})), (sf::Rgba8{0, 1, 0, 1}));
  EXPECT_EQ(hue(at({3, 6, 5})), (sf::Rgba8{0, 0, 1, 1}));
  EXPECT_EQ(hue(at({-1, 6, 5})), (sf::Rgba8{0, 1, 0, 1})) << "the first listed of two at one depth";
  EXPECT_EQ(hue(at({-3, 1.5f, 0})), (sf::Rgba8{0, 1, 1, 1})) << "the badge";
  const sf::Rgba8 red = at({-4, 0, 6}), pane = at({3, 0, 1});
  EXPECT_TRUE(pane.r == red.r && pane.g > 0 && pane.g == pane.b && pane.r > pane.g) << "the pane over the backdrop";
  for (size_t i = 0; i < backToFront.sizeBytes(); i += 4)
    ASSERT_FALSE(backToFront.data()[i] > 200 && backToFront.data()[i + 1] > 200 && backToFront.data()[i + 2] < 50)
        << "the background shows at pixel " << i / 4;
}

// Pictures: an opaque one hides what is drawn behind it after it (those pixels are not
// visited), one see-through texel is enough for the wall to show there; a sprite with
// see-through edges is drawn only where its texels show, every pixel of them.
TEST_F(FrameTest, OpaquePicturesHideWhatIsBehindAndSeeThroughTexelsShowIt) {
  auto picture = [](int w, int h, sf::Rgba8 c) { return std::make_shared<sf::Texture>(w, h, c); };
  auto draw = [&](std::shared_ptr<const sf::Texture> tableLook, std::shared_ptr<const sf::Texture> spriteLook) {
    BootWith([&](sf::Scene& s) {
      sf::Camera* cam = s.CreateObject("Camera")->AddComponent<sf::Camera>();
      cam->gameObject().SetLocalPosition({0, 0, -10});
      cam->backgroundColor = {1, 1, 0, 1};
      auto quad = [&](const char* name, const char* shape, sf::Vec3 at, std::shared_ptr<const sf::Texture> look) {
        sf::MeshDisplay* d = s.CreateObject(name)->AddComponent<sf::MeshDisplay>();
        d->mesh = shape;
        d->gameObject().SetLocalPosition(at);
        auto m = std::make_shared<sf::Material>();
        m->texture = sf::TextureRef{"", std::move(look)};
        d->materials = {m};
      };
      // The table listed before the wall, as the shipped studio is.
      quad("Table", "quad 4 4", {0, 0, 2}, tableLook);
      quad("Wall", "quad 40 60", {0, 0, 6}, picture(2, 2, {200, 0, 0, 255}));
      sf::SpriteDisplay* sprite = s.CreateObject("Light")->AddComponent<sf::SpriteDisplay>();
      sprite->size = {4, 4};
      sprite->gameObject().SetLocalPosition({-4, 4, 1});
      sprite->sprite = sf::TextureRef{"", std::move(spriteLook)};
    });
    sf::Renderer r(assets);
    return Draw(r);
  };
  auto holed = picture(4, 4, {0, 0, 220, 255});
  holed->Set(1, 1, {0, 0, 220, 0});
  auto dot = picture(8, 8, {0, 0, 0, 0});
  dot->Set(6, 1, {0, 240, 0, 255});
  auto dotAndFaint = std::make_shared<sf::Texture>(*dot);
  dotAndFaint->Set(0, 7, {0, 0, 0, 1});  // the same picture to see, but its edges all show
  const sf::Texture whole = draw(picture(4, 4, {0, 0, 220, 255}), dotAndFaint);
  const sf::Texture holes = draw(holed, dot);
  // Nothing else is green: the wall and table have none, and the faint texel is black.
  int wallInHole = 0, green = 0, sprite = 0, cut = 0;
  for (int y = 0; y < holes.height(); ++y)
    for (int x = 0; x < holes.width(); ++x) {
      const sf::Rgba8 a = whole.At(x, y), b = holes.At(x, y);
      ASSERT_FALSE(b.r > 200 && b.g > 200 && b.b < 50) << "the background shows at " << x << ", " << y;
      wallInHole += a.b > 150 && b.r > 100 && b.g < 50 && b.b < 150;
      green += b.g > 100;
      if (a.g > 0) ++sprite, cut += a != b;
    }
  EXPECT_GT(wallInHole, 100) << "the wall, lit, shows through the see-through texel";
  EXPECT_GT(green, 100) << "the sprite's one texel shows";
  EXPECT_EQ(cut, 0) << "of " << sprite << " pixels it reaches, however little of the sprite shows";
}

// A see-through picture whose shown texels lie in two far corners (a cut of the preview with
// two spots left to paint) redraws, as it shows or hides, only the blocks around those spots,
// not the whole rectangle between them; each frame equals the frame drawn whole.
TEST_F(FrameTest, ASparsePictureShowingOrHidingRedrawsOnlyNearItsShownTexels) {
  auto spots = std::make_shared<sf::Texture>(128, 128);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) {
      spots->Set(2 + x, 3 + y, {0, 200, 0, 255});
      spots->Set(118 + x, 119 + y, {0, 0, 200, 160});
    }
  sf::SpriteDisplay* sprite = nullptr;
  BootWith([&](sf::Scene& s) {
    sf::Camera* cam = s.CreateObject("Camera")->AddComponent<sf::Camera>();
    cam->gameObject().SetLocalPosition({0, 0, -10});
    sf::MeshDisplay* wall = s.CreateObject("Wall")->AddComponent<sf::MeshDisplay>();
    wall->mesh = "quad 40 60";
    wall->gameObject().SetLocalPosition({0, 0, 6});
    sprite = s.CreateObject("Cut")->AddComponent<sf::SpriteDisplay>();
    sprite->size = {8, 8};
    sprite->gameObject().SetLocalPosition({0, 0, 1});
    sprite->sprite = sf::TextureRef{"", spots};
  });
  sf::Renderer regions(assets), whole(assets);
  whole.SetAlwaysFull(true);
  sf::Texture byRegions, wholeFrame;
  regions.Render(engine, byRegions);
  for (bool shown : {false, true, false}) {
    sprite->gameObject().SetActive(shown);
    const int64_t drawn = regions.Render(engine, byRegions).pixels;
    whole.Render(engine, wholeFrame);
    EXPECT_TRUE(byRegions == wholeFrame) << (shown ? "showing" : "hiding");
    // The picture spans about 600 x 600 pixels (the rectangle of its shown texels, more than
    // half the frame's tiles, redrew the whole frame); its two spots' tiles about 16,000.
    EXPECT_GT(drawn, 0);
    EXPECT_LT(drawn, 40000) << (shown ? "showing" : "hiding") << ": " << drawn << " pixels";
  }
}

TEST_F(FrameTest, InterfaceKeepsItsAnchorsOnATallerScreenAndTapsFindTheTopButton) {
  sf::Button *under = nullptr, *top = nullptr;
  sf::GameObject* caption = nullptr;
  BootWith([&](sf::Scene& s) {
    sf::GameObject* canvas = s.CreateObject("Canvas");
    canvas->AddComponent<sf::Canvas>();
    caption = s.CreateObject("Caption", canvas);
    caption->AddComponent<sf::Text>()->text = "Level 3";
    auto* rect = caption->AddComponent<sf::UIRect>();
    rect->anchor = {0.5f, 1};
    rect->size = {600, 100};
    caption->SetLocalPosition({0, -100, 0});
    under = s.CreateObject("Under", canvas)->AddComponent<sf::Button>();
    top = s.CreateObject("Top", canvas)->AddComponent<sf::Button>();
    top->gameObject().SetLocalPosition({200, 0, 0});
  });
  engine.SetScreenSize(540, 1400);  // taller than 9:16: the reference area grows in height
  sf::Renderer r(assets);
  std::vector<sf::UiItem> items = r.Layout(engine);
  ASSERT_EQ(items.size(), 4u);
  const sf::UiItem& cap = items[1];
  EXPECT_NEAR(cap.rect.y0, 0.5f * 50, 1e-3) << "100 reference pixels from the top, at half scale";
  EXPECT_NEAR(cap.rect.x1 - cap.rect.x0, 300, 1e-3);
  // The two buttons overlap; the later one is on top.
  EXPECT_EQ(r.ButtonAt(engine, {290, 700}), top);
  EXPECT_EQ(r.ButtonAt(engine, {180, 700}), under);
  top->SetInteractable(false);
  EXPECT_EQ(r.ButtonAt(engine, {290, 700}), nullptr) << "a button that does not answer still covers";
  EXPECT_EQ(r.ButtonAt(engine, {10, 10}), nullptr);

  // Pressed and disabled looks differ from the normal one; text is drawn.
  sf::Texture disabled = Draw(r);
  top->SetInteractable(true);
  sf::Texture normal = Draw(r);
  engine.input().SetTouches({sf::Touch{sf::TouchPhase::Stationary, {370, 700}, {}}});
  sf::Texture pressed = Draw(r);
  EXPECT_NE(Px(normal, 370, 700), Px(disabled, 370, 700));
  EXPECT_NE(Px(normal, 370, 700), Px(pressed, 370, 700));
  int inked = 0;
  for (int x = 120; x < 420; ++x)
    for (int y = 25; y < 75; ++y) inked += Px(normal, x, y).r < 100;
  EXPECT_GT(inked, 200) << "the caption's letters";
}

// An opaque panel over the whole screen (a level's curtain) leaves nothing of what lies under
// it, which is then not drawn, while what comes after it still is; once it lets the world
// through again the frame is the one a fresh renderer draws whole.
TEST_F(FrameTest, ACurtainOverTheWholeScreenHidesTheWorldUntilItLifts) {
  sf::Image* curtain = nullptr;
  BootWith([&](sf::Scene& s) {
    sf::Camera* cam = s.CreateObject("Camera")->AddComponent<sf::Camera>();
    cam->gameObject().SetLocalPosition({0, 0, -10});
    cam->backgroundColor = {1, 0, 0, 1};
    sf::GameObject* canvas = s.CreateObject("Canvas");
    canvas->AddComponent<sf::Canvas>();
    sf::GameObject* c = s.CreateObject("Curtain", canvas);
    curtain = c->AddComponent<sf::Image>();
    curtain->color = {0, 0, 1, 1};
    c->AddComponent<sf::UIRect>()->size = {4000, 6000};
    sf::GameObject* caption = s.CreateObject("Caption", canvas);
    caption->AddComponent<sf::Text>()->text = "Level 1";
    caption->AddComponent<sf::UIRect>()->size = {600, 100};
  });
  sf::Renderer r(assets);
  sf::Texture covered = Draw(r);
  EXPECT_TRUE(AllOpaque(covered));
  EXPECT_EQ(Px(covered, 0, 0), (sf::Rgba8{0, 0, 255, 255}));
  EXPECT_EQ(Px(covered, 539, 959), (sf::Rgba8{0, 0, 255, 255}));
  int inked = 0;
  for (int x = 170; x < 370; ++x)
    for (int y = 455; y < 505; ++y) inked += Px(covered, x, y) != sf::Rgba8{0, 0, 255, 255};
  EXPECT_GT(inked, 100) << "the caption over the curtain";

  curtain->color.a = 0.5f;
  sf::Texture lifting = covered;
  r.Render(engine, lifting);
  EXPECT_EQ(Px(lifting, 0, 0), (sf::Rgba8{127, 0, 128, 255})) << "the background through the curtain";
  sf::Renderer fresh(assets);
  EXPECT_EQ(lifting, Draw(fresh));
}

// A stretched group spans its parent, so its children anchor to the screen's edges; on a
// screen wider than tall a canvas with a landscape reference lays out at that size, each
// object where its LandscapeRect says, the others as in portrait.
TEST_F(FrameTest, StretchedGroupsPinToTheEdgesAndLandscapeHasItsOwnPlaces) {
  sf::GameObject *corner = nullptr, *plain = nullptr;
  BootWith([&](sf::Scene& s) {
    sf::GameObject* canvas = s.CreateObject("Canvas");
    auto* c = canvas->AddComponent<sf::Canvas>();
    c->landscapeWidth = 1920, c->landscapeHeight = 1080;
    sf::GameObject* group = s.CreateObject("Group", canvas);
    group->AddComponent<sf::UIRect>()->stretch = true;
    corner = s.CreateObject("Corner", group);
    corner->AddComponent<sf::Button>();
    auto* rect = corner->AddComponent<sf::UIRect>();
    rect->anchor = {0, 1}, rect->size = {200, 100};
    corner->SetLocalPosition({100, -50, 0});  // its top left corner at the screen's
    auto* land = corner->AddComponent<sf::LandscapeRect>();
    land->anchor = {1, 0}, land->position = {-150, 100}, land->size = {300, 0};
    plain = s.CreateObject("Plain", canvas);
    plain->AddComponent<sf::Button>();
  });
  struct Case {
    int w, h;
    sf::RectF corner, plain;
  };
  const std::vector<Case> cases = {
      // Portrait, taller than the reference: pinned to the top, whatever the height.
      {540, 1400, {0, 0, 100, 50}, {130, 662.5f, 410, 737.5f}},
      // Landscape at the landscape reference's scale (1/3): bottom right, 300 x 100 there.
      {640, 360, {540, 310, 640, 343.333f}, {226.667f, 155, 413.333f, 205}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    engine.SetScreenSize(c.w, c.h);
    sf::Renderer r(assets);
    for (const sf::UiItem& item : r.Layout(engine)) {
      if (item.object != corner && item.object != plain) continue;
      const sf::RectF want = item.object == corner ? c.corner : c.plain;
      EXPECT_NEAR(item.rect.x0, want.x0, 1e-3) << item.object->name();
      EXPECT_NEAR(item.rect.y0, want.y0, 1e-3) << item.object->name();
      EXPECT_NEAR(item.rect.x1, want.x1, 1e-3) << item.object->name();
      EXPECT_NEAR(item.rect.y1, want.y1, 1e-3) << item.object->name();
    }
  }
}

// An advert on show is drawn over everything; until it may be closed its corner counts down,
// then holds the close button, and only a tap that goes down and lifts on that button closes
// it. The game's buttons beneath take no tap meanwhile.
TEST_F(FrameTest, AnAdvertCoversTheGameAndOnlyItsCloseButtonTakesATap) {
  sf::Button* under = nullptr;
  int pressed = 0;
  BootWith([&](sf::Scene& s) {
    sf::GameObject* canvas = s.CreateObject("Canvas");
    canvas->AddComponent<sf::Canvas>();
    under = s.CreateObject("Under", canvas)->AddComponent<sf::Button>();
    under->gameObject().AddComponent<sf::UIRect>()->size = {1080, 1920};  // the whole screen
    under->onClick.AddListener(nullptr, "Count", [&] { ++pressed; });
    s.CreateObject("Stray")->AddComponent<sf::AdOverlay>();  // no network shows it
  });
  sf::SimulatedAds& ads = *sf::Ads::Simulated(engine);
  ads.settings.loadDelay = 0;
  ads.settings.closableAfter = 0.25;
  ads.settings.rewardedSeconds = 2;
  auto advert = ads.CreateAdvert(sf::AdKind::Rewarded, "sim/rewarded/a");
  ads.Load(advert);
  engine.Frame();
  sf::Renderer r(assets);
  sf::Taps taps(&r);
  const sf::Texture game = Draw(r);
  EXPECT_EQ(r.ButtonAt(engine, {270, 480}), under) << "an overlay that shows no advert covers nothing";
  ASSERT_TRUE(ads.Show(advert));
  engine.Frame();

  const sf::RectF box = sf::AdOverlayCloseBox(540, 960);
  const int cx = static_cast<int>((box.x0 + box.x1) / 2), cy = static_cast<int>((box.y0 + box.y1) / 2);
  const sf::Vec2 close{static_cast<float>(cx), static_cast<float>(960 - cy)};  // a touch, y up
  const sf::Texture counting = Draw(r);
  EXPECT_TRUE(AllOpaque(counting));
  EXPECT_LT(Px(counting, 270, 20).r, Px(game, 270, 20).r) << "the game is dimmed";
  EXPECT_NE(Px(counting, 270, 480), Px(game, 270, 480)) << "the advert's panel";
  EXPECT_EQ(r.ButtonAt(engine, {270, 480}), nullptr) << "the advert covers the game's buttons";
  // Too early: the close refuses and the advert stays.
  taps.Down(engine, close);
  EXPECT_FALSE(taps.Up(engine, close));
  EXPECT_NE(ads.showing(), nullptr);

  engine.RunFrames(3);
  ASSERT_TRUE(ads.showing()->canClose);
  const sf::Texture closable = Draw(r);
  EXPECT_NE(Px(closable, cx - 20, cy), Px(counting, cx - 20, cy)) << "the countdown became the close button";
  EXPECT_EQ(Px(closable, cx - 20, cy), (sf::Rgba8{255, 255, 255, 255}));
  // Down on the button but lifted elsewhere, or down elsewhere and lifted on it: nothing.
  taps.Down(engine, close);
  EXPECT_FALSE(taps.Up(engine, {270, 480}));
  taps.Down(engine, {270, 480});
  EXPECT_FALSE(taps.Up(engine, close));
  EXPECT_NE(ads.showing(), nullptr);
  EXPECT_EQ(pressed, 0);
  // A whole tap on it closes the advert, unrewarded, and the game answers taps again.
  EXPECT_FALSE(taps.Touch(engine, {sf::TouchPhase::Began, close, {}}));
  EXPECT_TRUE(taps.Touch(engine, {sf::TouchPhase::Ended, close, {}}));
  EXPECT_EQ(ads.showing(), nullptr);
  engine.Frame();
  EXPECT_TRUE(Draw(r) == game);
  taps.Down(engine, {270, 480});
  EXPECT_TRUE(taps.Up(engine, {270, 480}));
  EXPECT_EQ(pressed, 1);
}

TEST_F(FrameTest, AMissingFontIsReportedOnceAndTheRestIsDrawn) {
  BootWith([&](sf::Scene& s) {
    s.CreateObject("Label")->AddComponent<sf::Text>()->text = "$120";
    s.CreateObject("Go")->AddComponent<sf::Button>();
  });
  sf::Renderer r(sf::RenderAssets{});
  Draw(r);
  sf::Texture frame = Draw(r);
  EXPECT_EQ(engine.TakeLog(), std::vector<std::string>{"render: fonts/DejaVuSans-Bold.ttf: missing; text is not drawn"});
  EXPECT_NE(Px(frame, 270, 480), Px(frame, 5, 5)) << "the button is still drawn";
}

}  // namespace
}  // namespace sftest
