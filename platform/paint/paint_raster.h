#pragma once
// Painting into CPU textures: soft masked dabs, strokes of evenly spaced dabs, and the
// share of a texture that shows a colour, kept up to date by every dab. Everything here is
// in texture pixels; turning a paint sphere's radius in scene units into pixels is the
// caller's business. docs/painting.md gives the exact arithmetic.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/simd.h"
#include "platform/paint/change_log.h"
#include "platform/paint/texture.h"

namespace sf {

// Four floats, 0 to 1, like every colour of the game.
struct PaintColor {
  float r = 0, g = 0, b = 0, a = 1;
};

// The 8-bit colour a paint colour stands for: each channel clamped to [0, 1] (NaN as 0)
// and rounded to nearest.
Rgba8 ToRgba8(PaintColor color);

// How a mask texture says how much paint a sheet pixel may take (0 none, 255 all).
enum class MaskChannel : uint8_t {
  kLuminanceTimesAlpha,  // white opaque allows; black or transparent forbids
  kLuminance,
  kRed,
  kAlpha,
};

// What a paint sphere hands to the raster, in pixels.
struct PaintBrush {
  PaintColor color;
  float radius = 8;        // pixels
  float opacity = 1;       // 0 to 1; multiplied by color.a
  float hardness = 0.5f;   // 0 soft from the centre out, 1 a hard edge
  float spacing = 0.25f;   // distance between the dabs of a stroke, as a share of the radius
  // Fine dots scattered about the rim, as a spray can's droplets land beside its mist: 0
  // none, 1 the most (kMaxSpeckleDots a dab). The seed picks them, the same on every path.
  float speckle = 0;
  float speckleSize = 0.06f;  // the largest dot's radius, as a share of the radius
  uint32_t seed = 0;
};

// The seed of a stroke's dab number `index`: every dab scatters its own dots.
uint32_t SpeckleSeed(uint32_t seed, uint32_t index);

// Where a stroke stands between calls, so the dabs keep their spacing across frames.
struct StrokeState {
  bool started = false;
  float untilNextDab = 0;  // pixels still to travel before the next dab
  uint32_t dabs = 0;       // dabs laid so far; dab k takes SpeckleSeed(brush.seed, k)
  void Reset() { *this = {}; }
};

inline constexpr int kDefaultColorTolerance = 8;  // in 8-bit steps, per channel
inline constexpr int kMaxCountedColors = 8;
inline constexpr float kMinDabRadius = 1.0f / 256.0f;
inline constexpr float kMaxDabRadius = 1.0e6f;       // larger radii paint as this one
inline constexpr float kMaxStrokeCoordinate = 1.0e7f;  // farther stroke points end the stroke
inline constexpr int kMaxSpeckleDots = 24;
inline constexpr float kMaxSpeckleSize = 0.5f;

// How many of `count` RGBA8 pixels show `color` as a counted colour does (r, g and b each
// within `tolerance`, clamped to [0, 255]; alpha not compared), by the count kernels of
// `path`: for readers that count a part of a sheet (a step's part, run by run).
int64_t CountShowing(const uint8_t* pixels, size_t count, Rgba8 color, int tolerance, SimdPath path = ActiveSimdPath());

// A paintable sheet: its texture, the paint mask in force and the counted colours.
//
// Counted colours: a pixel shows a counted colour when each of r, g and b lies within the
// tolerance of the colour's 8-bit value; alpha is not compared. The ratio is the share of
// all the texture's pixels that show it. Counts change only by dabs (updated over each
// dab's rectangle as it is painted) and are fully recounted only when a colour is set or
// the texture is replaced.
class PaintSurface {
 public:
  explicit PaintSurface(Texture texture = {});

  const Texture& texture() const { return texture_; }
  // Which of the texture's pixels changed, for those that show it.
  const ChangeLog& changes() const { return changes_; }
  // Replaces the pixels and recounts every counted colour. A mask of another size is dropped.
  void SetTexture(Texture texture);
  void Fill(Rgba8 color);

  // Paint lands only where the mask allows. The mask is sampled once, here, at the
  // centre of every sheet pixel (nearest texel), so it may have any size; later changes to
  // `mask` do not reach the sheet. An empty mask texture is the same as no mask.
  void SetMask(const Texture& mask, MaskChannel channel = MaskChannel::kLuminanceTimesAlpha);
  void ClearMask();
  bool hasMask() const { return !mask_.empty(); }
  // How much paint the pixel may take, 0 to 255 (255 everywhere without a mask).
  uint8_t MaskAt(int x, int y) const;

  // Starts counting a colour; answers its id (never reused), or -1 when kMaxCountedColors
  // are counted already. The tolerance is clamped to [0, 255].
  int AddCountedColor(PaintColor color, int tolerance = kDefaultColorTolerance);
  // Points a counted colour at another colour (one full count). False for an unknown id.
  bool SetCountedColor(int id, PaintColor color, int tolerance = kDefaultColorTolerance);
  void RemoveCountedColor(int id);
  // Share 0 to 1 of the texture's pixels that show the colour; 0 for an unknown id or an
  // empty texture.
  float Ratio(int id) const;
  int64_t MatchingPixels(int id) const;
  int64_t CountedPixels() const { return static_cast<int64_t>(texture_.pixelCount()); }
  // Counts from scratch without touching the kept count (for checks and tools).
  int64_t RecountMatches(int id) const;

  // One soft dab centred at (x, y) in pixel coordinates (pixel (i, j) covers [i, i+1) x
  // [j, j+1), so its centre is (i + 0.5, j + 0.5)), and its speckle. Answers the rectangle
  // that may have changed; empty when nothing can change (bad numbers, off the sheet, no
  // strength).
  PixelRect StampDab(float x, float y, const PaintBrush& brush);
  // Dabs along the segment from (fromX, fromY) to (toX, toY), one every
  // brush.spacing * radius pixels (spacing clamped to [0.05, 4], at least 0.25 px),
  // continuing the spacing carried in `stroke`; the first call of a stroke also dabs at its
  // start. Each dab's speckle comes from SpeckleSeed(brush.seed, stroke.dabs), counting on.
  // Answers the union of the dabs' rectangles. A point that is not finite or lies
  // beyond kMaxStrokeCoordinate paints nothing and ends the stroke.
  PixelRect StampStroke(StrokeState& stroke, float fromX, float fromY, float toX, float toY,
                        const PaintBrush& brush);

  // Runs the kernels of `path` whatever the run's (tests and benchmarks comparing paths).
  // False, and no change, when the machine lacks it. A new surface follows ActiveSimdPath().
  bool SetSimdPath(SimdPath path);
  SimdPath simdPath() const { return pinned_ ? path_ : ActiveSimdPath(); }

 private:
  friend class FillIn;  // blends into pixels and keeps counted_ right (fill_in.cpp)
  struct Counted {
    int id = 0;
    Rgba8 color;
    int tolerance = 0;
    int64_t matches = 0;
  };
  // What a brush's size, softness and strength come to for the raster (see StampDab). The
  // last brush's is kept: the dabs of a stroke share it.
  struct DabShape {
    float brushRadius = -1, hardness = 0, opacity = 0, alpha = 0;  // the brush it is for
    float speckle = 0, speckleSize = 0;
    uint32_t strength = 0;  // round(257 * opacity * alpha)
    int dots = 0;           // speckle dots a dab
    uint32_t dotStrength = 0;
    int64_t dotRadius = 0;  // the largest dot's, 1/256 px
    int32_t wander = 0;     // how far a speckled dab's mist strays from its point, 1/256 px
    double radius = 0;      // pixels, at most kMaxDabRadius
    int64_t rq = 0;         // radius in 1/256 px, at least 1
    double factor = 0;      // 65535 k / rq^2
    double slack = 0;       // see FillTables
  };
  bool ShapeFits(const PaintBrush& brush) const {
    return brush.radius == shape_.brushRadius && brush.hardness == shape_.hardness &&
           brush.opacity == shape_.opacity && brush.color.a == shape_.alpha &&
           brush.speckle == shape_.speckle && brush.speckleSize == shape_.speckleSize;
  }
  const DabShape& NewShape(const PaintBrush& brush);
  void PrefetchFirstRows(const PixelRect& rect) const;
  const Counted* FindCounted(int id) const;
  int64_t CountAll(const Counted& counted) const;

  Texture texture_;
  ChangeLog changes_;
  std::vector<uint8_t> mask_;  // one byte per sheet pixel + tail padding; empty: no mask
  std::vector<Counted> counted_;
  int nextCountedId_ = 1;
  bool pinned_ = false;
  SimdPath path_ = SimdPath::kPortable;
  DabShape shape_;
  // Per-dab tables, kept to avoid an allocation per dab.
  std::vector<int32_t> tables_;
};

}  // namespace sf
