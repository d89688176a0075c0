#pragma once
// Painting into CPU textures: soft masked dabs, strokes of evenly spaced dabs, and the
// share of a texture that shows a colour, kept up to date by every dab. Everything here is
// in texture pixels; turning a paint sphere's radius in scene units into pixels is the
// caller's business. docs/painting.md gives the exact arithmetic.
#include <cstddef>
#include <cstdint>
#include <vector>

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

// The machine code that runs a dab and a count. Every path gives the same bytes.
enum class RasterPath : uint8_t {
  kReference,  // plain scalar loops over the dab's whole square: the yardstick
  kPortable,   // scalar, visiting only each row's chord; the path without SIMD
  kSse2,
  kAvx2,
};
const char* RasterPathName(RasterPath path);
bool RasterPathSupported(RasterPath path);
RasterPath BestRasterPath();

inline constexpr int kDefaultColorTolerance = 8;  // in 8-bit steps, per channel
inline constexpr int kMaxCountedColors = 8;
inline constexpr float kMinDabRadius = 1.0f / 256.0f;
inline constexpr float kMaxDabRadius = 1.0e6f;       // larger radii paint as this one
inline constexpr float kMaxStrokeCoordinate = 1.0e7f;  // farther stroke points end the stroke
inline constexpr int kMaxSpeckleDots = 24;
inline constexpr float kMaxSpeckleSize = 0.5f;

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
  void Fill(Rgba8 colour);

  // Paint lands only where the mask allows. The mask is sampled once, here, at the
  // centre of every sheet pixel (nearest texel), so it may have any size; later changes to
  // `mask` do not reach the sheet. An empty mask texture is the same as no mask.
  void SetMask(const Texture& mask, MaskChannel channel = MaskChannel::kLuminanceTimesAlpha);
  void ClearMask();
  bool has_mask() const { return !mask_.empty(); }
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
  int64_t CountedPixels() const { return static_cast<int64_t>(texture_.pixel_count()); }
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

  // Chooses the code path (tests and benchmarks). False, and no change, when the machine
  // lacks it. A new surface runs BestRasterPath().
  bool SetRasterPath(RasterPath path);
  RasterPath raster_path() const { return path_; }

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
  RasterPath path_;
  DabShape shape_;
  // Per-dab tables, kept to avoid an allocation per dab.
  std::vector<int32_t> tables_;
};

namespace paint_detail {

// A counted colour as byte bounds, per channel, inclusive; alpha spans 0..255.
struct CountTarget {
  uint8_t lo[4];
  uint8_t hi[4];
};

// The work of one dab, prepared once by shared scalar code, so every path does the same
// integer arithmetic per pixel (see docs/painting.md):
//   v = rowTerm[y] - columnTerm[x]                 (65535 k (1 - d^2 / r^2))
//   U = min(max(v, 0), 65535),  F = (U * U) >> 16   (the falloff u^2, 0 to 65534)
//   cov = (F * mask * strength) >> 24              (0 to 255; mask 255 without a mask)
//   out = target -+ ((|target - dst| * (256 - cov)) >> 8), on dst's side of the target
//       = dst + ceil(|target - dst| * cov / 256), moving toward the target
struct DabJob {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;    // clipped rectangle; empty: speckle only
  const int32_t* columnTerms = nullptr;  // x1 - x0 entries + kColumnPadding of kOutsideTerm
  const int32_t* rowTerms = nullptr;     // y1 - y0 entries
  const int32_t* spans = nullptr;        // per row: [first, last) x with cov > 0 possible
  uint32_t strength = 257;               // round(257 * opacity * alpha), 2 to 257
  uint8_t target[4] = {0, 0, 0, 255};
  uint8_t* pixels = nullptr;
  int width = 0;                   // row length in pixels
  const uint8_t* mask = nullptr;   // one byte per pixel, same indexing; null: no mask
  int targetCount = 0;
  const CountTarget* targets = nullptr;
  int64_t* deltas = nullptr;       // per target: matches after minus matches before
};

// One speckle dot: centre and radius in 1/16 px, the radius 8 to 512 (half a pixel to 32),
// so every sum fits 32 bits and a vector lane. Its pixels take the dab's arithmetic with k = 2
// (a hard core to about 0.7 of its radius), d the distance of the pixel's centre:
//   U = min(((radius^2 - d^2) * factor) >> 15, 65535) where d < radius,
//   factor = floor(65535 * 65536 / radius^2);
// then F, the coverage and the blend as above, at the dots' strength.
struct SpeckleDot {
  int32_t x = 0, y = 0, radius = 8;
};
inline constexpr int32_t kLeastDotRadius = 8, kLargestDotRadius = 512;

// The dab's dots, drawn after its mist, one after the other: SpeckleReference by the scalar
// paths, SpeckleSse2 (four pixels of a dot's row a step) by the vector ones.
void SpeckleReference(const DabJob& job, const SpeckleDot* dots, int count, uint32_t strength,
                      int height);
// The pixels whose centre may lie inside a dot, clipped to the sheet.
PixelRect DotRect(const SpeckleDot& dot, int width, int height);
// Dabs larger than this many pixels scatter no dots and keep still (it keeps the dots'
// positions, in 1/16 px, within 32 bits).
inline constexpr double kMaxSpeckleRadius = 16384.0;

// Rows lie a page apart, beyond the hardware prefetcher's reach: the vector paths ask for
// the rows this far ahead of the one being painted.
inline constexpr int kPrefetchRows = 2;

// The vector kernels step 16 pixels at a time and may read that far past a span's end.
inline constexpr int kColumnPadding = 16;
// Column terms are at most kOutsideTerm and row terms at least kLowestRowTerm, so
// rowTerm - columnTerm never overflows; kOutsideTerm exceeds every row term, so U = 0.
inline constexpr int32_t kOutsideTerm = int32_t{1} << 30;
inline constexpr int32_t kLowestRowTerm = -(int32_t{1} << 29);

// What a dab's tables are worked out from, and where they go (see FillTables).
struct DabTables {
  int cols = 0, rows = 0;
  double columnFirst = 0;  // offset of column 0's centre from the dab's centre, 1/256 px
  double rowFirst = 0;     // the same for row 0
  double rq = 0;           // radius, 1/256 px
  double factor = 0;       // 65535 k / rq^2
  double slack = 0;        // squared distance below which no coverage can arise
  double centre = 0;       // the dab's centre, in columns
  double left = 0, right = 0;  // the rectangle's columns, clamping the spans
  int32_t* columnTerms = nullptr;
  int32_t* rowTerms = nullptr;
  int32_t* spans = nullptr;
};
// Float roots are widened by one part in 2^18, well over their error.
inline constexpr double kRootWidening = 1.0 + 1.0 / 262144.0;

// Fills the tables, the column terms' padding included; answers whether any span is
// non-empty. Every path fills the same terms. The tables may be written up to
// kTableSlack entries past their ends (the rows' spans 2 kTableSlack).
bool FillTables(const DabTables& tables);
inline constexpr int kTableSlack = 8;

void DabReference(const DabJob& job);
void DabPortable(const DabJob& job);
int64_t CountReference(const uint8_t* pixels, size_t pixelCount, const CountTarget& target);

// x86 has SSE2 and AVX2, chosen at run time; the web build has the SSE2 kernels through
// emscripten's mapping of those intrinsics onto WebAssembly SIMD (-msimd128 -msse2).
#if defined(__x86_64__) || defined(__i386__)
#define SF_PAINT_X86 1
#endif
#if defined(SF_PAINT_X86) || (defined(__EMSCRIPTEN__) && defined(__wasm_simd128__) && defined(__SSE2__))
#define SF_PAINT_SSE2 1
void DabSse2(const DabJob& job);
void SpeckleSse2(const DabJob& job, const SpeckleDot* dots, int count, uint32_t strength,
                 int height);
int64_t CountSse2(const uint8_t* pixels, size_t pixelCount, const CountTarget& target);
#endif
#if defined(SF_PAINT_X86)
void DabAvx2(const DabJob& job);
bool FillTablesAvx2(const DabTables& tables);
int64_t CountAvx2(const uint8_t* pixels, size_t pixelCount, const CountTarget& target);
#endif

}  // namespace paint_detail
}  // namespace sf
