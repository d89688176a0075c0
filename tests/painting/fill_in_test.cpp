// The part of a spray step as the sheet sees it (painting/part_coverage.h) and the fill that
// finishes it when the step ends (platform/paint/fill_in.h), on small sheets whose masks have
// anti-aliased edges.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "painting/part_coverage.h"
#include "platform/core/simd.h"
#include "platform/paint/fill_in.h"

namespace sf {
namespace {

constexpr Rgba8 kPaper{240, 236, 226, 255};
constexpr Rgba8 kRed{211, 47, 47, 255};

Rgba8 At(const PaintSurface& s, int x, int y) { return s.texture().At(x, y); }

// An 8 x 4 mask: columns 0-1 forbid, 2 is a rim at 64, 3 a rim at 128, 4-7 allow.
Texture RimMask() {
  Texture m(8, 4, Rgba8{0, 0, 0, 255});
  for (int y = 0; y < 4; ++y) {
    m.Set(2, y, {64, 64, 64, 255});
    m.Set(3, y, {128, 128, 128, 255});
    for (int x = 4; x < 8; ++x) m.Set(x, y, {255, 255, 255, 255});
  }
  return m;
}

TEST(PartCoverage, TheRimCountsFromHalfInAndTheShareIsOfThePartAlone) {
  const std::vector<uint8_t> allowance = MaskAllowance(RimMask(), 8, 4);
  ASSERT_EQ(allowance.size(), 32u);
  EXPECT_EQ(allowance[2], 64);
  EXPECT_EQ(allowance[3], 128);
  PartCoverage part(allowance, 8, 4);
  EXPECT_EQ(part.texels(), 20) << "columns 3 to 7";
  Texture sheet(8, 4, kPaper);
  EXPECT_EQ(part.Share(sheet, kRed, 8), 0.0f);
  for (int x = 0; x < 8; ++x) sheet.Set(x, 0, kRed);  // row 0, outside texels included
  sheet.Set(2, 1, kRed);                                 // a rim texel outside the part
  sheet.Set(5, 2, Rgba8{219, 39, 55, 255});              // within the tolerance of 8
  sheet.Set(6, 2, Rgba8{220, 47, 47, 255});              // 9 steps off
  EXPECT_FLOAT_EQ(part.Share(sheet, kRed, 8), 6.0f / 20.0f);
  EXPECT_EQ(part.Share(Texture(4, 4, kRed), kRed, 8), 0.0f) << "a sheet of another size";
  EXPECT_EQ(PartCoverage(std::vector<uint8_t>(32, 0), 8, 4).Share(sheet, kRed, 8), 1.0f)
      << "nothing to paint";
}

TEST(PartCoverage, TheRemainingPreviewKeepsOnlyThePartStillToPaint) {
  PartCoverage part(MaskAllowance(RimMask(), 8, 4), 8, 4);
  Texture sheet(8, 4, kPaper);
  for (int y = 0; y < 4; ++y) sheet.Set(4, y, kRed);
  // A preview twice the sheet's size: each sheet texel under a 2 x 2 block.
  const Rgba8 pale{200, 100, 100, 255};
  Texture left = part.Remaining(Texture(16, 8, pale), sheet, kRed, 8);
  ASSERT_EQ(left.width(), 16);
  for (int x = 0; x < 16; ++x) {
    const bool kept = x / 2 == 3 || x / 2 >= 5;
    EXPECT_EQ(left.At(x, 5), kept ? pale : Rgba8{}) << x;
  }
}

// A part of several runs a row on an odd-sized sheet, half its texels painted near the colour,
// against the plain reckoning texel by texel: the share on every vector path (runs shorter
// and longer than a vector step, so the kernels' tails count too) and the cut for pictures
// smaller, larger and of other proportions than the sheet.
TEST(PartCoverage, ShareAndCutAgreeWithATexelByTexelCountAtAnySize) {
  constexpr int kW = 37, kH = 11;
  std::mt19937 rng(7);
  std::vector<uint8_t> allowance(kW * kH);
  for (uint8_t& a : allowance) a = rng() % 3 ? 255 : 0;
  Texture sheet(kW, kH, kPaper);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (rng() % 2) sheet.Set(x, y, Rgba8{static_cast<uint8_t>(205 + rng() % 14), 47, 50, 255});
  const PartCoverage part(allowance, kW, kH);
  const auto left = [&](int x, int y) {
    const size_t i = static_cast<size_t>(y) * kW + static_cast<size_t>(x);
    return allowance[i] >= kPartAllowance && !ShowsColor(sheet.data() + i * 4, kRed, 8);
  };
  int64_t shown = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      shown += allowance[static_cast<size_t>(y) * kW + static_cast<size_t>(x)] >= kPartAllowance && !left(x, y);
  const SimdPath before = ActiveSimdPath();
  for (SimdPath path : {SimdPath::kReference, SimdPath::kPortable, SimdPath::kSse2, SimdPath::kAvx2}) {
    if (!SetActiveSimdPath(path)) continue;
    EXPECT_FLOAT_EQ(part.Share(sheet, kRed, 8), static_cast<float>(shown) / static_cast<float>(part.texels()))
        << "path " << static_cast<int>(path);
  }
  SetActiveSimdPath(before);
  for (const auto& [w, h] :
       {std::pair{37, 11}, std::pair{16, 5}, std::pair{100, 30}, std::pair{5, 40}, std::pair{1, 1}}) {
    Texture picture(w, h);
    for (size_t i = 0; i < picture.sizeBytes(); ++i) picture.data()[i] = static_cast<uint8_t>(rng() >> 24);
    const Texture cut = part.Remaining(picture, sheet, kRed, 8);
    ASSERT_EQ(cut.width(), w);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int sx = (2 * x + 1) * kW / (2 * w), sy = (2 * y + 1) * kH / (2 * h);
        ASSERT_EQ(cut.At(x, y), left(sx, sy) ? picture.At(x, y) : Rgba8{}) << w << "x" << h << " at " << x << "," << y;
      }
  }
}

// Runs a fill in frames of `dt` and checks, at every frame, that the counted colours agree
// with a recount.
void RunChecked(FillIn& fill, PaintSurface& s, float dt, int frames, const std::vector<int>& ids) {
  for (int f = 0; f < frames; ++f) {
    fill.Advance(s, dt);
    for (int id : ids) ASSERT_EQ(s.MatchingPixels(id), s.RecountMatches(id)) << "frame " << f;
  }
}

TEST(FillIn, FillsWhatIsLeftWithinItsTimeAndKeepsTheCountsRight) {
  PaintSurface s(Texture(8, 4, kPaper));
  const int red = s.AddCountedColor({211 / 255.0f, 47 / 255.0f, 47 / 255.0f, 1});
  const int paper = s.AddCountedColor({240 / 255.0f, 236 / 255.0f, 226 / 255.0f, 1});
  s.SetMask(RimMask());
  // Painted already, and painted near enough: both left alone.
  Texture t = s.texture();
  t.Set(6, 1, kRed);
  t.Set(7, 1, Rgba8{215, 50, 44, 255});
  s.SetTexture(t);
  const std::vector<uint8_t> allowance = MaskAllowance(RimMask(), 8, 4);
  FillIn fill(s, allowance, kRed, 8, 0.25f);
  EXPECT_EQ(fill.texels(), 4u * 6 - 2);

  RunChecked(fill, s, 1.0f / 60, 7, {red, paper});
  const Rgba8 half = At(s, 5, 0);
  EXPECT_GT(half.r, kRed.r);
  EXPECT_LT(half.r, kPaper.r) << "partway after 7 of 15 frames";
  RunChecked(fill, s, 1.0f / 60, 8, {red, paper});
  EXPECT_TRUE(fill.done()) << "15 frames make 0.25 s";
  for (int y = 0; y < 4; ++y) {
    EXPECT_EQ(At(s, 0, y), kPaper) << "no allowance, no fill";
    EXPECT_EQ(At(s, 3, y), kRed) << "half in: the whole colour";
    EXPECT_EQ(At(s, 5, y), kRed);
  }
  EXPECT_EQ(At(s, 7, 1), (Rgba8{215, 50, 44, 255}));
  // The rim at 64 takes about half the way: 240 + (211 - 240) * 128 / 255.
  EXPECT_EQ(At(s, 2, 0), (Rgba8{225, 141, 136, 255}));
  EXPECT_EQ(PartCoverage(allowance, 8, 4).Share(s.texture(), kRed, 8), 1.0f);
}

TEST(FillIn, OtherPaintWinsTheSameColorGoesOnAndAnotherSheetEndsIt) {
  PaintSurface s(Texture(8, 4, kPaper));
  const std::vector<uint8_t> allowance = MaskAllowance(RimMask(), 8, 4);
  // A faint dab over the whole sheet while the fill runs: blue stays, a touch of red (the
  // same spray still at work) is carried on to the colour.
  for (Rgba8 other : {Rgba8{0, 0, 255, 255}, kRed}) {
    s.SetTexture(Texture(8, 4, kPaper));
    FillIn fill(s, allowance, kRed, 8, 0.25f);
    fill.Advance(s, 0.1f);
    PaintBrush brush;
    brush.color = {other.r / 255.0f, other.g / 255.0f, other.b / 255.0f, 1};
    brush.radius = 100;
    brush.hardness = 1;
    brush.opacity = 0.2f;
    s.StampDab(4, 2, brush);
    const Rgba8 dabbed = At(s, 5, 1);
    fill.Advance(s, 0.2f);
    EXPECT_TRUE(fill.done());
    EXPECT_EQ(At(s, 5, 1), other == kRed ? kRed : dabbed);
  }

  FillIn other(s, allowance, kRed, 8, 0.25f);
  ASSERT_FALSE(other.done());
  s.SetTexture(Texture(4, 4, kPaper));
  EXPECT_TRUE(other.Advance(s, 0.1f).empty());
  EXPECT_TRUE(other.done());
  EXPECT_EQ(At(s, 2, 2), kPaper);
}

TEST(FillIn, SameFramesSameBytesAndNoTimeFillsAtOnce) {
  struct Row {
    float duration, dt;
    int frames;
  };
  for (const Row& r : {Row{0.25f, 1.0f / 60, 15}, Row{0.25f, 0.1f, 3}, Row{0, 1.0f / 60, 1}, Row{-1, 0, 1}}) {
    Texture first;
    for (int run = 0; run < 2; ++run) {
      PaintSurface s(Texture(8, 4, kPaper));
      FillIn fill(s, MaskAllowance(RimMask(), 8, 4), kRed, 8, r.duration);
      for (int f = 0; f < r.frames; ++f) fill.Advance(s, r.dt);
      EXPECT_TRUE(fill.done()) << r.duration << " " << r.dt;
      EXPECT_EQ(At(s, 6, 3), kRed);
      if (run == 0) first = s.texture();
      else EXPECT_TRUE(first == s.texture());
    }
  }
}

}  // namespace
}  // namespace sf
