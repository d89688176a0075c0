#include "platform/paint/paint_raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace sf {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

constexpr Rgba8 kWhite{255, 255, 255, 255};
constexpr Rgba8 kRed{255, 0, 0, 255};

std::vector<SimdPath> SupportedPaths() {
  std::vector<SimdPath> paths;
  for (SimdPath p : {SimdPath::kReference, SimdPath::kPortable, SimdPath::kSse2,
                       SimdPath::kAvx2}) {
    if (SimdPathSupported(p)) paths.push_back(p);
  }
  return paths;
}

PaintSurface OnPath(Texture texture, SimdPath path) {
  PaintSurface s(std::move(texture));
  EXPECT_TRUE(s.SetSimdPath(path));
  return s;
}

Texture Noise(int w, int h, uint32_t seed) {
  std::mt19937 rng(seed);
  Texture t(w, h);
  for (size_t i = 0; i < t.sizeBytes(); ++i) t.data()[i] = static_cast<uint8_t>(rng() >> 24);
  return t;
}

PaintBrush Brush(PaintColor color, float radius, float hardness, float opacity = 1.0f) {
  PaintBrush b;
  b.color = color;
  b.radius = radius;
  b.hardness = hardness;
  b.opacity = opacity;
  return b;
}

// Squared, so callers compare against r * r and need no square root. Pixel (3, 4) against centre
// (2.5, 5.25) has dx = 1 and dy = -0.75, giving 1.5625.
double CentreDistance2(int x, int y, double cx, double cy) {
  const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
  return dx * dx + dy * dy;
}

TEST(PaintRasterTest, HardDabPaintsExactlyThePixelsWhoseCentreLiesInside) {
  const struct {
    float x, y, r;
  } dabs[] = {{4, 4, 2}, {2.5f, 5.25f, 1.75f}, {0, 0, 3}};  // the second has centres on the rim
  for (SimdPath path : SupportedPaths()) {
    for (const auto& d : dabs) {
      PaintSurface s = OnPath(Texture(8, 8, kWhite), path);
      s.StampDab(d.x, d.y, Brush({1, 0, 0, 1}, d.r, 1.0f));
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
          const bool inside = CentreDistance2(x, y, d.x, d.y) < double{d.r} * d.r;
          EXPECT_EQ(s.texture().At(x, y), inside ? kRed : kWhite)
              << SimdPathName(path) << " dab " << d.x << "," << d.y << " pixel " << x << ","
              << y;
        }
      }
    }
  }
}

TEST(PaintRasterTest, SoftEdgesFallMonotonicallyAndHardnessOnlyAddsPaint) {
  const float hardnesses[] = {0.0f, 0.3f, 0.6f, 0.9f, 1.0f};
  Texture previous;
  for (float h : hardnesses) {
    PaintSurface s(Texture(64, 64, {0, 0, 0, 255}));
    s.StampDab(32, 32, Brush({1, 1, 1, 1}, 24, h));
    const Texture& t = s.texture();
    EXPECT_EQ(t.At(32, 32).r, 255) << h;  // the centre takes the full colour in one pass
    for (int i = 0; i < 32; ++i) {
      EXPECT_EQ(t.At(32 + i, 32), t.At(31 - i, 32)) << "mirror " << h << " " << i;
      // Round: the column and the row through the centre agree to within a step.
      EXPECT_NEAR(t.At(32 + i, 32).r, t.At(32, 32 + i).r, 1) << h << " " << i;
      if (i > 0) {
        EXPECT_LE(t.At(32 + i, 32).r, t.At(31 + i, 32).r) << h << " " << i;
      }
    }
    EXPECT_EQ(t.At(32 + 24, 32).r, 0) << h;  // at the radius: untouched
    if (h == 0.0f) {
      const int mid = t.At(32 + 12, 32).r;
      EXPECT_GT(mid, 60);
      EXPECT_LT(mid, 250);
    }
    if (!previous.empty()) {
      for (size_t i = 0; i < t.sizeBytes(); ++i) ASSERT_GE(t.data()[i], previous.data()[i]) << h;
    }
    previous = t;
  }
}

TEST(PaintRasterTest, MaskZeroKeepsEveryPixelExactly) {
  // A 4x4 mask over a 16x16 sheet: its left half allows, its right half forbids.
  Texture mask(4, 4, {0, 0, 0, 255});
  for (int y = 0; y < 4; ++y) {
    mask.Set(0, y, kWhite);
    mask.Set(1, y, kWhite);
  }
  const Texture original = Noise(16, 16, 7);
  for (SimdPath path : SupportedPaths()) {
    PaintSurface s = OnPath(original, path);
    s.SetMask(mask);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> pos(-4.0f, 20.0f), radius(0.5f, 12.0f);
    for (int i = 0; i < 200; ++i) {
      s.StampDab(pos(rng), pos(rng), Brush({0.2f, 0.9f, 0.4f, 1}, radius(rng), 0.5f, 0.8f));
    }
    bool leftChanged = false;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        if (x >= 8) {
          ASSERT_EQ(s.texture().At(x, y), original.At(x, y)) << SimdPathName(path);
        } else {
          leftChanged |= !(s.texture().At(x, y) == original.At(x, y));
        }
      }
    }
    EXPECT_TRUE(leftChanged) << SimdPathName(path);
  }
}

TEST(PaintRasterTest, HalfMaskGivesHalfThePaint) {
  PaintSurface s(Texture(4, 4, kWhite));
  // The single texel stretches over the whole sheet, and the hard brush of radius 10 covers all of
  // it, so the mask alone lowers the coverage.
  s.SetMask(Texture(1, 1, {128, 128, 128, 255}));
  ASSERT_EQ(s.MaskAt(0, 0), 128);
  s.StampDab(2, 2, Brush({0, 0, 0, 1}, 10, 1.0f));
  // Coverage (65534 * 128 * 257) >> 24 = 128: 255 - ceil(255 * 128 / 256) = 127.
  EXPECT_EQ(s.texture().At(1, 1), (Rgba8{127, 127, 127, 255}));
}

TEST(PaintRasterTest, MaskIsSampledAtPixelCentresFromTheChosenChannel) {
  PaintSurface s(Texture(5, 1));
  Texture twoTexels(2, 1, {0, 0, 0, 255});
  twoTexels.Set(1, 0, kWhite);
  s.SetMask(twoTexels);
  const uint8_t expected[5] = {0, 0, 255, 255, 255};  // the middle pixel's centre is on the right
  for (int x = 0; x < 5; ++x) EXPECT_EQ(s.MaskAt(x, 0), expected[x]) << x;

  const struct {
    MaskChannel channel;
    uint8_t value;
  } channels[] = {{MaskChannel::kLuminanceTimesAlpha, 59},
                  {MaskChannel::kLuminance, 117},
                  {MaskChannel::kRed, 200},
                  {MaskChannel::kAlpha, 128}};
  for (const auto& c : channels) {
    s.SetMask(Texture(3, 3, {200, 100, 50, 128}), c.channel);
    EXPECT_EQ(s.MaskAt(4, 0), c.value) << static_cast<int>(c.channel);
  }

  s.SetMask(Texture());
  EXPECT_FALSE(s.hasMask());  // an empty mask texture allows everywhere
  EXPECT_EQ(s.MaskAt(0, 0), 255);
  s.SetMask(twoTexels);
  s.SetTexture(Texture(6, 1));
  EXPECT_FALSE(s.hasMask());  // a sheet of another size drops the mask
}

TEST(PaintRasterTest, RepeatedPassesReachTheFullColorExactly) {
  const Rgba8 start{10, 200, 254, 0};
  const PaintBrush brush = Brush({0.5f, 0.1f, 1.0f, 1.0f}, 7, 0.0f, 0.05f);
  const Rgba8 target{128, 26, 255, 255};
  ASSERT_EQ(ToRgba8(brush.color), (Rgba8{128, 26, 255, 255}));
  for (SimdPath path : SupportedPaths()) {
    PaintSurface s = OnPath(Texture(16, 16, start), path);
    for (int pass = 0; pass < 600; ++pass) {
      const Texture before = s.texture();
      s.StampDab(8, 8, brush);
      for (size_t i = 0; i < before.sizeBytes(); ++i) {
        const int goal = (&target.r)[i % 4], was = before.data()[i], now = s.texture().data()[i];
        // Every step moves toward the target and never past it.
        ASSERT_TRUE(was <= goal ? (now >= was && now <= goal) : (now <= was && now >= goal));
      }
    }
    int full = 0;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        const Rgba8 p = s.texture().At(x, y);
        ASSERT_TRUE(p == target || p == start) << x << "," << y;
        full += p == target;
        if (CentreDistance2(x, y, 8, 8) < 5.0 * 5.0) {
          EXPECT_EQ(p, target) << x << "," << y;
        }
      }
    }
    EXPECT_GT(full, 90);
  }
}

TEST(PaintRasterTest, TheWeakestPaintStillMovesOneStep) {
  // Strength 1.5 / 256 gives coverage 1 at the centre: each channel moves one step.
  for (SimdPath path : SupportedPaths()) {
    PaintSurface s = OnPath(Texture(3, 3, {254, 1, 100, 254}), path);
    s.StampDab(1.5f, 1.5f, Brush({1, 0, 100.0f / 255, 1}, 1, 1.0f, 1.5f / 256));
    EXPECT_EQ(s.texture().At(1, 1), (Rgba8{255, 0, 100, 255})) << SimdPathName(path);
  }
}

// Colour bytes are the nearest integer to 255 v, halves rounded up, on every machine.
TEST(PaintRasterTest, ColorBytesRoundToNearest) {
  for (int step = 0; step <= 255; ++step) {
    const auto k = static_cast<float>(step);
    for (float v : {(k - 0.5f) / 255.0f, k / 255.0f, (k + 0.5f) / 255.0f,
                    std::nextafter((k + 0.5f) / 255.0f, 0.0f)}) {
      if (v < 0.0f || v > 1.0f) continue;
      const auto expected = static_cast<uint8_t>(std::lround(static_cast<double>(v) * 255.0));
      EXPECT_EQ(ToRgba8({v, 0, 0, 1}).r, expected) << v;
    }
  }
}

// A surface keeps what the last brush comes to; any one setting changed must take effect.
TEST(PaintRasterTest, ChangingOneBrushSettingBetweenDabsTakesEffect) {
  const PaintBrush first = Brush({0.2f, 0.6f, 0.9f, 1}, 5, 0.3f, 0.7f);
  std::vector<PaintBrush> changed(6, first);
  changed[0].radius = 7;
  changed[1].hardness = 0.9f;
  changed[2].opacity = 0.3f;
  changed[3].color.a = 0.4f;
  changed[4].speckle = 0.8f;
  changed[5].speckle = 0.8f;
  changed[5].speckleSize = 0.3f;
  for (const PaintBrush& second : changed) {
    // The same two separate dabs in either order: the second brush must not paint with
    // what the first came to.
    PaintSurface a(Texture(40, 20, kWhite)), b(Texture(40, 20, kWhite));
    a.StampDab(10, 10, first);
    a.StampDab(30, 10, second);
    b.StampDab(30, 10, second);
    b.StampDab(10, 10, first);
    EXPECT_EQ(a.texture(), b.texture());
  }
}

TEST(PaintRasterTest, BadNumbersAndEmptyInputsPaintNothing) {
  const PaintBrush good = Brush({1, 0, 0, 1}, 3, 0.5f);
  const struct {
    const char* what;
    float x, y;
    PaintBrush brush;
  } cases[] = {
      {"zero radius", 4, 4, Brush({1, 0, 0, 1}, 0, 0.5f)},
      {"negative radius", 4, 4, Brush({1, 0, 0, 1}, -3, 0.5f)},
      {"tiny radius", 4.5f, 4.5f, Brush({1, 0, 0, 1}, 1e-4f, 0.5f)},
      {"NaN radius", 4, 4, Brush({1, 0, 0, 1}, kNaN, 0.5f)},
      {"infinite radius", 4, 4, Brush({1, 0, 0, 1}, kInf, 0.5f)},
      {"NaN x", kNaN, 4, good},
      {"infinite y", 4, -kInf, good},
      {"far away", 1e30f, 4, good},
      {"NaN opacity", 4, 4, Brush({1, 0, 0, 1}, 3, 0.5f, kNaN)},
      {"zero opacity", 4, 4, Brush({1, 0, 0, 1}, 3, 0.5f, 0)},
      {"negative opacity", 4, 4, Brush({1, 0, 0, 1}, 3, 0.5f, -1)},
      {"NaN hardness", 4, 4, Brush({1, 0, 0, 1}, 3, kNaN)},
      {"NaN colour", 4, 4, Brush({kNaN, 0, 0, 1}, 3, 0.5f)},
      {"transparent colour", 4, 4, Brush({1, 0, 0, 0}, 3, 0.5f)},
  };
  for (SimdPath path : SupportedPaths()) {
    for (const auto& c : cases) {
      PaintSurface s = OnPath(Noise(8, 8, 1), path);
      const int id = s.AddCountedColor({1, 0, 0, 1});
      const int64_t before = s.MatchingPixels(id);
      const Texture original = s.texture();
      EXPECT_TRUE(s.StampDab(c.x, c.y, c.brush).empty()) << c.what;
      StrokeState stroke;
      EXPECT_TRUE(s.StampStroke(stroke, c.x, c.y, c.x, c.y, c.brush).empty()) << c.what;
      EXPECT_EQ(s.texture(), original) << c.what;
      EXPECT_EQ(s.MatchingPixels(id), before) << c.what;
    }
  }
  PaintSurface empty;
  EXPECT_TRUE(empty.StampDab(0, 0, good).empty());
  EXPECT_EQ(empty.Ratio(empty.AddCountedColor({1, 0, 0, 1})), 0.0f);
}

TEST(PaintRasterTest, DabsAcrossTheEdgesMatchTheReferenceAndStayInBounds) {
  // Runs under the asan preset as well: any read or write outside the sheet shows there.
  const struct {
    float x, y, r, hardness = 0.4f;
  } dabs[] = {{0, 0, 3},   {8, 8, 3},     {-2, 4, 3},  {4, 10.5f, 4}, {-0.5f, -0.5f, 1},
              {7.9f, 0.1f, 20}, {4, 4, 100}, {-30, 4, 3}, {4, 4, 1e7f},
              // Huge circles, their terms near the limits: inside, and hard rims across.
              {-2000, 4, 5000}, {-4996.3f, 4, 5000, 1.0f}, {4, 999995.0f, 1e6f, 0.9999f},
              // Either side of the radius where the vector spans leave floats for doubles.
              {4, 4, 16000}, {-15994.2f, 4, 16000, 1.0f}, {-16993.1f, 3, 17000, 1.0f}};
  for (SimdPath path : SupportedPaths()) {
    PaintSurface s = OnPath(Noise(8, 8, 5), path);
    PaintSurface ref = OnPath(Noise(8, 8, 5), SimdPath::kReference);
    for (const auto& d : dabs) {
      if (d.r >= 16000) {  // on a fresh sheet, where they must paint
        s = OnPath(Noise(8, 8, 6), path);
        ref = OnPath(Noise(8, 8, 6), SimdPath::kReference);
      }
      PaintBrush b = Brush({0.1f, 0.5f, 0.9f, 1}, d.r, d.hardness, 0.7f);
      // Dots reach past the circle, over the edges too; the huge ones stay plain, their rims
      // placed exactly (a speckled mist wanders r / 24).
      if ((&d - dabs) % 2 == 1 && d.r < 5000) {
        b.speckle = 1;
        b.speckleSize = 0.4f;
        b.seed = static_cast<uint32_t>(&d - dabs);
      }
      const Texture was = s.texture();
      const PixelRect rect = s.StampDab(d.x, d.y, b);
      EXPECT_EQ(rect, ref.StampDab(d.x, d.y, b));
      EXPECT_GE(rect.x0, 0);
      EXPECT_GE(rect.y0, 0);
      EXPECT_LE(rect.x1, 8);
      EXPECT_LE(rect.y1, 8);
      ASSERT_EQ(s.texture(), ref.texture()) << SimdPathName(path) << " " << d.x << "," << d.y;
      if (d.r >= 5000) {
        EXPECT_NE(s.texture(), was) << d.x;  // the huge ones do paint
      }
    }
    EXPECT_TRUE(s.StampDab(-30, 4, Brush({1, 1, 1, 1}, 3, 1)).empty());
  }
}

// Random dabs on sheets of awkward sizes, with and without masks of other sizes and speckle:
// every path paints the reference's bytes and keeps the reference's counts.
TEST(PaintRasterTest, EveryPathPaintsTheReferenceBytesAndCounts) {
  const struct {
    int w, h;
    bool masked;
  } sheets[] = {{1, 1, false}, {1, 9, true}, {9, 1, false}, {8, 8, true},
                {67, 45, false}, {67, 45, true}, {130, 3, true}};
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (const auto& sheet : sheets) {
    Texture mask = Noise(sheet.w / 2 + 3, sheet.h * 2 + 1, 9);
    for (size_t i = 0; i < mask.pixelCount(); ++i) {  // plenty of exact 0 and 255
      uint8_t* p = mask.data() + i * 4;
      if (p[0] < 80) p[0] = p[1] = p[2] = 0;
      if (p[0] > 180) p[0] = p[1] = p[2] = p[3] = 255;
    }
    PaintSurface ref(Noise(sheet.w, sheet.h, 2));
    ASSERT_TRUE(ref.SetSimdPath(SimdPath::kReference));
    std::vector<PaintSurface> others;
    for (SimdPath path : SupportedPaths()) others.push_back(OnPath(ref.texture(), path));
    std::vector<PaintSurface*> all = {&ref};
    for (PaintSurface& o : others) all.push_back(&o);
    for (PaintSurface* s : all) {
      if (sheet.masked) s->SetMask(mask, MaskChannel::kRed);
      s->AddCountedColor({1, 0, 0, 1}, 20);
      s->AddCountedColor({0, 0, 1, 1}, 0);
      s->AddCountedColor({0.5f, 0.5f, 0.5f, 1}, 60);
    }
    for (int i = 0; i < 300; ++i) {
      PaintBrush b;
      b.color = i % 3 == 0 ? PaintColor{1, 0, 0, 1}
                           : PaintColor{unit(rng), unit(rng), unit(rng), unit(rng) * 1.2f};
      if (i % 3 == 1) b.color = {0, 0, 1, 1};
      b.radius = 0.2f * std::pow(250.0f, unit(rng));
      b.hardness = i % 7 == 0 ? 1.0f : (i % 7 == 1 ? 0.0f : unit(rng));
      b.opacity = i % 5 == 0 ? 1.0f : unit(rng) * 1.1f;
      if (i % 4 == 1) {  // speckled: the dots, their seed and their counts
        b.speckle = unit(rng);
        b.speckleSize = unit(rng) * 0.6f;
        b.seed = static_cast<uint32_t>(rng());
      }
      const float x = unit(rng) * static_cast<float>(sheet.w + 20) - 10;
      const float y = unit(rng) * static_cast<float>(sheet.h + 20) - 10;
      const PixelRect rect = ref.StampDab(x, y, b);
      for (PaintSurface& o : others) {
        ASSERT_EQ(o.StampDab(x, y, b), rect);
        ASSERT_EQ(o.texture(), ref.texture())
            << SimdPathName(o.simdPath()) << " sheet " << sheet.w << "x" << sheet.h << " dab " << i;
        for (int id = 1; id <= 3; ++id) ASSERT_EQ(o.MatchingPixels(id), ref.MatchingPixels(id));
      }
    }
    for (int id = 1; id <= 3; ++id) EXPECT_EQ(ref.MatchingPixels(id), ref.RecountMatches(id));
  }
}

TEST(PaintRasterTest, CountsFollowEveryDabWithoutARecount) {
  Texture mask = Noise(10, 10, 4);  // alpha: noise on the right, fully open on the left
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 5; ++x) mask.data()[(y * 10 + x) * 4 + 3] = 255;
  }
  for (SimdPath path : SupportedPaths()) {
    PaintSurface s = OnPath(Texture(40, 30, kWhite), path);
    s.SetMask(mask, MaskChannel::kAlpha);
    const int red = s.AddCountedColor({1, 0, 0, 1});
    const int green = s.AddCountedColor({0, 1, 0, 1}, 30);
    const int white = s.AddCountedColor({1, 1, 1, 1});
    EXPECT_EQ(s.Ratio(white), 1.0f);
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> x(-5.0f, 45.0f), y(-5.0f, 35.0f), r(1.0f, 15.0f),
        unit(0.0f, 1.0f);
    for (int i = 0; i < 150; ++i) {
      const PaintColor c = i % 2 ? PaintColor{1, 0, 0, 1} : PaintColor{0, 1, 0, 1};
      s.StampDab(x(rng), y(rng), Brush(c, r(rng), unit(rng), unit(rng)));
      for (int id : {red, green, white}) {
        ASSERT_EQ(s.MatchingPixels(id), s.RecountMatches(id)) << SimdPathName(path) << i;
      }
    }
    EXPECT_GT(s.Ratio(red), 0.0f);
    EXPECT_GT(s.Ratio(green), 0.0f);
    EXPECT_LT(s.Ratio(white), 1.0f);
  }
}

TEST(PaintRasterTest, CountedColorMatchesWithinTheToleranceOnRgbOnly) {
  const struct {
    Rgba8 pixel;
    bool shows;
  } pixels[] = {
      {{255, 0, 0, 255}, true},  {{247, 8, 0, 255}, true},   {{255, 0, 8, 7}, true},
      {{255, 0, 0, 0}, true},    {{246, 0, 0, 255}, false},  {{255, 9, 0, 255}, false},
      {{255, 0, 9, 255}, false}, {{0, 0, 0, 255}, false},
  };
  Texture t(8, 2, kWhite);
  for (int i = 0; i < 8; ++i) t.Set(i, 0, pixels[i].pixel);
  for (SimdPath path : SupportedPaths()) {
    PaintSurface s = OnPath(t, path);
    const int id = s.AddCountedColor({1, 0, 0, 1});
    EXPECT_EQ(s.MatchingPixels(id), 4) << SimdPathName(path);
    EXPECT_FLOAT_EQ(s.Ratio(id), 4.0f / 16.0f);
    ASSERT_TRUE(s.SetCountedColor(id, {1, 0, 0, 1}, 0));
    EXPECT_EQ(s.MatchingPixels(id), 2);
    ASSERT_TRUE(s.SetCountedColor(id, {1, 1, 1, 1}, -5));  // clamped to 0
    EXPECT_EQ(s.MatchingPixels(id), 8);
    ASSERT_TRUE(s.SetCountedColor(id, {0, 0, 0, 1}, 1000));  // clamped to 255: everything
    EXPECT_EQ(s.Ratio(id), 1.0f);
  }
}

TEST(PaintRasterTest, CountedColorIdsAreBoundedAndNeverReused) {
  PaintSurface s(Texture(2, 2, kWhite));
  std::vector<int> ids;
  for (int i = 0; i < kMaxCountedColors; ++i) ids.push_back(s.AddCountedColor({1, 1, 1, 1}));
  EXPECT_EQ(s.AddCountedColor({1, 1, 1, 1}), -1);
  s.RemoveCountedColor(ids[3]);
  EXPECT_EQ(s.Ratio(ids[3]), 0.0f);
  EXPECT_FALSE(s.SetCountedColor(ids[3], {1, 1, 1, 1}));
  const int fresh = s.AddCountedColor({1, 1, 1, 1});
  EXPECT_GT(fresh, ids.back());
  EXPECT_EQ(s.Ratio(fresh), 1.0f);
  EXPECT_EQ(s.Ratio(-1), 0.0f);
}

TEST(PaintRasterTest, ReplacingOrFillingTheSheetRecounts) {
  PaintSurface s(Texture(4, 4, kWhite));
  const int red = s.AddCountedColor({1, 0, 0, 1});
  s.Fill(kRed);
  EXPECT_EQ(s.Ratio(red), 1.0f);
  Texture half(4, 2, kWhite);
  half.Set(0, 0, kRed);
  // The counted colour outlives a change of sheet size, unlike a mask, and its share is now taken
  // over 8 pixels.
  s.SetTexture(half);
  EXPECT_EQ(s.MatchingPixels(red), 1);
  EXPECT_EQ(s.CountedPixels(), 8);
}

// The spray's mist: soft from its core to the rim, low enough per dab to build up.
PaintBrush Mist(float radius) { return Brush({1, 1, 1, 1}, radius, 0.35f, 0.22f); }

TEST(PaintRasterTest, ASoftDabRampsOverSeveralPixelsWithNoStep) {
  for (const float r : {8.0f, 32.0f}) {
    const int side = static_cast<int>(2 * r) + 8, c = side / 2;
    PaintSurface s(Texture(side, side, {0, 0, 0, 255}));
    s.StampDab(static_cast<float>(c), static_cast<float>(c), Mist(r));
    const int centre = s.texture().At(c, c).r;
    EXPECT_NEAR(centre, 0.22 * 255, 1) << r;  // one dab lays the opacity's share
    int ramp = 0, steepest = 0;
    for (int i = 1; i < c; ++i) {
      const int was = s.texture().At(c + i - 1, c).r, now = s.texture().At(c + i, c).r;
      ASSERT_LE(now, was) << r << " " << i;
      steepest = std::max(steepest, was - now);
      ramp += now > 0 && now < centre;
    }
    // The edge falls over more than half the radius, never by more than a third at once.
    EXPECT_GE(ramp, static_cast<int>(r / 2)) << r;
    EXPECT_LE(steepest, centre / 3) << r;
  }
}

TEST(PaintRasterTest, EveryPassAddsPaintUntilTheColor) {
  PaintSurface s(Texture(160, 48, {0, 0, 0, 255}));
  int previous = 0;
  for (int pass = 1; pass <= 4; ++pass) {
    StrokeState stroke;
    s.StampStroke(stroke, 8, 24, 152, 24, Mist(16));
    const int now = s.texture().At(80, 24).r;
    EXPECT_GT(now, previous) << pass;
    if (pass == 1) {
      EXPECT_LT(now, 230) << "one pass must not reach the colour";
    }
    previous = now;
  }
  EXPECT_GE(previous, 250);
}

// The dots: which ones comes from the seed alone, the same on every path; they land about the
// rim, some beyond where the mist reaches, and none farther out than 1.15 r plus a dot.
TEST(PaintRasterTest, SpeckleComesFromTheSeedAndLandsAboutTheRim) {
  const float r = 40, c = 50.5f;
  PaintBrush brush = Mist(r);
  brush.speckle = 1;
  brush.speckleSize = 0.06f;
  const auto dab = [&](SimdPath path, uint32_t seed) {
    PaintSurface s = OnPath(Texture(101, 101, {0, 0, 0, 255}), path);
    PaintBrush b = brush;
    b.seed = seed;
    s.StampDab(c, c, b);
    return s.texture();
  };
  const Texture seven = dab(SimdPath::kReference, 7);
  EXPECT_NE(dab(SimdPath::kReference, 8), seven);
  for (SimdPath path : SupportedPaths()) EXPECT_EQ(dab(path, 7), seven) << SimdPathName(path);

  int beyond = 0;
  for (int y = 0; y < 101; ++y) {
    for (int x = 0; x < 101; ++x) {
      if (seven.At(x, y).r == 0) continue;
      const double d = std::sqrt(CentreDistance2(x, y, c, c));
      ASSERT_LT(d, 1.15 * r + 0.06 * r + 1) << x << "," << y;
      beyond += d > r + 2;  // past the mist, which may wander r / 24
    }
  }
  EXPECT_GT(beyond, 3);
  brush.speckle = 0;
  const Texture plain = dab(SimdPath::kReference, 7);
  for (int y = 0; y < 101; ++y) {
    for (int x = 0; x < 101; ++x) {
      if (CentreDistance2(x, y, c, c) > r * r) {
        ASSERT_EQ(plain.At(x, y).r, 0) << x << "," << y;
      }
    }
  }
}

TEST(PaintRasterTest, FastStrokeLeavesNoGaps) {
  // One stroke starts and ends off the sheet, one runs along the diagonal, and one goes from right
  // to left.
  const struct {
    float x0, y0, x1, y1;
  } strokes[] = {{-40, 16, 400, 16}, {0, 0, 255.9f, 31.9f}, {250, 31, 3, 1}};
  for (const auto& st : strokes) {
    PaintSurface s(Texture(256, 32, kWhite));
    StrokeState stroke;
    s.StampStroke(stroke, st.x0, st.y0, st.x1, st.y1, Brush({0, 0, 0, 1}, 3, 1.0f));
    // Every pixel whose centre lies within 2 px of the segment is painted.
    const double dx = st.x1 - st.x0, dy = st.y1 - st.y0, len2 = dx * dx + dy * dy;
    int checked = 0;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 256; ++x) {
        const double px = x + 0.5 - st.x0, py = y + 0.5 - st.y0;
        // The clamp picks the nearest point on the segment itself, so pixels beyond its ends are
        // measured from the end point.
        const double t = std::clamp((px * dx + py * dy) / len2, 0.0, 1.0);
        const double ex = px - t * dx, ey = py - t * dy;
        // Dabs of radius 3 lie 0.75 px apart, so midway between two the paint still reaches sqrt(9
        // - 0.14), about 2.98 px, to the side. A bound of 2 leaves room for rounding.
        if (ex * ex + ey * ey > 4.0) continue;
        ++checked;
        ASSERT_EQ(s.texture().At(x, y).r, 0) << x << "," << y;
      }
    }
    EXPECT_GT(checked, 200);
  }
}

TEST(PaintRasterTest, StrokeSpacingCarriesAcrossCalls) {
  // Spacing 0.25 * 4 = 1 px and steps of 0.25 px are exact in binary, so the dabs of many
  // short calls fall where one long call puts them, and soft low-opacity dabs show any
  // dab too many or too few.
  // Speckled, so each dab must also keep its own dots.
  PaintBrush brush = Brush({0, 0, 0, 1}, 4, 0.0f, 0.2f);
  brush.speckle = 0.5f;
  brush.speckleSize = 0.3f;
  brush.seed = 99;
  PaintSurface once(Texture(72, 16, kWhite)), pieces(Texture(72, 16, kWhite));
  StrokeState a, b;
  once.StampStroke(a, 0.5f, 8.5f, 60.5f, 8.5f, brush);
  for (int i = 0; i < 240; ++i) {
    const float from = 0.5f + 0.25f * static_cast<float>(i);
    pieces.StampStroke(b, from, 8.5f, from + 0.25f, 8.5f, brush);
  }
  EXPECT_EQ(once.texture(), pieces.texture());
  EXPECT_EQ(a.dabs, 61u);
  EXPECT_EQ(b.dabs, 61u);
  EXPECT_FLOAT_EQ(a.untilNextDab, 1.0f);
  EXPECT_FLOAT_EQ(b.untilNextDab, 1.0f);

  // Holding still adds no dabs; a new stroke starts with a dab at its first point.
  const Texture held = pieces.texture();
  for (int i = 0; i < 10; ++i) pieces.StampStroke(b, 60.5f, 8.5f, 60.5f, 8.5f, brush);
  EXPECT_EQ(pieces.texture(), held);
  b.Reset();
  EXPECT_FALSE(pieces.StampStroke(b, 60.5f, 8.5f, 60.5f, 8.5f, brush).empty());
  EXPECT_NE(pieces.texture(), held);
}

TEST(PaintRasterTest, LongJumpsStayCheapAndWildPointsEndTheStroke) {
  PaintSurface s(Texture(64, 64, kWhite));
  StrokeState stroke;
  // The stroke is about 25 million px long. At a spacing of at most 0.25 px, walking all of it
  // would take over 100 million dabs.
  const PaintBrush brush = Brush({0, 0, 0, 1}, 0.5f, 1.0f);
  // Far beyond the sheet on both sides, at the smallest spacing: only the crossing is walked.
  const PixelRect rect = s.StampStroke(stroke, -9e6f, -9e6f, 9e6f, 9e6f, brush);
  EXPECT_EQ(rect, (PixelRect{0, 0, 64, 64}));
  EXPECT_EQ(s.texture().At(0, 0).r, 0);
  EXPECT_EQ(s.texture().At(63, 63).r, 0);
  EXPECT_EQ(s.texture().At(63, 0).r, 255);
  // Skipping the far parts must still leave a valid distance to the next dab: above zero and
  // within one spacing.
  EXPECT_GT(stroke.untilNextDab, 0.0f);
  EXPECT_LE(stroke.untilNextDab, 0.25f);

  for (const float wild : {kNaN, kInf, 2e7f}) {
    // Set by hand for each value, since the call before leaves it false and the check after the
    // stamp would then prove nothing.
    stroke.started = true;
    EXPECT_TRUE(s.StampStroke(stroke, 10, 10, wild, 3, brush).empty());
    EXPECT_FALSE(stroke.started);  // the next point starts a new stroke
  }
}

}  // namespace
}  // namespace sf
