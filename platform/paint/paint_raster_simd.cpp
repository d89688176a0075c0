// Vector kernels: SSE2 (every x86-64, and the web build through WebAssembly SIMD) and AVX2
// (x86, chosen at run time). They repeat the scalar kernels' integer arithmetic exactly, in
// 16-bit lanes, so all paths give the same bytes; tests check that on random dabs. Other
// machines use the scalar code. The web build's own coverage and blend (where emscripten's
// SSE2 mapping is slow) are the one block under __wasm_simd128__ below.
#include "platform/paint/paint_raster_kernels.h"

#if defined(SF_SIMD_SSE2)

#if defined(SF_SIMD_AVX2)
#include <immintrin.h>
#define SF_TARGET_SSE2 __attribute__((target("sse2")))
#else
#include <emmintrin.h>
#include <wasm_simd128.h>
#define SF_TARGET_SSE2
#endif

#include <cstdint>
#include <cstring>

namespace sf::paint_detail {
namespace {

// A step may run up to fifteen pixels past a span's end, into the rest of the row, the
// next row or the padding; those pixels get coverage 0 and are written back unchanged.
static_assert(Texture::kTailPadding >= 16 * 4 && kColumnPadding >= 16);

int32_t Pack(const uint8_t bytes[4]) {
  int32_t v;
  std::memcpy(&v, bytes, 4);
  return v;
}

// A counted colour as the low bound and the width of the range, per byte: a byte lies
// within [lo, hi] exactly when (byte - lo) mod 256 <= hi - lo.
int32_t PackRange(const CountTarget& t) {
  uint8_t range[4];
  for (int c = 0; c < 4; ++c) range[c] = static_cast<uint8_t>(t.hi[c] - t.lo[c]);
  return Pack(range);
}

// ----- SSE2: eight pixels per step ----------------------------------------------------

#if defined(__wasm_simd128__)
// WebAssembly SIMD has no unsigned high multiply: emscripten spells _mm_mulhi_epu16 as two
// widening multiplies and a shuffle, six of them per eight pixels. So the web build works
// the coverage out in 32-bit lanes, as the scalar code does, and blends with low multiplies,
// whose products fit in 16 bits there: the same integers, several times fewer instructions.

// The rest per byte as in the x86 blend below: gap * keep <= 255 * 256 fits a 16-bit lane,
// the even bytes' rest is its high byte moved down, the odd bytes' is left in place.
inline __m128i BlendSse2(__m128i p, __m128i target, __m128i keep) {
  const v128_t up = wasm_u8x16_sub_sat(target, p), down = wasm_u8x16_sub_sat(p, target);
  const v128_t gap = wasm_v128_or(up, down);
  const v128_t low = wasm_v128_and(gap, wasm_i16x8_splat(255));
  const v128_t even = wasm_u16x8_shr(wasm_i16x8_mul(low, keep), 8);
  const v128_t odd = wasm_i16x8_mul(wasm_u16x8_shr(gap, 8), keep);
  const v128_t rest = wasm_v128_or(even, wasm_v128_and(odd, wasm_i16x8_splat(-256)));
  return wasm_i8x16_add(wasm_i8x16_sub(target, wasm_u8x16_min(rest, up)),
                        wasm_u8x16_min(rest, down));
}

// Four pixels' coverage, 0 to 255 in 32-bit lanes. u * u and falloff * weight stay below
// 2^32, so the wrapping 32-bit products are exact.
inline v128_t Cover4(v128_t a, const int32_t* terms, v128_t weight) {
  const v128_t v = wasm_i32x4_sub(a, wasm_v128_load(terms));
  const v128_t u =
      wasm_i32x4_min(wasm_i32x4_max(v, wasm_i32x4_splat(0)), wasm_i32x4_splat(65535));
  const v128_t falloff = wasm_u32x4_shr(wasm_i32x4_mul(u, u), 16);
  return wasm_u32x4_shr(wasm_i32x4_mul(falloff, weight), 24);
}

// 256 - coverage in both 16-bit halves of each pixel's lane, as the blend takes it.
inline v128_t KeepOf(v128_t cov) {
  const v128_t keep = wasm_i32x4_sub(wasm_i32x4_splat(256), cov);
  return wasm_v128_or(keep, wasm_i32x4_shl(keep, 16));
}

// Eight pixels' 256 - coverage from the row's term, the column terms and the 16-bit weights,
// pixels 0-3 in keep0 and 4-7 in keep1, each in both halves of its pixel's 32-bit lane;
// false when none of them takes paint.
inline bool KeepSse2(__m128i a, const int32_t* terms, __m128i weight, __m128i& keep0,
                     __m128i& keep1) {
  const v128_t cov0 = Cover4(a, terms, wasm_u32x4_extend_low_u16x8(weight));
  const v128_t cov1 = Cover4(a, terms + 4, wasm_u32x4_extend_high_u16x8(weight));
  if (!wasm_v128_any_true(wasm_v128_or(cov0, cov1))) return false;
  keep0 = KeepOf(cov0);
  keep1 = KeepOf(cov1);
  return true;
}

#else

// What is left of the distance to the target, floor(|target - p| * keep / 256), for the
// even and the odd bytes apart (each moved to the top of its 16-bit lane, so mulhi does the
// shift), then the pixel set that far from the target on its own side.
SF_TARGET_SSE2 inline __m128i BlendSse2(__m128i p, __m128i target, __m128i keep) {
  const __m128i up = _mm_subs_epu8(target, p), down = _mm_subs_epu8(p, target);
  const __m128i gap = _mm_or_si128(up, down);
  const __m128i even = _mm_mulhi_epu16(_mm_slli_epi16(gap, 8), keep);
  const __m128i odd = _mm_mulhi_epu16(_mm_and_si128(gap, _mm_set1_epi16(-256)), keep);
  const __m128i rest = _mm_or_si128(even, _mm_slli_epi16(odd, 8));
  return _mm_add_epi8(_mm_sub_epi8(target, _mm_min_epu8(rest, up)), _mm_min_epu8(rest, down));
}

// Eight pixels' 256 - coverage (see KeepSse2 above), in 16-bit lanes.
SF_TARGET_SSE2 inline bool KeepSse2(__m128i a, const int32_t* terms, __m128i weight,
                                    __m128i& keep0, __m128i& keep1) {
  // U = min(max(v, 0), 65535): SSE2 packs only with signed saturation, so the values
  // are moved down by 32768 and back (|v| < 2^31 - 32768, see kOutsideTerm).
  const __m128i half = _mm_set1_epi32(32768), flip = _mm_set1_epi16(-32768);
  const auto* t = reinterpret_cast<const __m128i*>(terms);
  const __m128i va = _mm_sub_epi32(_mm_sub_epi32(a, _mm_loadu_si128(t)), half);
  const __m128i vb = _mm_sub_epi32(_mm_sub_epi32(a, _mm_loadu_si128(t + 1)), half);
  const __m128i u = _mm_xor_si128(_mm_packs_epi32(va, vb), flip);
  const __m128i falloff = _mm_mulhi_epu16(u, u);
  const __m128i cov = _mm_srli_epi16(_mm_mulhi_epu16(falloff, weight), 8);
  if (_mm_movemask_epi8(_mm_cmpeq_epi16(cov, _mm_setzero_si128())) == 0xFFFF) return false;
  const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(256), cov);
  keep0 = _mm_unpacklo_epi16(keep, keep);
  keep1 = _mm_unpackhi_epi16(keep, keep);
  return true;
}

#endif

// -1 in each 32-bit lane whose pixel lies within the counted colour's bounds, else 0.
SF_TARGET_SSE2 inline __m128i ShowsSse2(__m128i p, __m128i lo, __m128i range) {
  return _mm_cmpeq_epi32(_mm_subs_epu8(_mm_sub_epi8(p, lo), range), _mm_setzero_si128());
}

SF_TARGET_SSE2 inline int64_t SumSse2(__m128i v) {
  alignas(16) int32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
  return int64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
}

template <bool kMasked>
SF_TARGET_SSE2 void DabSse2Rows(const DabJob& job) {
  // Locals, not job fields: the pixel stores could alias anything reached through `job`.
  const int x0 = job.x0, y0 = job.y0, y1 = job.y1, targetCount = job.targetCount;
  const size_t width = static_cast<size_t>(job.width);
  const int32_t* const columnTerms = job.columnTerms;
  const int32_t* const rowTerms = job.rowTerms;
  const int32_t* const spans = job.spans;
  uint8_t* const pixels = job.pixels;
  const uint8_t* const mask = job.mask;
  const __m128i z = _mm_setzero_si128();
  const __m128i strength = _mm_set1_epi16(static_cast<int16_t>(job.strength));
  const __m128i fullWeight = _mm_set1_epi16(static_cast<int16_t>(255 * job.strength));
  const __m128i target = _mm_set1_epi32(Pack(job.target));
  __m128i lo[kMaxCountedColors], range[kMaxCountedColors], acc[kMaxCountedColors];
  for (int i = 0; i < targetCount; ++i) {
    lo[i] = _mm_set1_epi32(Pack(job.targets[i].lo));
    range[i] = _mm_set1_epi32(PackRange(job.targets[i]));
    acc[i] = z;
  }
  for (int y = y0; y < y1; ++y) {
    const int row = y - y0;
    const int xs = spans[2 * row], xe = spans[2 * row + 1];
    const __m128i a = _mm_set1_epi32(rowTerms[row]);
    const int32_t* terms = columnTerms + (xs - x0);
    const size_t start = static_cast<size_t>(y) * width + static_cast<size_t>(xs);
    uint8_t* p = pixels + start * 4;
    const uint8_t* m = kMasked ? mask + start : nullptr;
    for (int x = xs; x < xe; x += 8, terms += 8, p += 32, m += kMasked ? 8 : 0) {
      __m128i weight = fullWeight;
      if constexpr (kMasked) {
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(m));
        weight = _mm_mullo_epi16(_mm_unpacklo_epi8(bytes, z), strength);
      }
      __m128i keep0, keep1;
      if (!KeepSse2(a, terms, weight, keep0, keep1)) continue;
      auto* q = reinterpret_cast<__m128i*>(p);
      const __m128i before0 = _mm_loadu_si128(q), before1 = _mm_loadu_si128(q + 1);
      const __m128i after0 = BlendSse2(before0, target, keep0);
      const __m128i after1 = BlendSse2(before1, target, keep1);
      _mm_storeu_si128(q, after0);
      _mm_storeu_si128(q + 1, after1);
      for (int i = 0; i < targetCount; ++i) {
        const __m128i was = _mm_add_epi32(ShowsSse2(before0, lo[i], range[i]),
                                          ShowsSse2(before1, lo[i], range[i]));
        const __m128i now = _mm_add_epi32(ShowsSse2(after0, lo[i], range[i]),
                                          ShowsSse2(after1, lo[i], range[i]));
        acc[i] = _mm_add_epi32(acc[i], _mm_sub_epi32(was, now));
      }
    }
  }
  for (int i = 0; i < targetCount; ++i) job.deltas[i] += SumSse2(acc[i]);
}

// A dab's speckle dots, four pixels of a dot's row a step: the scalar arithmetic in 32-bit
// lanes (dx^2 by a multiply-add of 16-bit halves, |dx| <= 528; the product with the factor
// by two even-lane multiplies), then the mist's coverage, blend and count. Lanes past the
// dot's rectangle get coverage 0, so the pixels beyond it are written back unchanged.
SF_TARGET_SSE2 void SpeckleSse2Impl(const DabJob& job, const SpeckleDot* dots, int count,
                                    uint32_t strength, int height) {
  const int targetCount = job.targetCount;
  const size_t width = static_cast<size_t>(job.width);
  const __m128i z = _mm_setzero_si128();
  const __m128i lane = _mm_setr_epi32(0, 1, 2, 3), low16 = _mm_set1_epi32(0xFFFF);
  const __m128i half = _mm_set1_epi32(32768), flip = _mm_set1_epi16(-32768);
  const __m128i strength16 = _mm_set1_epi16(static_cast<int16_t>(strength));
  const __m128i fullWeight = _mm_set1_epi16(static_cast<int16_t>(255 * strength));
  const __m128i target = _mm_set1_epi32(Pack(job.target));
  __m128i lo[kMaxCountedColors], range[kMaxCountedColors], acc[kMaxCountedColors];
  for (int i = 0; i < targetCount; ++i) {
    lo[i] = _mm_set1_epi32(Pack(job.targets[i].lo));
    range[i] = _mm_set1_epi32(PackRange(job.targets[i]));
    acc[i] = z;
  }
  for (int d = 0; d < count; ++d) {
    const SpeckleDot& dot = dots[d];
    const PixelRect rect = DotRect(dot, job.width, height);
    const int32_t r2 = dot.radius * dot.radius;
    const auto factor = (uint32_t{65535} << 16) / static_cast<uint32_t>(r2);
    const __m128i f = _mm_set1_epi32(static_cast<int32_t>(factor));
    const __m128i end = _mm_set1_epi32(rect.x1), origin = _mm_set1_epi32(8 - dot.x);
    for (int y = rect.y0; y < rect.y1; ++y) {
      const int32_t dy = y * 16 + 8 - dot.y;
      const __m128i rowInside = _mm_set1_epi32(r2 - dy * dy);
      const size_t rowStart = static_cast<size_t>(y) * width;
      for (int x = rect.x0; x < rect.x1; x += 4) {
        const __m128i columns = _mm_add_epi32(_mm_set1_epi32(x), lane);
        const __m128i dx = _mm_and_si128(_mm_add_epi32(_mm_slli_epi32(columns, 4), origin), low16);
        __m128i inside = _mm_sub_epi32(rowInside, _mm_madd_epi16(dx, dx));
        inside = _mm_and_si128(inside, _mm_and_si128(_mm_cmpgt_epi32(inside, z),
                                                     _mm_cmplt_epi32(columns, end)));
        const __m128i even = _mm_mul_epu32(inside, f);
        const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(inside, 32), f);
        const __m128i product = _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                                                   _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
        // min(v, 65535) in 16-bit lanes through the signed pack, as in KeepSse2.
        const __m128i v = _mm_sub_epi32(_mm_srli_epi32(product, 15), half);
        const __m128i u = _mm_xor_si128(_mm_packs_epi32(v, _mm_sub_epi32(z, half)), flip);
        const __m128i falloff = _mm_mulhi_epu16(u, u);
        const size_t index = rowStart + static_cast<size_t>(x);
        __m128i weight = fullWeight;
        if (job.mask) {
          int32_t bytes;
          std::memcpy(&bytes, job.mask + index, 4);
          weight = _mm_mullo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), z), strength16);
        }
        const __m128i cov = _mm_srli_epi16(_mm_mulhi_epu16(falloff, weight), 8);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(cov, z)) == 0xFFFF) continue;
        const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(256), cov);
        auto* q = reinterpret_cast<__m128i*>(job.pixels + index * 4);
        const __m128i before = _mm_loadu_si128(q);
        const __m128i after = BlendSse2(before, target, _mm_unpacklo_epi16(keep, keep));
        _mm_storeu_si128(q, after);
        for (int i = 0; i < targetCount; ++i) {
          acc[i] = _mm_add_epi32(acc[i], _mm_sub_epi32(ShowsSse2(before, lo[i], range[i]),
                                                       ShowsSse2(after, lo[i], range[i])));
        }
      }
    }
  }
  for (int i = 0; i < targetCount; ++i) job.deltas[i] += SumSse2(acc[i]);
}

SF_TARGET_SSE2 int64_t CountSse2Impl(const uint8_t* pixels, size_t count, const CountTarget& t) {
  const __m128i lo = _mm_set1_epi32(Pack(t.lo)), range = _mm_set1_epi32(PackRange(t));
  __m128i acc0 = _mm_setzero_si128(), acc1 = _mm_setzero_si128();
  size_t i = 0;
  // Lane counters hold at most count / 4 <= 2^26: no overflow for the largest texture.
  for (; i + 8 <= count; i += 8) {
    const auto* p = reinterpret_cast<const __m128i*>(pixels + i * 4);
    acc0 = _mm_sub_epi32(acc0, ShowsSse2(_mm_loadu_si128(p), lo, range));
    acc1 = _mm_sub_epi32(acc1, ShowsSse2(_mm_loadu_si128(p + 1), lo, range));
  }
  const int64_t n = SumSse2(_mm_add_epi32(acc0, acc1));
  return n + CountReference(pixels + i * 4, count - i, t);
}

// ----- AVX2: sixteen pixels per step --------------------------------------------------

#if defined(SF_SIMD_AVX2)

// Asks for every cache line of [begin, end) ahead of its use.
inline void Prefetch(const uint8_t* begin, const uint8_t* end) {
  constexpr uintptr_t kLine = 64;
  for (uintptr_t at = reinterpret_cast<uintptr_t>(begin) & ~(kLine - 1);
       at < reinterpret_cast<uintptr_t>(end); at += kLine) {
    _mm_prefetch(reinterpret_cast<const char*>(at), _MM_HINT_T0);
  }
}


// The odd bytes' rest comes from a low multiply of the byte moved down, landing in the top
// byte of the product, where the blend picks it (the product's low byte is thrown away).
SF_TARGET_AVX2 inline __m256i BlendAvx2(__m256i p, __m256i target, __m256i keep) {
  const __m256i up = _mm256_subs_epu8(target, p), down = _mm256_subs_epu8(p, target);
  const __m256i gap = _mm256_or_si256(up, down);
  const __m256i even = _mm256_mulhi_epu16(_mm256_slli_epi16(gap, 8), keep);
  const __m256i odd = _mm256_mullo_epi16(_mm256_srli_epi16(gap, 8), keep);
  const __m256i rest = _mm256_blendv_epi8(even, odd, _mm256_set1_epi16(-256));
  return _mm256_add_epi8(_mm256_sub_epi8(target, _mm256_min_epu8(rest, up)),
                         _mm256_min_epu8(rest, down));
}

SF_TARGET_AVX2 inline __m256i ShowsAvx2(__m256i p, __m256i lo, __m256i range) {
  return _mm256_cmpeq_epi32(_mm256_subs_epu8(_mm256_sub_epi8(p, lo), range),
                            _mm256_setzero_si256());
}

SF_TARGET_AVX2 inline int64_t SumAvx2(__m256i v) {
  alignas(32) int32_t lanes[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), v);
  int64_t n = 0;
  for (int32_t lane : lanes) n += lane;
  return n;
}

// What every step of a dab shares.
struct Avx2Dab {
  __m256i strength, fullWeight, whole, target, maskOrder;
  __m256i lo[kMaxCountedColors], range[kMaxCountedColors], acc[kMaxCountedColors];
  int targetCount;
};

// Sixteen pixels, or with kHalf the first eight: the coverage is worked out for sixteen
// either way (the terms and the mask have the padding for it), only the pixels differ.
template <bool kMasked, bool kCounted, bool kHalf>
SF_TARGET_AVX2 __attribute__((always_inline)) inline void StepAvx2(
    Avx2Dab& d, __m256i a, const int32_t* terms, const uint8_t* m, uint8_t* p) {
  const auto* t = reinterpret_cast<const __m256i*>(terms);
  const __m256i va = _mm256_sub_epi32(a, _mm256_loadu_si256(t));
  const __m256i vb = kHalf ? va : _mm256_sub_epi32(a, _mm256_loadu_si256(t + 1));
  const __m256i u = _mm256_packus_epi32(va, vb);
  const __m256i falloff = _mm256_mulhi_epu16(u, u);
  __m256i weight = d.fullWeight;
  if constexpr (kMasked) {
    const __m256i bytes =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m)));
    weight = _mm256_mullo_epi16(_mm256_shuffle_epi8(bytes, d.maskOrder), d.strength);
  }
  const __m256i cov = _mm256_srli_epi16(_mm256_mulhi_epu16(falloff, weight), 8);
  if (_mm256_testz_si256(cov, cov)) return;
  const __m256i keep = _mm256_sub_epi16(d.whole, cov);
  auto* q = reinterpret_cast<__m256i*>(p);
  const __m256i before0 = _mm256_loadu_si256(q);
  const __m256i after0 = BlendAvx2(before0, d.target, _mm256_unpacklo_epi16(keep, keep));
  _mm256_storeu_si256(q, after0);
  if constexpr (kHalf) {
    if constexpr (kCounted) {
      for (int i = 0; i < d.targetCount; ++i) {
        const __m256i was = ShowsAvx2(before0, d.lo[i], d.range[i]);
        const __m256i now = ShowsAvx2(after0, d.lo[i], d.range[i]);
        d.acc[i] = _mm256_add_epi32(d.acc[i], _mm256_sub_epi32(was, now));
      }
    }
  } else {
    const __m256i before1 = _mm256_loadu_si256(q + 1);
    const __m256i after1 = BlendAvx2(before1, d.target, _mm256_unpackhi_epi16(keep, keep));
    _mm256_storeu_si256(q + 1, after1);
    if constexpr (kCounted) {
      for (int i = 0; i < d.targetCount; ++i) {
        const __m256i was = _mm256_add_epi32(ShowsAvx2(before0, d.lo[i], d.range[i]),
                                             ShowsAvx2(before1, d.lo[i], d.range[i]));
        const __m256i now = _mm256_add_epi32(ShowsAvx2(after0, d.lo[i], d.range[i]),
                                             ShowsAvx2(after1, d.lo[i], d.range[i]));
        d.acc[i] = _mm256_add_epi32(d.acc[i], _mm256_sub_epi32(was, now));
      }
    }
  }
}

template <bool kMasked, bool kCounted>
SF_TARGET_AVX2 void DabAvx2Rows(const DabJob& job) {
  const int x0 = job.x0, y0 = job.y0, y1 = job.y1;
  const size_t width = static_cast<size_t>(job.width);
  const int32_t* const columnTerms = job.columnTerms;
  const int32_t* const rowTerms = job.rowTerms;
  const int32_t* const spans = job.spans;
  uint8_t* const pixels = job.pixels;
  const uint8_t* const mask = job.mask;
  Avx2Dab d;
  d.strength = _mm256_set1_epi16(static_cast<int16_t>(job.strength));
  d.fullWeight = _mm256_set1_epi16(static_cast<int16_t>(255 * job.strength));
  d.whole = _mm256_set1_epi16(256);
  d.target = _mm256_set1_epi32(Pack(job.target));
  // packus_epi32 of pixels 0-7 and 8-15 leaves the 16-bit lanes in the order 0-3, 8-11 |
  // 4-7, 12-15, which is what the two unpacks of `keep` need to line up with the pixels.
  // The mask bytes (loaded into both halves) are spread to the same order.
  constexpr char z = -128;
  d.maskOrder = _mm256_setr_epi8(0, z, 1, z, 2, z, 3, z, 8, z, 9, z, 10, z, 11, z,
                                 4, z, 5, z, 6, z, 7, z, 12, z, 13, z, 14, z, 15, z);
  d.targetCount = job.targetCount;
  for (int i = 0; i < d.targetCount; ++i) {
    d.lo[i] = _mm256_set1_epi32(Pack(job.targets[i].lo));
    d.range[i] = _mm256_set1_epi32(PackRange(job.targets[i]));
    d.acc[i] = _mm256_setzero_si256();
  }
  for (int y = y0; y < y1; ++y) {
    const int row = y - y0;
    const int xs = spans[2 * row], xe = spans[2 * row + 1];
    const __m256i a = _mm256_set1_epi32(rowTerms[row]);
    const int32_t* terms = columnTerms + (xs - x0);
    const size_t start = static_cast<size_t>(y) * width + static_cast<size_t>(xs);
    uint8_t* p = pixels + start * 4;
    const uint8_t* m = kMasked ? mask + start : nullptr;
    // Rows lie a page apart, beyond the hardware prefetcher's reach: ask for a row a few
    // ahead while this one is painted.
    if (y + kPrefetchRows < y1) {
      const int ahead = row + kPrefetchRows;
      const int as = spans[2 * ahead], ae = spans[2 * ahead + 1];
      const size_t next = static_cast<size_t>(y + kPrefetchRows) * width;
      if (as < ae) {
        Prefetch(pixels + (next + static_cast<size_t>(as)) * 4,
                 pixels + (next + static_cast<size_t>(ae)) * 4);
        if constexpr (kMasked) {
          Prefetch(mask + next + static_cast<size_t>(as), mask + next + static_cast<size_t>(ae));
        }
      }
    }
    int x = xs;
    for (; x + 8 < xe; x += 16, terms += 16, p += 64, m += kMasked ? 16 : 0) {
      StepAvx2<kMasked, kCounted, false>(d, a, terms, m, p);
    }
    if (x < xe) StepAvx2<kMasked, kCounted, true>(d, a, terms, m, p);
  }
  for (int i = 0; i < d.targetCount; ++i) job.deltas[i] += SumAvx2(d.acc[i]);
}

SF_TARGET_AVX2 int64_t CountAvx2Impl(const uint8_t* pixels, size_t count, const CountTarget& t) {
  const __m256i lo = _mm256_set1_epi32(Pack(t.lo)), range = _mm256_set1_epi32(PackRange(t));
  __m256i acc0 = _mm256_setzero_si256(), acc1 = acc0, acc2 = acc0, acc3 = acc0;
  size_t i = 0;
  // Lane counters hold at most count / 8 <= 2^25: no overflow for the largest texture.
  for (; i + 32 <= count; i += 32) {
    const auto* p = reinterpret_cast<const __m256i*>(pixels + i * 4);
    acc0 = _mm256_sub_epi32(acc0, ShowsAvx2(_mm256_loadu_si256(p), lo, range));
    acc1 = _mm256_sub_epi32(acc1, ShowsAvx2(_mm256_loadu_si256(p + 1), lo, range));
    acc2 = _mm256_sub_epi32(acc2, ShowsAvx2(_mm256_loadu_si256(p + 2), lo, range));
    acc3 = _mm256_sub_epi32(acc3, ShowsAvx2(_mm256_loadu_si256(p + 3), lo, range));
  }
  for (; i + 8 <= count; i += 8) {
    const auto* p = reinterpret_cast<const __m256i*>(pixels + i * 4);
    acc0 = _mm256_sub_epi32(acc0, ShowsAvx2(_mm256_loadu_si256(p), lo, range));
  }
  const int64_t n = SumAvx2(_mm256_add_epi32(_mm256_add_epi32(acc0, acc1),
                                             _mm256_add_epi32(acc2, acc3)));
  return n + CountReference(pixels + i * 4, count - i, t);
}

// ----- Tables, four entries at a time ---------------------------------------------------

// FillTables' operations on four doubles at once, so the same terms. The spans are worked
// out in floats, eight rows at once, relative to the rectangle's left edge: up to a radius of
// kFloatSpanRadius pixels every value there is below 2^15, so the few roundings stay under
// 1/64 column, well inside the spans' margin of 1/16. Larger dabs take FillTables.
constexpr double kFloatSpanRadius = 16384.0;

struct RowsAvx2 {
  __m256d r, f, s, lowest, highest;
  __m256 zero, scale, before, last, width;
};

// Four rows' terms; answers their reach, which the spans need the root of.
SF_TARGET_AVX2 inline __m256d TermsAvx2(const RowsAvx2& c, int32_t* terms, __m256d offsets) {
  const __m256d inside =
      _mm256_mul_pd(_mm256_sub_pd(c.r, offsets), _mm256_add_pd(c.r, offsets));
  const __m256d term =
      _mm256_min_pd(_mm256_max_pd(_mm256_mul_pd(inside, c.f), c.lowest), c.highest);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(terms), _mm256_cvttpd_epi32(term));
  return _mm256_sub_pd(inside, c.s);
}

// Eight rows' spans from their reach; answers the rows that have one, as bits.
SF_TARGET_AVX2 inline int SpansAvx2(const RowsAvx2& c, int32_t* spans, __m256 reach,
                                    __m256i left) {
  const __m256 meets = _mm256_cmp_ps(reach, c.zero, _CMP_GE_OQ);
  const __m256 half = _mm256_mul_ps(_mm256_sqrt_ps(_mm256_max_ps(reach, c.zero)), c.scale);
  const __m256 xs = _mm256_min_ps(_mm256_max_ps(_mm256_sub_ps(c.before, half), c.zero), c.width);
  // An empty span: both ends at the left edge.
  const __m256 xe = _mm256_min_ps(
      _mm256_max_ps(_mm256_and_ps(meets, _mm256_add_ps(c.last, half)), c.zero), c.width);
  const __m256i s = _mm256_add_epi32(_mm256_cvttps_epi32(xs), left);
  const __m256i e = _mm256_add_epi32(_mm256_cvttps_epi32(xe), left);
  const __m256i lo = _mm256_unpacklo_epi32(s, e), hi = _mm256_unpackhi_epi32(s, e);
  auto* out = reinterpret_cast<__m256i*>(spans);
  _mm256_storeu_si256(out, _mm256_permute2x128_si256(lo, hi, 0x20));
  _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(lo, hi, 0x31));
  return _mm256_movemask_ps(meets);
}

SF_TARGET_AVX2 bool FillTablesAvx2Impl(const DabTables& t) {
  if (t.rq > kFloatSpanRadius * 256.0) return FillTables(t);
  int i = 0;
  {
    const __m256d f = _mm256_set1_pd(t.factor), ceiling = _mm256_set1_pd(kOutsideTerm);
    const __m256d step = _mm256_set1_pd(1024.0);
    __m256d offsets = _mm256_setr_pd(t.columnFirst, t.columnFirst + 256.0,
                                     t.columnFirst + 512.0, t.columnFirst + 768.0);
    // Up to three entries past the end, which the padding then overwrites.
    for (; i < t.cols; i += 4, offsets = _mm256_add_pd(offsets, step)) {
      const __m256d term =
          _mm256_min_pd(_mm256_mul_pd(_mm256_mul_pd(offsets, offsets), f), ceiling);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(t.columnTerms + i), _mm256_cvttpd_epi32(term));
    }
    static_assert(kColumnPadding == 16);
    const __m256i outside = _mm256_set1_epi32(kOutsideTerm);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(t.columnTerms + t.cols), outside);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(t.columnTerms + t.cols + 8), outside);
  }
  RowsAvx2 c;
  c.r = _mm256_set1_pd(t.rq);
  c.f = _mm256_set1_pd(t.factor);
  c.s = _mm256_set1_pd(t.slack);
  c.lowest = _mm256_set1_pd(kLowestRowTerm);
  c.highest = _mm256_set1_pd(kOutsideTerm - 1);
  const double centre = t.centre - t.left;  // in columns from the left edge
  c.zero = _mm256_setzero_ps();
  c.scale = _mm256_set1_ps(static_cast<float>(kRootWidening / 256.0));
  c.before = _mm256_set1_ps(static_cast<float>(centre + 15.0 / 16.0));
  c.last = _mm256_set1_ps(static_cast<float>(centre + 17.0 / 16.0));
  c.width = _mm256_set1_ps(static_cast<float>(t.right - t.left));
  const __m256i left = _mm256_set1_epi32(static_cast<int32_t>(t.left));
  const __m256d step4 = _mm256_set1_pd(1024.0), step8 = _mm256_set1_pd(2048.0);
  __m256d offsets = _mm256_setr_pd(t.rowFirst, t.rowFirst + 256.0, t.rowFirst + 512.0,
                                   t.rowFirst + 768.0);
  int any = 0;
  // Eight rows a step, up to seven past the end (kTableSlack): those rows are never
  // painted, and their spans do not count towards `any`.
  static_assert(kTableSlack >= 7);
  for (int j = 0; j < t.rows; j += 8, offsets = _mm256_add_pd(offsets, step8)) {
    const int real = t.rows - j >= 8 ? 0xFF : (1 << (t.rows - j)) - 1;
    const __m256d reachA = TermsAvx2(c, t.rowTerms + j, offsets);
    const __m256d reachB = TermsAvx2(c, t.rowTerms + j + 4, _mm256_add_pd(offsets, step4));
    const __m256 reach = _mm256_set_m128(_mm256_cvtpd_ps(reachB), _mm256_cvtpd_ps(reachA));
    any |= SpansAvx2(c, t.spans + 2 * j, reach, left) & real;
  }
  return any != 0;
}

#endif  // SF_SIMD_AVX2

}  // namespace

void DabSse2(const DabJob& job) {
  if (job.mask) {
    DabSse2Rows<true>(job);
  } else {
    DabSse2Rows<false>(job);
  }
}

void SpeckleSse2(const DabJob& job, const SpeckleDot* dots, int count, uint32_t strength,
                 int height) {
  SpeckleSse2Impl(job, dots, count, strength, height);
}

int64_t CountSse2(const uint8_t* pixels, size_t count, const CountTarget& target) {
  return CountSse2Impl(pixels, count, target);
}

#if defined(SF_SIMD_AVX2)
void DabAvx2(const DabJob& job) {
  const bool counted = job.targetCount > 0;
  if (job.mask) {
    counted ? DabAvx2Rows<true, true>(job) : DabAvx2Rows<true, false>(job);
  } else {
    counted ? DabAvx2Rows<false, true>(job) : DabAvx2Rows<false, false>(job);
  }
}

bool FillTablesAvx2(const DabTables& tables) { return FillTablesAvx2Impl(tables); }

int64_t CountAvx2(const uint8_t* pixels, size_t count, const CountTarget& target) {
  return CountAvx2Impl(pixels, count, target);
}

#endif  // SF_SIMD_AVX2

}  // namespace sf::paint_detail

#endif  // SF_SIMD_SSE2
