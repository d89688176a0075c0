// Vector kernels for x86: SSE2 (every x86-64) and AVX2 (chosen at run time). They repeat
// the scalar kernels' arithmetic operation for operation, so all paths give the same bytes;
// tests check that on random dabs. Other machines (and the web build) use the scalar code.
#include "platform/paint_raster.h"

#if defined(SF_PAINT_X86)

#include <immintrin.h>

#include <cstring>

// The attribute lets one function use an instruction set that the rest of the build does not
// assume. The inline helpers carry the same attribute as their callers so that they can be inlined
// into them.
#define SF_TARGET_SSE2 __attribute__((target("sse2")))
#define SF_TARGET_AVX2 __attribute__((target("avx2")))

namespace sf::paint_detail {
namespace {

// How many rows ahead the AVX2 painter asks for pixels and mask bytes.
constexpr int kPrefetchRows = 2;

// A step may run up to seven pixels past a row's end, into the next row or the padding.
static_assert(Texture::kTailPadding >= 8 * 4 && kColumnPadding >= 8);

// Packs four channel bytes into one lane value through memcpy, so they keep their memory order
// whatever the alignment of `bytes`. Broadcast to all lanes, byte k then lines up with channel k
// of each loaded pixel.
int32_t Pack(const uint8_t bytes[4]) {
  int32_t v;
  std::memcpy(&v, bytes, 4);
  return v;
}

// ----- SSE2: four pixels per step -----------------------------------------------------

// The step toward the target, ceil(|target - p| * cov / 256), applied in 8 bits; `first`
// and `second` hold the coverage of the pixels in the low and high unpack halves.
SF_TARGET_SSE2 inline __m128i BlendSse2(__m128i p, __m128i target, __m128i first,
                                        __m128i second) {
  // Adding 255 before the shift by 8 makes the division round up, so any nonzero coverage moves a
  // differing channel by at least 1: gap 1 at coverage 1 gives (1 + 255) >> 8 = 1.
  const __m128i z = _mm_setzero_si128(), round = _mm_set1_epi16(255);
  // Saturating subtraction leaves zero on the side that would go negative, so at most one of `up`
  // and `down` is nonzero per byte and their OR is the absolute difference.
  const __m128i up = _mm_subs_epu8(target, p), down = _mm_subs_epu8(p, target);
  const __m128i gap = _mm_or_si128(up, down);
  // With coverage up to 256 the sum peaks at 255 * 256 + 255 = 65535, which just fits an unsigned
  // 16-bit lane. The shift must therefore be the logical one; an arithmetic shift would treat
  // large sums as negative.
  const __m128i lo = _mm_srli_epi16(
      _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(gap, z), first), round), 8);
  const __m128i hi = _mm_srli_epi16(
      _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(gap, z), second), round), 8);
  const __m128i step = _mm_packus_epi16(lo, hi);
  // Taking the minimum with `up` and `down` picks the direction without a branch, as the wrong
  // side is zero, and stops the step from passing the target. Example: p 100, target 200, coverage
  // 128 gives (12800 + 255) >> 8 = 50, so p becomes 150.
  return _mm_sub_epi8(_mm_add_epi8(p, _mm_min_epu8(step, up)), _mm_min_epu8(step, down));
}

// -1 in each 32-bit lane whose pixel lies within [lo, hi] on every byte, else 0.
SF_TARGET_SSE2 inline __m128i ShowsSse2(__m128i p, __m128i lo, __m128i hi) {
  // Each saturating difference is nonzero just where a byte lies above `hi` or below `lo`, so a
  // 32-bit lane is zero when all four bytes are in range. Plain signed byte compares would
  // misjudge values over 127.
  const __m128i outside = _mm_or_si128(_mm_subs_epu8(p, hi), _mm_subs_epu8(lo, p));
  return _mm_cmpeq_epi32(outside, _mm_setzero_si128());
}

// The first lane is widened before the additions, so the total is formed in 64 bits.
SF_TARGET_SSE2 inline int64_t SumSse2(__m128i v) {
  alignas(16) int32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
  return int64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
}

// Paints the dab row by row and tracks how the number of pixels matching each counted color
// changes. The mask choice is a template parameter, so the pixel loop holds no test for it. Spans
// hold absolute x values, end exclusive, two per row; an empty span skips its row.
template <bool kMasked>
SF_TARGET_SSE2 void DabSse2Rows(const DabJob& job) {
  // Locals, not job fields: the pixel stores could alias anything reached through `job`.
  const int x0 = job.x0, y0 = job.y0, y1 = job.y1, targetCount = job.targetCount;
  const size_t width = static_cast<size_t>(job.width);
  const float* const columnTerms = job.columnTerms;
  const float* const rowTerms = job.rowTerms;
  const int32_t* const spans = job.spans;
  uint8_t* const pixels = job.pixels;
  const uint8_t* const mask = job.mask;
  const __m128 gain = _mm_set1_ps(job.maskGain);
  const __m128 full = _mm_set1_ps(job.fullScale);
  const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
  const __m128i z = _mm_setzero_si128();
  // All four lanes hold the same target pixel, so one blend handles four pixels and their channels
  // alike.
  const __m128i target = _mm_set1_epi32(Pack(job.target));
  __m128i lo[kMaxCountedColors], hi[kMaxCountedColors], acc[kMaxCountedColors];
  for (int i = 0; i < targetCount; ++i) {
    lo[i] = _mm_set1_epi32(Pack(job.targets[i].lo));
    hi[i] = _mm_set1_epi32(Pack(job.targets[i].hi));
    acc[i] = z;
  }
  for (int y = y0; y < y1; ++y) {
    const int row = y - y0;
    const int xs = spans[2 * row], xe = spans[2 * row + 1];
    const __m128 a = _mm_set1_ps(rowTerms[row]);
    // Column terms are indexed from the dab's left edge x0, not from the texture's: with x0 = 10
    // and xs = 13 the row starts at term 3. The pixel and mask offsets use the absolute x instead.
    const float* terms = columnTerms + (xs - x0);
    const size_t start = static_cast<size_t>(y) * width + static_cast<size_t>(xs);
    uint8_t* p = pixels + start * 4;
    const uint8_t* m = kMasked ? mask + start : nullptr;
    // A step that begins before `xe` handles four whole pixels, so the last one may read terms and
    // rewrite pixels past the span. Those lanes get their coverage from the terms like the others.
    // Without a mask, `m` stays null and is advanced by 0.
    for (int x = xs; x < xe; x += 4, terms += 4, p += 16, m += kMasked ? 4 : 0) {
      // The difference of row and column term is clamped to 0..1 and then squared, which gives a
      // falloff that flattens out toward the rim. A difference of 0.5 yields 0.25 of the scale;
      // zero or less yields no paint.
      const __m128 u = _mm_min_ps(_mm_max_ps(_mm_sub_ps(a, _mm_loadu_ps(terms)), zero), one);
      const __m128 f = _mm_mul_ps(u, u);
      __m128 scale = full;
      if constexpr (kMasked) {
        int32_t bytes;
        std::memcpy(&bytes, m, 4);
        // Interleaving twice with zero widens four mask bytes to four 32-bit integers, ready for
        // conversion to float.
        const __m128i m32 = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), z), z);
        scale = _mm_mul_ps(_mm_cvtepi32_ps(m32), gain);
      }
      // The conversion truncates toward zero rather than rounding to nearest; a rounding
      // conversion would give different bytes from the scalar path. A product of 63.9 becomes
      // coverage 63.
      const __m128i cov = _mm_cvttps_epi32(_mm_mul_ps(f, scale));
      // Zero coverage gives a step of (0 + 255) >> 8 = 0, so skipping a group with no coverage
      // changes neither pixels nor counts and saves the load and store.
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(cov, z)) == 0xFFFF) continue;
      // Copies each coverage to the four channels of its pixel: the pack gives c0 c1 c2 c3 twice,
      // the first unpack c0 c0 c1 c1 c2 c2 c3 c3, and the 32-bit unpacks below four of c0 and four
      // of c1, then the same for c2 and c3.
      __m128i spread = _mm_packs_epi32(cov, cov);
      spread = _mm_unpacklo_epi16(spread, spread);
      const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i after = BlendSse2(before, target, _mm_unpacklo_epi32(spread, spread),
                                      _mm_unpackhi_epi32(spread, spread));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p), after);
      for (int i = 0; i < targetCount; ++i) {
        // A match is -1, so before minus after is the change in the count: a pixel that stops
        // matching adds -1 - 0 = -1, one that starts matching adds 0 - (-1) = 1, and one that
        // keeps its state adds 0.
        acc[i] = _mm_add_epi32(acc[i], _mm_sub_epi32(ShowsSse2(before, lo[i], hi[i]),
                                                     ShowsSse2(after, lo[i], hi[i])));
      }
    }
  }
  // The deltas are added to, not overwritten, so whatever the job already holds is kept.
  for (int i = 0; i < targetCount; ++i) job.deltas[i] += SumSse2(acc[i]);
}

// Counts the pixels within the target's range, eight per round in two accumulators so that one
// addition need not wait for the other. Subtracting a -1 match adds 1.
SF_TARGET_SSE2 int64_t CountSse2Impl(const uint8_t* pixels, size_t count, const CountTarget& t) {
  const __m128i lo = _mm_set1_epi32(Pack(t.lo)), hi = _mm_set1_epi32(Pack(t.hi));
  __m128i acc0 = _mm_setzero_si128(), acc1 = _mm_setzero_si128();
  size_t i = 0;
  // Lane counters hold at most count / 4 <= 2^26: no overflow for the largest texture.
  for (; i + 8 <= count; i += 8) {
    const auto* p = reinterpret_cast<const __m128i*>(pixels + i * 4);
    acc0 = _mm_sub_epi32(acc0, ShowsSse2(_mm_loadu_si128(p), lo, hi));
    acc1 = _mm_sub_epi32(acc1, ShowsSse2(_mm_loadu_si128(p + 1), lo, hi));
  }
  const int64_t n = SumSse2(_mm_add_epi32(acc0, acc1));
  // The scalar counter finishes the rest, so no load passes the end of the buffer: for 21 pixels
  // the loop covers 16 and leaves 5.
  return n + CountReference(pixels + i * 4, count - i, t);
}

// ----- AVX2: eight pixels per step ----------------------------------------------------

SF_TARGET_AVX2 inline __m256i BlendAvx2(__m256i p, __m256i target, __m256i first,
                                        __m256i second) {
  // The 256-bit unpacks and pack work within each 128-bit half. `lo` therefore holds pixels 0, 1,
  // 4, 5 and `hi` holds 2, 3, 6, 7, and the pack puts them back in order without a permute.
  // `first` and `second` must follow the same layout.
  const __m256i z = _mm256_setzero_si256(), round = _mm256_set1_epi16(255);
  const __m256i up = _mm256_subs_epu8(target, p), down = _mm256_subs_epu8(p, target);
  const __m256i gap = _mm256_or_si256(up, down);
  const __m256i lo = _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(gap, z), first), round), 8);
  const __m256i hi = _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(gap, z), second), round), 8);
  const __m256i step = _mm256_packus_epi16(lo, hi);
  return _mm256_sub_epi8(_mm256_add_epi8(p, _mm256_min_epu8(step, up)),
                         _mm256_min_epu8(step, down));
}

SF_TARGET_AVX2 inline __m256i ShowsAvx2(__m256i p, __m256i lo, __m256i hi) {
  const __m256i outside = _mm256_or_si256(_mm256_subs_epu8(p, hi), _mm256_subs_epu8(lo, p));
  return _mm256_cmpeq_epi32(outside, _mm256_setzero_si256());
}

SF_TARGET_AVX2 inline int64_t SumAvx2(__m256i v) {
  alignas(32) int32_t lanes[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), v);
  int64_t n = 0;
  for (int32_t lane : lanes) n += lane;
  return n;
}

// The eight-pixel counterpart of DabSse2Rows. The order of the float operations must stay the same
// in both, since a fused multiply-add or a regrouping could alter the truncated coverage.
template <bool kMasked>
SF_TARGET_AVX2 void DabAvx2Rows(const DabJob& job) {
  const int x0 = job.x0, y0 = job.y0, y1 = job.y1, targetCount = job.targetCount;
  const size_t width = static_cast<size_t>(job.width);
  const float* const columnTerms = job.columnTerms;
  const float* const rowTerms = job.rowTerms;
  const int32_t* const spans = job.spans;
  uint8_t* const pixels = job.pixels;
  const uint8_t* const mask = job.mask;
  const __m256 gain = _mm256_set1_ps(job.maskGain);
  const __m256 full = _mm256_set1_ps(job.fullScale);
  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
  const __m256i target = _mm256_set1_epi32(Pack(job.target));
  // Each pixel's coverage (low 16 bits of its 32-bit lane) copied to its four channels:
  // pixels 0, 1 | 4, 5 for the low unpack, 2, 3 | 6, 7 for the high one.
  const __m256i spreadFirst = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5,
                                               0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5);
  const __m256i spreadSecond =
      _mm256_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13,
                       8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13);
  __m256i lo[kMaxCountedColors], hi[kMaxCountedColors], acc[kMaxCountedColors];
  for (int i = 0; i < targetCount; ++i) {
    lo[i] = _mm256_set1_epi32(Pack(job.targets[i].lo));
    hi[i] = _mm256_set1_epi32(Pack(job.targets[i].hi));
    acc[i] = _mm256_setzero_si256();
  }
  for (int y = y0; y < y1; ++y) {
    const int row = y - y0;
    const int xs = spans[2 * row], xe = spans[2 * row + 1];
    const __m256 a = _mm256_set1_ps(rowTerms[row]);
    const float* terms = columnTerms + (xs - x0);
    const size_t start = static_cast<size_t>(y) * width + static_cast<size_t>(xs);
    uint8_t* p = pixels + start * 4;
    const uint8_t* m = kMasked ? mask + start : nullptr;
    // Rows lie a page apart, beyond the hardware prefetcher's reach: ask for the row
    // after next while this one is painted.
    if (y + kPrefetchRows < y1) {
      // The bound check above keeps this span lookup inside the dab's rows.
      const int ahead = row + kPrefetchRows;
      const int as = spans[2 * ahead], ae = spans[2 * ahead + 1];
      const size_t next = static_cast<size_t>(y + kPrefetchRows) * width;
      // Sixteen pixels of four bytes make 64 bytes, one x86 cache line per request.
      for (int x = as; x < ae; x += 16) {
        _mm_prefetch(reinterpret_cast<const char*>(pixels + (next + static_cast<size_t>(x)) * 4),
                     _MM_HINT_T0);
      }
      if constexpr (kMasked) {
        // The mask has one byte per pixel, so a single line spans up to 64 pixels and one request
        // at the span's start is made.
        _mm_prefetch(reinterpret_cast<const char*>(mask + next + static_cast<size_t>(as)),
                     _MM_HINT_T0);
      }
    }
    for (int x = xs; x < xe; x += 8, terms += 8, p += 32, m += kMasked ? 8 : 0) {
      const __m256 u =
          _mm256_min_ps(_mm256_max_ps(_mm256_sub_ps(a, _mm256_loadu_ps(terms)), zero), one);
      const __m256 f = _mm256_mul_ps(u, u);
      __m256 scale = full;
      if constexpr (kMasked) {
        // Loads eight mask bytes and widens them to 32 bits, even when fewer than eight pixels
        // remain in the span.
        const __m256i m32 =
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(m)));
        scale = _mm256_mul_ps(_mm256_cvtepi32_ps(m32), gain);
      }
      const __m256i cov = _mm256_cvttps_epi32(_mm256_mul_ps(f, scale));
      // True when all eight coverages are zero.
      if (_mm256_testz_si256(cov, cov)) continue;
      const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
      const __m256i after = BlendAvx2(before, target, _mm256_shuffle_epi8(cov, spreadFirst),
                                      _mm256_shuffle_epi8(cov, spreadSecond));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), after);
      for (int i = 0; i < targetCount; ++i) {
        acc[i] = _mm256_add_epi32(acc[i], _mm256_sub_epi32(ShowsAvx2(before, lo[i], hi[i]),
                                                           ShowsAvx2(after, lo[i], hi[i])));
      }
    }
  }
  for (int i = 0; i < targetCount; ++i) job.deltas[i] += SumAvx2(acc[i]);
}

// Works in rounds of 32 pixels, then of 8, then one by one: 77 pixels split into 64, 8 and 5.
SF_TARGET_AVX2 int64_t CountAvx2Impl(const uint8_t* pixels, size_t count, const CountTarget& t) {
  const __m256i lo = _mm256_set1_epi32(Pack(t.lo)), hi = _mm256_set1_epi32(Pack(t.hi));
  __m256i acc0 = _mm256_setzero_si256(), acc1 = acc0, acc2 = acc0, acc3 = acc0;
  size_t i = 0;
  // Lane counters hold at most count / 8 <= 2^25: no overflow for the largest texture.
  for (; i + 32 <= count; i += 32) {
    const auto* p = reinterpret_cast<const __m256i*>(pixels + i * 4);
    acc0 = _mm256_sub_epi32(acc0, ShowsAvx2(_mm256_loadu_si256(p), lo, hi));
    acc1 = _mm256_sub_epi32(acc1, ShowsAvx2(_mm256_loadu_si256(p + 1), lo, hi));
    acc2 = _mm256_sub_epi32(acc2, ShowsAvx2(_mm256_loadu_si256(p + 2), lo, hi));
    acc3 = _mm256_sub_epi32(acc3, ShowsAvx2(_mm256_loadu_si256(p + 3), lo, hi));
  }
  for (; i + 8 <= count; i += 8) {
    const auto* p = reinterpret_cast<const __m256i*>(pixels + i * 4);
    acc0 = _mm256_sub_epi32(acc0, ShowsAvx2(_mm256_loadu_si256(p), lo, hi));
  }
  const int64_t n = SumAvx2(_mm256_add_epi32(_mm256_add_epi32(acc0, acc1),
                                             _mm256_add_epi32(acc2, acc3)));
  return n + CountReference(pixels + i * 4, count - i, t);
}

}  // namespace

// Tests the mask once per dab and picks the matching instance of the row painter.
void DabSse2(const DabJob& job) {
  if (job.mask) {
    DabSse2Rows<true>(job);
  } else {
    DabSse2Rows<false>(job);
  }
}

// Runs AVX2 instructions unconditionally, so the processor must be known to support them before
// the call.
void DabAvx2(const DabJob& job) {
  if (job.mask) {
    DabAvx2Rows<true>(job);
  } else {
    DabAvx2Rows<false>(job);
  }
}

int64_t CountSse2(const uint8_t* pixels, size_t count, const CountTarget& target) {
  return CountSse2Impl(pixels, count, target);
}

int64_t CountAvx2(const uint8_t* pixels, size_t count, const CountTarget& target) {
  return CountAvx2Impl(pixels, count, target);
}

}  // namespace sf::paint_detail

#endif  // SF_PAINT_X86
