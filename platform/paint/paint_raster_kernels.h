#pragma once
// The paint's kernels and what they share: included by paint_raster*.cpp, their tests and
// benchmarks only. The surface's interface is paint_raster.h.
#include <cstddef>
#include <cstdint>

#include "platform/core/simd.h"
#include "platform/paint/paint_raster.h"

namespace sf {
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
#if defined(SF_SIMD_SSE2)
void DabSse2(const DabJob& job);
void SpeckleSse2(const DabJob& job, const SpeckleDot* dots, int count, uint32_t strength,
                 int height);
int64_t CountSse2(const uint8_t* pixels, size_t pixelCount, const CountTarget& target);
#endif
#if defined(SF_SIMD_AVX2)
void DabAvx2(const DabJob& job);
bool FillTablesAvx2(const DabTables& tables);
int64_t CountAvx2(const uint8_t* pixels, size_t pixelCount, const CountTarget& target);
#endif

}  // namespace paint_detail
}  // namespace sf
