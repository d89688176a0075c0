#include "platform/render/raster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "platform/paint/paint_raster.h"

#include "platform/core/simd.h"

#if defined(SF_SIMD_SSE2)
#include <emmintrin.h>
#endif
#if defined(SF_SIMD_AVX2)
#include <immintrin.h>
#endif
// The 128-bit row kernel's two multiplies and byte shuffle: SSSE3 on x86 (when the CPU has
// it), WebAssembly SIMD's own instructions in the web build (emscripten's SSSE3 spellings of
// them are longer sequences).
#if defined(SF_SIMD_X86)
#include <tmmintrin.h>
#define SF_ROW128 1
#define SF_TARGET_SSSE3 __attribute__((target("ssse3")))
#elif defined(SF_SIMD_SSE2) && defined(__wasm_simd128__)
#include <wasm_simd128.h>
#define SF_ROW128 1
#define SF_TARGET_SSSE3
#endif

namespace sf {

ClipRect ClipRect::Intersect(const ClipRect& o) const {
  return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
}

namespace {

// First and one-past-last pixel whose centre lies in [a, b), clamped to [lo, hi).
void Span(float a, float b, int lo, int hi, int& first, int& end) {
  float fa = std::ceil(a - 0.5f), fb = std::ceil(b - 0.5f);
  first = fa < static_cast<float>(lo) ? lo : (fa > static_cast<float>(hi) ? hi : static_cast<int>(fa));
  end = fb < static_cast<float>(lo) ? lo : (fb > static_cast<float>(hi) ? hi : static_cast<int>(fb));
  if (!(a == a) || !(b == b)) first = end = lo;  // NaN draws nothing
}

}  // namespace

Rgba8 ToRgba8(Color c) { return ToRgba8(PaintColor{c.r, c.g, c.b, c.a}); }

namespace {

#if defined(SF_SIMD_AVX2)
SF_TARGET_AVX2 size_t FillPatternAvx2(uint8_t* p, size_t n, uint32_t packed) {
  const __m256i v = _mm256_set1_epi32(static_cast<int>(packed));
  size_t k = 0;
  for (; k + 8 <= n; k += 8, p += 32) _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
  return k;
}
#endif

// `n` pixels from `p` set to `packed`, stored as a pattern, not copied from a first row: a
// copy reads as much as it writes.
void FillPattern(uint8_t* p, size_t n, uint32_t packed, SimdPath path) {
  size_t k = 0;
#if defined(SF_SIMD_AVX2)
  if (UsesAvx2(path)) k = FillPatternAvx2(p, n, packed), p += k * 4;
#endif
#if defined(SF_SIMD_SSE2)
  if (UsesSse2(path)) {
    const __m128i v = _mm_set1_epi32(static_cast<int>(packed));
    for (; k + 4 <= n; k += 4, p += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
  }
#else
  (void)path;
#endif
  for (; k < n; ++k, p += 4) std::memcpy(p, &packed, 4);
}

}  // namespace

void Clear(FrameView& f, Rgba8 c) {
  if (f.width <= 0 || f.height <= 0) return;
  const Rgba8 opaque{c.r, c.g, c.b, 255};
  uint32_t packed;
  std::memcpy(&packed, &opaque, 4);
  FillPattern(f.pixels, static_cast<size_t>(f.width) * static_cast<size_t>(f.height), packed, ActiveSimdPath());
}

void ClearRect(FrameView& f, const ClipRect& r, Rgba8 c) {
  const ClipRect in = r.Intersect(ClipRect::Full(f));
  if (in.empty()) return;
  if (in.x0 == 0 && in.x1 == f.width) {
    FrameView rows{f.At(0, in.y0), f.width, in.y1 - in.y0};
    Clear(rows, c);
    return;
  }
  for (int y = in.y0; y < in.y1; ++y) {
    FrameView row{f.At(in.x0, y), in.x1 - in.x0, 1};
    Clear(row, c);
  }
}

void FillRect(FrameView& f, RectF r, Rgba8 c, const ClipRect& clip) {
  int x0, x1, y0, y1;
  Span(r.x0, r.x1, clip.x0, clip.x1, x0, x1);
  Span(r.y0, r.y1, clip.y0, clip.y1, y0, y1);
  if (c.a == 0) return;
  for (int y = y0; y < y1; ++y) {
    uint8_t* p = f.At(x0, y);
    for (int x = x0; x < x1; ++x, p += 4) BlendOver(p, c, 255);
  }
}

namespace {

#if defined(SF_SIMD_SSE2)
// _mm_cvttps_epi32 for floats within int's range: emscripten spells the SSE2 one as four
// scalar conversions with range checks, WebAssembly SIMD has it as one instruction. Out of
// range the two differ (0x80000000 against a saturated value); every caller below clamps
// its floats first or masks the lanes that were out of range.
inline __m128i TruncateInRange(__m128 f) {
#if defined(__wasm_simd128__)
  return static_cast<__m128i>(wasm_i32x4_trunc_sat_f32x4(static_cast<v128_t>(f)));
#else
  return _mm_cvttps_epi32(f);
#endif
}

// x / 255 rounded down, exact for every x up to 65534, in each 16-bit lane.
inline __m128i Div255(__m128i x) {
  return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
}

// Four 32-bit weights, each spread over its pixel's four channels: pixels 0, 1 and 2, 3.
inline void Spread(__m128i w, __m128i& lo, __m128i& hi) {
  const __m128i w16 = _mm_packs_epi32(w, w);
  const __m128i d = _mm_unpacklo_epi16(w16, w16);
  lo = _mm_unpacklo_epi32(d, d);
  hi = _mm_unpackhi_epi32(d, d);
}
#endif

// BlendOver(p, c, 255) on each of `n` pixels.
void BlendSpan(uint8_t* p, int n, Rgba8 c) {
  int k = 0;
  if (c.a == 255) {
    // Over anything an opaque colour is itself.
    uint32_t packed;
    std::memcpy(&packed, &c, 4);
    FillPattern(p, static_cast<size_t>(n), packed, ActiveSimdPath());
    return;
  }
#if defined(SF_SIMD_SSE2)
  // (c * a + d * (255 - a) + 127) / 255 per channel, a = c.a (full coverage keeps it).
  if (UsesSse2(ActiveSimdPath())) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i source = _mm_setr_epi16(static_cast<int16_t>(c.r * c.a + 127), static_cast<int16_t>(c.g * c.a + 127),
                                          static_cast<int16_t>(c.b * c.a + 127), 0,
                                          static_cast<int16_t>(c.r * c.a + 127), static_cast<int16_t>(c.g * c.a + 127),
                                          static_cast<int16_t>(c.b * c.a + 127), 0);
    const __m128i keep = _mm_set1_epi16(static_cast<int16_t>(255 - c.a));
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    auto over = [&](__m128i d) { return Div255(_mm_add_epi16(source, _mm_mullo_epi16(d, keep))); };
    for (; k + 4 <= n; k += 4, p += 16) {
      const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                       _mm_or_si128(_mm_packus_epi16(over(_mm_unpacklo_epi8(d, zero)), over(_mm_unpackhi_epi8(d, zero))), opaque));
    }
  }
#endif
  for (; k < n; ++k, p += 4) BlendOver(p, c, 255);
}

#if defined(SF_SIMD_AVX2)
// A rounded panel's pixels [x, end) of a row eight at a time, each worked out as the
// four-pixel step below works it out (the same float operations, in the same order, with
// the same operands for max and min); returns where it stopped (fewer than eight left).
SF_TARGET_AVX2 int RoundEdgeAvx2(uint8_t* p, int x, int end, float cx, float hx, float radius, float dy, float oy,
                                 Rgba8 c) {
  const __m256 vcx = _mm256_set1_ps(cx), vhx = _mm256_set1_ps(hx), vradius = _mm256_set1_ps(radius);
  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f), half = _mm256_set1_ps(0.5f);
  const __m256 absMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
  const __m256 vdy = _mm256_set1_ps(dy), oyy = _mm256_set1_ps(oy * oy);
  const __m256i zeroi = _mm256_setzero_si256();
  const __m256i color = _mm256_setr_epi16(c.r, c.g, c.b, 0, c.r, c.g, c.b, 0, c.r, c.g, c.b, 0, c.r, c.g, c.b, 0);
  const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i alpha = _mm256_set1_epi16(c.a), round = _mm256_set1_epi16(127), all = _mm256_set1_epi16(255);
  // [&]: a lambda without captures would also get a plain function, made without AVX2.
  auto div255 = [&](__m256i v) SF_TARGET_AVX2 {
    return _mm256_srli_epi16(_mm256_mulhi_epu16(v, _mm256_set1_epi16(static_cast<int16_t>(0x8081))), 7);
  };
  for (; x + 8 <= end; x += 8, p += 32) {
    const __m256 xf = _mm256_add_ps(
        _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(x), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7))), half);
    const __m256 dx = _mm256_sub_ps(_mm256_and_ps(_mm256_sub_ps(xf, vcx), absMask), vhx);
    const __m256 ox = _mm256_max_ps(zero, dx);
    const __m256 outside = _mm256_sub_ps(_mm256_add_ps(_mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(ox, ox), oyy)),
                                                       _mm256_min_ps(zero, _mm256_max_ps(vdy, dx))),
                                         vradius);
    const __m256 cover = _mm256_sub_ps(half, outside);
    const __m256i shows = _mm256_castps_si256(_mm256_cmp_ps(cover, zero, _CMP_GT_OS));
    if (_mm256_movemask_ps(_mm256_castsi256_ps(shows)) == 0) continue;
    const __m256i whole = _mm256_castps_si256(_mm256_cmp_ps(cover, one, _CMP_GE_OS));
    __m256i k = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(cover, _mm256_set1_ps(255.0f)), half));
    k = _mm256_blendv_epi8(k, _mm256_set1_epi32(255), whole);
    k = _mm256_and_si256(k, shows);
    // BlendOver's alpha, (src alpha * coverage + 127) / 255, spread over each pixel's channels.
    const __m256i a16 = div255(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_packs_epi32(k, k), alpha), round));
    const __m256i pairs = _mm256_unpacklo_epi16(a16, a16);
    const __m256i aLo = _mm256_unpacklo_epi32(pairs, pairs), aHi = _mm256_unpackhi_epi32(pairs, pairs);
    const __m256i dst = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    auto over = [&](__m256i d, __m256i a) SF_TARGET_AVX2 {
      return div255(_mm256_add_epi16(
          _mm256_add_epi16(_mm256_mullo_epi16(color, a), _mm256_mullo_epi16(d, _mm256_sub_epi16(all, a))), round));
    };
    const __m256i blended = _mm256_or_si256(
        _mm256_packus_epi16(over(_mm256_unpacklo_epi8(dst, zeroi), aLo), over(_mm256_unpackhi_epi8(dst, zeroi), aHi)),
        opaque);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_blendv_epi8(dst, blended, shows));
  }
  return x;
}
#endif

void RoundRect(FrameView& f, RectF r, float radius, Rgba8 c, const ClipRect& clip, bool vector) {
  float w = r.width(), h = r.height();
  if (!(w > 0) || !(h > 0) || c.a == 0) return;
  radius = std::min(std::max(radius, 0.0f), std::min(w, h) / 2);
  if (!(radius == radius)) radius = 0;  // a NaN radius is a square corner
  int x0, x1, y0, y1;
  Span(r.x0 - 1, r.x1 + 1, clip.x0, clip.x1, x0, x1);
  Span(r.y0 - 1, r.y1 + 1, clip.y0, clip.y1, y0, y1);
  // Signed distance to the rounded box; coverage from the distance over one pixel.
  const float cx = (r.x0 + r.x1) / 2, cy = (r.y0 + r.y1) / 2;
  const float hx = w / 2 - radius, hy = h / 2 - radius;
#if defined(SF_SIMD_SSE2)
  const __m128 vcx = _mm_set1_ps(cx), vhx = _mm_set1_ps(hx), vradius = _mm_set1_ps(radius);
  const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f);
  const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
  const __m128i zeroi = _mm_setzero_si128();
  const __m128i color = _mm_setr_epi16(c.r, c.g, c.b, 0, c.r, c.g, c.b, 0);
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
#else
  (void)vector;
#endif
  for (int y = y0; y < y1; ++y) {
    float dy = std::fabs(static_cast<float>(y) + 0.5f - cy) - hy;
    const float oy = std::max(dy, 0.0f);
    // The coverage of a pixel, worked out on its own.
    auto coverAt = [&](int x) {
      float dx = std::fabs(static_cast<float>(x) + 0.5f - cx) - hx;
      float ox = std::max(dx, 0.0f);
      float outside = std::sqrt(ox * ox + oy * oy) + std::min(std::max(dx, dy), 0.0f) - radius;
      return 0.5f - outside;
    };
    // Along a row the coverage rises to the centre and falls after it (every step of it is
    // monotonic, rounding included), so the pixels it covers whole are one run between the
    // first and the last found from the ends: that run is blended with one colour, no
    // distances. What lies outside it is worked out pixel by pixel below.
    int inFirst = x1, inEnd = x1;
    if (vector && x1 - x0 >= 16) {
      // Past the centre the coverage only falls: a row not covered whole by then has no run.
      const float past = std::floor(cx) + 2;
      int a = x0;
      while (a < x1 && static_cast<float>(a) < past && !(coverAt(a) >= 1)) ++a;
      if (!(static_cast<float>(a) < past)) a = x1;
      int b = x1;
      while (b > a && !(coverAt(b - 1) >= 1)) --b;
      if (b - a >= 8) inFirst = a, inEnd = b;
    }
    // Pixels [from, end) of the row one by one (four at a time where the vector allows).
    auto edge = [&](int x, int end) {
      uint8_t* p = f.At(x, y);
#if defined(SF_SIMD_SSE2)
      // Four pixels a step, each worked out exactly as below (the same float operations in the
      // same order; SSE's max and min are given their operands so NaN goes the same way).
      if (vector) {
#if defined(SF_SIMD_AVX2)
        if (end - x >= 8 && UsesAvx2(ActiveSimdPath())) {
          const int stop = RoundEdgeAvx2(p, x, end, cx, hx, radius, dy, oy, c);
          p += static_cast<size_t>(stop - x) * 4, x = stop;
        }
#endif
        const __m128 vdy = _mm_set1_ps(dy), oyy = _mm_set1_ps(oy * oy);
        for (; x + 4 <= end; x += 4, p += 16) {
          const __m128 xf = _mm_add_ps(_mm_cvtepi32_ps(_mm_setr_epi32(x, x + 1, x + 2, x + 3)), half);
          const __m128 dx = _mm_sub_ps(_mm_and_ps(_mm_sub_ps(xf, vcx), absMask), vhx);
          const __m128 ox = _mm_max_ps(zero, dx);
          const __m128 outside =
              _mm_sub_ps(_mm_add_ps(_mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(ox, ox), oyy)), _mm_min_ps(zero, _mm_max_ps(vdy, dx))),
                         vradius);
          const __m128 cover = _mm_sub_ps(half, outside);
          const __m128i shows = _mm_castps_si128(_mm_cmpgt_ps(cover, zero));
          if (_mm_movemask_ps(_mm_castsi128_ps(shows)) == 0) continue;
          const __m128 whole = _mm_cmpge_ps(cover, one);
          __m128i k = TruncateInRange(_mm_add_ps(_mm_mul_ps(cover, _mm_set1_ps(255.0f)), half));
          k = _mm_or_si128(_mm_andnot_si128(_mm_castps_si128(whole), k), _mm_and_si128(_mm_castps_si128(whole), _mm_set1_epi32(255)));
          k = _mm_and_si128(k, shows);
          // BlendOver's alpha: (src alpha * coverage + 127) / 255, then its blend per channel.
          const __m128i k16 = _mm_packs_epi32(k, k);
          const __m128i a16 = Div255(_mm_add_epi16(_mm_mullo_epi16(k16, _mm_set1_epi16(c.a)), _mm_set1_epi16(127)));
          __m128i aLo, aHi;
          Spread(_mm_unpacklo_epi16(a16, zeroi), aLo, aHi);
          const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
          auto over = [&](__m128i d, __m128i a) {
            return Div255(_mm_add_epi16(
                _mm_add_epi16(_mm_mullo_epi16(color, a), _mm_mullo_epi16(d, _mm_sub_epi16(_mm_set1_epi16(255), a))),
                _mm_set1_epi16(127)));
          };
          const __m128i blended =
              _mm_or_si128(_mm_packus_epi16(over(_mm_unpacklo_epi8(dst, zeroi), aLo), over(_mm_unpackhi_epi8(dst, zeroi), aHi)), opaque);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                           _mm_or_si128(_mm_and_si128(shows, blended), _mm_andnot_si128(shows, dst)));
        }
      }
#endif
      for (; x < end; ++x, p += 4) {
        float cover = coverAt(x);
        if (!(cover > 0)) continue;
        uint32_t k = cover >= 1 ? 255u : static_cast<uint32_t>(cover * 255.0f + 0.5f);
        BlendOver(p, c, k);
      }
    };
    if (inFirst < inEnd) {
      edge(x0, inFirst);
      BlendSpan(f.At(inFirst, y), inEnd - inFirst, c);
      edge(inEnd, x1);
    } else {
      edge(x0, x1);
    }
  }
}

}  // namespace

void FillRoundRect(FrameView& f, RectF r, float radius, Rgba8 c, const ClipRect& clip) {
  RoundRect(f, r, radius, c, clip, UsesSse2(ActiveSimdPath()));
}

void FillRoundRectPortable(FrameView& f, RectF r, float radius, Rgba8 c, const ClipRect& clip) {
  RoundRect(f, r, radius, c, clip, false);
}

void DrawPicture(FrameView& f, const Texture& picture, RectF dst, Rgba8 tint, float fill, const ClipRect& clip) {
  if (picture.empty() || !(dst.width() > 0) || !(dst.height() > 0) || !(fill > 0)) return;
  fill = std::min(fill, 1.0f);
  int x0, x1, y0, y1;
  Span(dst.x0, dst.x0 + dst.width() * fill, clip.x0, clip.x1, x0, x1);
  Span(dst.y0, dst.y1, clip.y0, clip.y1, y0, y1);
  const float sx = static_cast<float>(picture.width()) / dst.width();
  const float sy = static_cast<float>(picture.height()) / dst.height();
  for (int y = y0; y < y1; ++y) {
    float ty = (static_cast<float>(y) + 0.5f - dst.y0) * sy;
    uint8_t* p = f.At(x0, y);
    for (int x = x0; x < x1; ++x, p += 4) {
      float tx = (static_cast<float>(x) + 0.5f - dst.x0) * sx;
      Rgba8 s = SampleBilinear(picture, tx, ty);
      s.r = static_cast<uint8_t>((s.r * tint.r + 127) / 255);
      s.g = static_cast<uint8_t>((s.g * tint.g + 127) / 255);
      s.b = static_cast<uint8_t>((s.b * tint.b + 127) / 255);
      s.a = static_cast<uint8_t>((s.a * tint.a + 127) / 255);
      if (s.a) BlendOver(p, s, 255);
    }
  }
}

namespace {

// One pixel of a picture run, as the renderer has always drawn it.
inline void PicturePixel(uint8_t* p, float* depth, float z, float u, float v, const Texture& picture, Rgba8 tint,
                         bool plain, bool writeDepth) {
  if (!(z > *depth)) return;
  Rgba8 c = SampleBilinear(picture, u, v);
  if (!plain) {
    c = {static_cast<uint8_t>((c.r * tint.r + 127) / 255), static_cast<uint8_t>((c.g * tint.g + 127) / 255),
         static_cast<uint8_t>((c.b * tint.b + 127) / 255), static_cast<uint8_t>((c.a * tint.a + 127) / 255)};
  }
  if (c.a == 255) {
    p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
    if (writeDepth) *depth = z;
  } else if (c.a != 0) {
    BlendOver(p, c, 255);
  }
}

#if defined(SF_SIMD_SSE2)
// (a * (256 - f) + b * f + 128) >> 8 in each 16-bit lane: SampleBilinear's step.
inline __m128i Lerp(__m128i a, __m128i b, __m128i f) {
  const __m128i k = _mm_sub_epi16(_mm_set1_epi16(256), f);
  return _mm_srli_epi16(
      _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(a, k), _mm_mullo_epi16(b, f)), _mm_set1_epi16(128)), 8);
}

// SampleBilinear's texel and fraction along one axis for four points.
inline void Texel(__m128 t, int side, __m128i& index, __m128i& frac) {
  __m128 f = _mm_sub_ps(_mm_mul_ps(t, _mm_set1_ps(256.0f)), _mm_set1_ps(128.0f));
  const __m128 lim = _mm_set1_ps(256.0f * static_cast<float>(Texture::kMaxSide));
  f = _mm_and_ps(_mm_cmpgt_ps(f, _mm_setzero_ps()), _mm_min_ps(f, lim));  // NaN reads as 0
  const __m128i i = TruncateInRange(f);
  index = _mm_srli_epi32(i, 8);
  frac = _mm_and_si128(i, _mm_set1_epi32(255));
  const __m128i last = _mm_cmpgt_epi32(index, _mm_set1_epi32(side - 2));
  index = _mm_or_si128(_mm_andnot_si128(last, index), _mm_and_si128(last, _mm_set1_epi32(side - 1)));
  frac = _mm_andnot_si128(last, frac);
}

// For a tint t, the factor K with (v * K + 2^14) >> 15 == (v * t + 127) / 255 for every v
// of 0..255: a tint in one rounded high multiply. Each bound of v's answer narrows where K
// may lie; some K fits every t (worked out once, and checked by the tests through the
// bytes the kernels draw).
std::array<int16_t, 256> TintFactors() {
  std::array<int16_t, 256> f{};
  for (int tint = 0; tint < 256; ++tint) {
    int lo = 0, hi = 32767;
    for (int v = 1; v < 256; ++v) {
      const int want = (v * tint + 127) / 255;
      lo = std::max(lo, (want * 32768 - 16384 + v - 1) / v);
      hi = std::min(hi, ((want + 1) * 32768 - 16384 - 1) / v);
    }
    f[static_cast<size_t>(tint)] = static_cast<int16_t>(lo <= hi ? lo : 0);
  }
  return f;
}
const std::array<int16_t, 256> kTintFactors = TintFactors();  // made at start-up: no check a run

// A tint's four factors, for each of two pixels.
__m128i TintFactor(Rgba8 t) {
  const int16_t r = kTintFactors[t.r], g = kTintFactors[t.g], b = kTintFactors[t.b], a = kTintFactors[t.a];
  return _mm_setr_epi16(r, g, b, a, r, g, b, a);
}

// Four pixels of a picture at a time, as PicturePixel draws each.
struct PictureKernel {
  const uint8_t* base;
  size_t stride;
  int w, h;
  __m128i tint16;
  __m128i tintFactor;  // TintFactor of each channel, for a rounded high multiply
  bool plain, writeDepth;
  bool knownOpaque = false;  // every texel and the tint opaque: the texels' alpha need not be looked at
  // Set by OneRow: every point lies on the same texel row.
  bool oneRow = false;
  int row0 = 0;
  const uint8_t* rowTop = nullptr;
  const uint8_t* rowBottom = nullptr;
  __m128i rowWeight = _mm_setzero_si128();
  // Set by Premix: the two rows mixed down once per texel, from texel `premixedFirst`.
  const uint8_t* premixed = nullptr;
  int premixedFirst = 0;

  PictureKernel(const Texture& picture, Rgba8 tint, bool plainTint, bool depthToo)
      : base(picture.data()),
        stride(static_cast<size_t>(picture.width()) * 4),
        w(picture.width()),
        h(picture.height()),
        tint16(_mm_setr_epi16(tint.r, tint.g, tint.b, tint.a, tint.r, tint.g, tint.b, tint.a)),
        tintFactor(TintFactor(tint)),
        plain(plainTint),
        writeDepth(depthToo) {}

  // Points along one texel row (the sheet and most pictures facing the camera) find the
  // rows and the vertical weight once.
  void OneRow(float v) {
    __m128i yi, ay;
    Texel(_mm_set1_ps(v), h, yi, ay);
    const int y0 = _mm_cvtsi128_si32(yi), a = _mm_cvtsi128_si32(ay);
    oneRow = true;
    row0 = y0;
    rowTop = base + static_cast<size_t>(y0) * stride;
    rowBottom = a ? rowTop + stride : rowTop;
    rowWeight = _mm_set1_epi16(static_cast<int16_t>(a));
  }

  inline void Four(uint8_t* p, float* depth, __m128 zv, __m128 uv, __m128 vv) const {
    const __m128i zero = _mm_setzero_si128();
    const __m128 dv = _mm_loadu_ps(depth);
    const __m128i nearer = _mm_castps_si128(_mm_cmpgt_ps(zv, dv));
    if (_mm_movemask_ps(_mm_castsi128_ps(nearer)) == 0) return;
    __m128i xi, ax, ayLo, ayHi;
    Texel(uv, w, xi, ax);
    alignas(16) int32_t X[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(X), xi);
    // Each texel with its right neighbour in one 8-byte load. At a row's last texel the
    // neighbour is the next row's first (or the texture's tail padding) and weighs 0, which
    // is what the edge clamp gives; the row below is read only when it weighs something.
    __m128i top[4], bottom[4];
    if (premixed) {
      // The first step (down) already taken for each texel: one load and one step across.
      _mm_store_si128(reinterpret_cast<__m128i*>(X), _mm_sub_epi32(xi, _mm_set1_epi32(premixedFirst)));
      for (int i = 0; i < 4; ++i)
        top[i] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(premixed + static_cast<size_t>(X[i]) * 4));
      __m128i tl, tr, axLo, axHi;
      Split(top, tl, tr);
      Spread(ax, axLo, axHi);
      __m128i lo = Lerp(_mm_unpacklo_epi8(tl, zero), _mm_unpacklo_epi8(tr, zero), axLo);
      __m128i hi = Lerp(_mm_unpackhi_epi8(tl, zero), _mm_unpackhi_epi8(tr, zero), axHi);
      Finish(p, depth, zv, dv, nearer, lo, hi);
      return;
    }
    if (oneRow) {
      for (int i = 0; i < 4; ++i) {
        const size_t at = static_cast<size_t>(X[i]) * 4;
        top[i] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rowTop + at));
        bottom[i] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rowBottom + at));
      }
      ayLo = ayHi = rowWeight;
    } else {
      __m128i yi, ay;
      Texel(vv, h, yi, ay);
      alignas(16) int32_t Y[4], AY[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(Y), yi);
      _mm_store_si128(reinterpret_cast<__m128i*>(AY), ay);
      for (int i = 0; i < 4; ++i) {
        const uint8_t* q = base + static_cast<size_t>(Y[i]) * stride + static_cast<size_t>(X[i]) * 4;
        top[i] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(q));
        bottom[i] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(AY[i] ? q + stride : q));
      }
      Spread(ay, ayLo, ayHi);
    }
    __m128i tl, tr, bl, br, axLo, axHi;
    Split(top, tl, tr);
    Split(bottom, bl, br);
    Spread(ax, axLo, axHi);
    __m128i lo = Lerp(Lerp(_mm_unpacklo_epi8(tl, zero), _mm_unpacklo_epi8(bl, zero), ayLo),
                      Lerp(_mm_unpacklo_epi8(tr, zero), _mm_unpacklo_epi8(br, zero), ayLo), axLo);
    __m128i hi = Lerp(Lerp(_mm_unpackhi_epi8(tl, zero), _mm_unpackhi_epi8(bl, zero), ayHi),
                      Lerp(_mm_unpackhi_epi8(tr, zero), _mm_unpackhi_epi8(br, zero), ayHi), axHi);
    Finish(p, depth, zv, dv, nearer, lo, hi);
  }

  // Each pixel's texel and its right neighbour, from four 8-byte loads.
  static void Split(const __m128i q[4], __m128i& left, __m128i& right) {
    const __m128 a = _mm_castsi128_ps(_mm_unpacklo_epi64(q[0], q[1]));
    const __m128 b = _mm_castsi128_ps(_mm_unpacklo_epi64(q[2], q[3]));
    left = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    right = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
  }

  // Four sampled pixels (16-bit channels, pixels 0, 1 in lo) tinted, tested and stored.
  inline void Finish(uint8_t* p, float* depth, __m128 zv, __m128 dv, __m128i nearer, __m128i lo, __m128i hi) const {
    const __m128i zero = _mm_setzero_si128();
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i full = _mm_set1_epi32(255);
    if (!plain) {
      lo = Div255(_mm_add_epi16(_mm_mullo_epi16(lo, tint16), _mm_set1_epi16(127)));
      hi = Div255(_mm_add_epi16(_mm_mullo_epi16(hi, tint16), _mm_set1_epi16(127)));
    }
    const __m128i src = _mm_packus_epi16(lo, hi);
    const __m128i alpha = _mm_srli_epi32(src, 24);
    if (_mm_movemask_epi8(_mm_and_si128(nearer, _mm_cmpeq_epi32(alpha, full))) == 0xFFFF) {
      // Four opaque pixels in front (most of the sheet): stored as they are.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p), src);
      if (writeDepth) _mm_storeu_ps(depth, zv);
      return;
    }
    // Over what is there: (src * a + dst * (255 - a) + 127) / 255, which an opaque pixel
    // turns into src itself; the frame stays opaque.
    const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    auto over = [&](__m128i s, __m128i d) {
      const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
      const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(255), a);
      return Div255(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(d, keep)), _mm_set1_epi16(127)));
    };
    const __m128i blended = _mm_or_si128(
        _mm_packus_epi16(over(lo, _mm_unpacklo_epi8(dst, zero)), over(hi, _mm_unpackhi_epi8(dst, zero))), opaque);
    const __m128i write = _mm_andnot_si128(_mm_cmpeq_epi32(alpha, zero), nearer);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_or_si128(_mm_and_si128(write, blended), _mm_andnot_si128(write, dst)));
    if (writeDepth) {
      const __m128 take = _mm_castsi128_ps(_mm_and_si128(nearer, _mm_cmpeq_epi32(alpha, full)));
      _mm_storeu_ps(depth, _mm_or_ps(_mm_and_ps(take, zv), _mm_andnot_ps(take, dv)));
    }
  }

  // Mixes the two rows once per texel for pixels [k, n) of a run along the row (u + du k),
  // into `out` (kPremixTexels texels), when the run reaches few enough texels; a picture
  // drawn larger than it is then takes one step a pixel instead of three.
  static constexpr int kPremixTexels = 1024;
  void Premix(float u, float du, int k, int n, uint8_t* out) {
    if (!oneRow || rowBottom == rowTop || !(u - u == 0) || !(du - du == 0) || n - k < 8) return;
    __m128i xi, ax;
    Texel(_mm_add_ps(_mm_set1_ps(u),
                     _mm_mul_ps(_mm_set1_ps(du), _mm_setr_ps(static_cast<float>(k), static_cast<float>(n - 1), 0, 0))),
          w, xi, ax);
    const int a = _mm_cvtsi128_si32(xi), b = _mm_cvtsi128_si32(_mm_srli_si128(xi, 4));
    const int first = std::min(a, b), count = (std::max(a, b) - first + 2 + 3) & ~3;  // each texel's neighbour too
    if (count > kPremixTexels) return;
    const __m128i zero = _mm_setzero_si128();
    const uint8_t* t = rowTop + static_cast<size_t>(first) * 4;
    const uint8_t* d = rowBottom + static_cast<size_t>(first) * 4;
    for (int i = 0; i < count; i += 4) {
      const __m128i above = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i * 4));
      const __m128i below = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i * 4));
      _mm_store_si128(
          reinterpret_cast<__m128i*>(out + i * 4),
          _mm_packus_epi16(Lerp(_mm_unpacklo_epi8(above, zero), _mm_unpacklo_epi8(below, zero), rowWeight),
                           Lerp(_mm_unpackhi_epi8(above, zero), _mm_unpackhi_epi8(below, zero), rowWeight)));
    }
    premixed = out;
    premixedFirst = first;
  }
};

// Pixels [k, n) of a stepped run; pixel k's point is (z, u, v) + k (dz, du, dv), each
// coordinate one multiply and one add, as the portable path works it out.
void PictureStepsSse2(uint8_t* out, float* depth, int k, int n, float z, float dz, float u, float du, float v, float dv,
                      const PictureKernel& kernel, const Texture& picture, Rgba8 tint) {
  const __m128 vz = _mm_set1_ps(z), vdz = _mm_set1_ps(dz), vu = _mm_set1_ps(u), vdu = _mm_set1_ps(du);
  const __m128 v0 = _mm_set1_ps(v), vdv = _mm_set1_ps(dv);
  __m128 steps = _mm_add_ps(_mm_set1_ps(static_cast<float>(k)), _mm_setr_ps(0, 1, 2, 3));  // exact: far below 2^24
  for (; k + 4 <= n; k += 4, steps = _mm_add_ps(steps, _mm_set1_ps(4))) {
    kernel.Four(out + static_cast<size_t>(k) * 4, depth + k, _mm_add_ps(vz, _mm_mul_ps(vdz, steps)),
                _mm_add_ps(vu, _mm_mul_ps(vdu, steps)), kernel.oneRow ? v0 : _mm_add_ps(v0, _mm_mul_ps(vdv, steps)));
  }
  for (; k < n; ++k) {
    const float kf = static_cast<float>(k);
    PicturePixel(out + static_cast<size_t>(k) * 4, depth + k, z + dz * kf, u + du * kf, v + dv * kf, picture, tint,
                 kernel.plain, kernel.writeDepth);
  }
}

#if defined(SF_ROW128)
// The rounded high half of a * b in each 16-bit lane (pmulhrsw; WebAssembly's
// q15mulr_sat differs from it only at -32768 * -32768, which no caller reaches: the lerps
// multiply a difference of bytes by a weight below 2^15, the tint a byte by a factor).
SF_TARGET_SSSE3 inline __m128i MulHrs(__m128i a, __m128i b) {
#if defined(__wasm_simd128__)
  return static_cast<__m128i>(wasm_i16x8_q15mulr_sat(static_cast<v128_t>(a), static_cast<v128_t>(b)));
#else
  return _mm_mulhrs_epi16(a, b);
#endif
}

// Bytes of `a` picked by `at` (every index below 16).
SF_TARGET_SSSE3 inline __m128i PickBytes(__m128i a, __m128i at) {
#if defined(__wasm_simd128__)
  return static_cast<__m128i>(wasm_i8x16_swizzle(static_cast<v128_t>(a), static_cast<v128_t>(at)));
#else
  return _mm_shuffle_epi8(a, at);
#endif
}

// x / 255 rounded down: one high multiply on x (see Div255x8); WebAssembly has no unsigned
// high multiply, so the web build keeps Div255's shifts and adds.
SF_TARGET_SSSE3 inline __m128i Div255Row(__m128i x) {
#if defined(__wasm_simd128__)
  return Div255(x);
#else
  return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(static_cast<int16_t>(0x8081))), 7);
#endif
}

// Lerp given f << 7, one multiply: see Lerp8.
SF_TARGET_SSSE3 inline __m128i Lerp7(__m128i a, __m128i b, __m128i f7) {
  return _mm_add_epi16(a, MulHrs(_mm_sub_epi16(b, a), f7));
}

// The row kernel's four-pixel twin (PictureRowAvx2 says how it works): a run on one texel
// row, four pixels a step, its two texel rows mixed once per texel, each pixel then one step
// across; a step reaching at most three texels past its first takes them from one 16-byte
// load. Returns where it stopped: `from` for a run it leaves to the four-pixel path, else the
// end of its last whole step (the one to three pixels left take the per-pixel path, which
// finds the ones behind at once). `mixed` holds kRow128Texels texels.
constexpr int kRow128Texels = 2048;
SF_TARGET_SSSE3 int PictureRow128(uint8_t* out, float* depth, int from, int n, float z, float dz, float u, float du,
                                  const PictureKernel& kernel, uint8_t* mixed) {
  if (n - from < 4 || !(u - u == 0) || !(du - du == 0)) return from;
  const int end = from + ((n - from) & ~3);
  const __m128i zero = _mm_setzero_si128();
  const __m128 vu = _mm_set1_ps(u), vdu = _mm_set1_ps(du);
  const __m128 lim = _mm_set1_ps(256.0f * static_cast<float>(Texture::kMaxSide));
  const __m128i beforeLast = _mm_set1_epi32(kernel.w - 2), lastTexel = _mm_set1_epi32(kernel.w - 1);
  const __m128i full = _mm_set1_epi32(255);
  auto point = [=](__m128 at) SF_TARGET_SSSE3 {
    return _mm_sub_ps(_mm_mul_ps(_mm_add_ps(vu, _mm_mul_ps(vdu, at)), _mm_set1_ps(256.0f)), _mm_set1_ps(128.0f));
  };
  // As Texel works them out; a run wholly inside the picture skips the clamps.
  auto texel = [=](__m128 at, __m128i& x, __m128i& ax, auto insideT) SF_TARGET_SSSE3 {
    __m128 f = point(at);
    if (decltype(insideT)::value) {
      const __m128i i = TruncateInRange(f);
      x = _mm_srli_epi32(i, 8);
      ax = _mm_and_si128(i, full);
      return;
    }
    f = _mm_and_ps(_mm_cmpgt_ps(f, _mm_setzero_ps()), _mm_min_ps(f, lim));  // NaN reads as 0
    const __m128i i = TruncateInRange(f);
    const __m128i xi = _mm_srli_epi32(i, 8);
    const __m128i last = _mm_cmpgt_epi32(xi, beforeLast);
    x = _mm_or_si128(_mm_andnot_si128(last, xi), _mm_and_si128(last, lastTexel));
    ax = _mm_andnot_si128(last, _mm_and_si128(i, full));
  };
  bool inside = false;
  const uint8_t* row = kernel.rowTop;  // indexed by texel from `first`
  int first = 0;
  {
    __m128i x, ax;
    const __m128 ends = _mm_setr_ps(static_cast<float>(from), static_cast<float>(end - 1), 0, 0);
    texel(ends, x, ax, std::false_type{});
    const int a = _mm_cvtsi128_si32(x), b = _mm_cvtsi128_si32(_mm_srli_si128(x, 4));
    {
      const __m128 f = point(ends);
      const __m128 in = _mm_and_ps(_mm_cmpge_ps(f, _mm_setzero_ps()), _mm_cmple_ps(f, lim));
      inside = (_mm_movemask_ps(in) & 3) == 3 && std::max(a, b) <= kernel.w - 2;
    }
    first = std::min(a, b);
    // The last texel reached, its neighbour and a 16-byte load's slack past it.
    const int count = (std::max(a, b) - first + 4 + 3) & ~3;
    if (count > kRow128Texels) return from;
    static_assert(Texture::kTailPadding >= (3 + 3) * 4);
    if (kernel.rowBottom != kernel.rowTop) {
      const __m128i ay = _mm_slli_epi16(kernel.rowWeight, 7);
      const uint8_t* top = kernel.rowTop + static_cast<size_t>(first) * 4;
      const uint8_t* bottom = kernel.rowBottom + static_cast<size_t>(first) * 4;
#if defined(SF_SIMD_X86)
      // The texel rows the next row of pixels likely takes, asked for ahead (see the AVX2 row).
      const int skip = std::fabs(du) < 64.0f ? static_cast<int>(std::fabs(du)) : 64;
      const int nextTop = std::clamp(kernel.row0 + skip + 1, 0, kernel.h - 1);
      const int nextBottom = std::min(nextTop + 1, kernel.h - 1);
      const uint8_t* aheadTop =
          kernel.base + static_cast<size_t>(nextTop) * kernel.stride + static_cast<size_t>(first) * 4;
      const uint8_t* aheadBottom =
          kernel.base + static_cast<size_t>(nextBottom) * kernel.stride + static_cast<size_t>(first) * 4;
#endif
      for (int t = 0; t < count; t += 4) {
#if defined(SF_SIMD_X86)
        if ((t & 15) == 0) {
          _mm_prefetch(reinterpret_cast<const char*>(aheadTop + t * 4), _MM_HINT_T0);
          _mm_prefetch(reinterpret_cast<const char*>(aheadBottom + t * 4), _MM_HINT_T0);
        }
#endif
        const __m128i above = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + t * 4));
        const __m128i below = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + t * 4));
        const __m128i lo = Lerp7(_mm_unpacklo_epi8(above, zero), _mm_unpacklo_epi8(below, zero), ay);
        const __m128i hi = Lerp7(_mm_unpackhi_epi8(above, zero), _mm_unpackhi_epi8(below, zero), ay);
        _mm_store_si128(reinterpret_cast<__m128i*>(mixed + t * 4), _mm_packus_epi16(lo, hi));
      }
      row = mixed;
    } else {
      row = kernel.rowTop + static_cast<size_t>(first) * 4;  // weight 0 down: the top row as it is
    }
  }
  const __m128 vz = _mm_set1_ps(z), vdz = _mm_set1_ps(dz);
  const __m128i origin = _mm_set1_epi32(first);
  const __m128i tint = kernel.tintFactor;
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i spread = _mm_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12);
  const __m128i place = _mm_setr_epi8(0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3);
  const __m128i weightLo = _mm_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5);
  const __m128i weightHi = _mm_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13);
  const __m128i two = _mm_set1_epi32(2), four = _mm_set1_epi8(4);
  const bool writeDepth = kernel.writeDepth;
  // Points a quarter texel apart or less: a step's four pixels reach at most one texel past
  // the nearest, so one 16-byte load always holds them.
  const bool narrowRun = std::fabs(du) <= 0.25f;
  // Each kind of run gets a loop of its own; the lambdas hold copies (see the AVX2 row).
  auto step = [=](int k, __m128 at, auto narrowT, auto plainT, auto knownT, auto insideT) SF_TARGET_SSSE3 {
    constexpr bool narrow = decltype(narrowT)::value, plain = decltype(plainT)::value;
    constexpr bool known = decltype(knownT)::value;
    uint8_t* p = out + static_cast<size_t>(k) * 4;
    const __m128 zv = _mm_add_ps(vz, _mm_mul_ps(vdz, at));
    const __m128 dv = _mm_loadu_ps(depth + k);
    const __m128 nearerPs = _mm_cmpgt_ps(zv, dv);
    const int nearMask = _mm_movemask_ps(nearerPs);
    if (nearMask == 0) return;
    const __m128i nearer = _mm_castps_si128(nearerPs);
    __m128i x, ax;
    texel(at, x, ax, insideT);
    x = _mm_sub_epi32(x, origin);
    // The points run one way or the other: the nearest texel is at one end of the step.
    const int x0 = _mm_cvtsi128_si32(x), x3 = _mm_cvtsi128_si32(_mm_shuffle_epi32(x, 0xFF));
    const int b = std::min(x0, x3);
    const __m128i offset = _mm_sub_epi32(x, _mm_set1_epi32(b));
    __m128i left, right;
    if (narrow || _mm_movemask_epi8(_mm_cmpgt_epi32(offset, two)) == 0) {
      const __m128i texels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + static_cast<size_t>(b) * 4));
      const __m128i pick = _mm_add_epi8(PickBytes(_mm_slli_epi32(offset, 2), spread), place);
      left = PickBytes(texels, pick);
      right = PickBytes(texels, _mm_add_epi8(pick, four));
    } else {
      alignas(16) int32_t X[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(X), x);
      __m128i q[4];
      for (int j = 0; j < 4; ++j)
        q[j] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + static_cast<size_t>(X[j]) * 4));
      PictureKernel::Split(q, left, right);
    }
    // Both texels of every pixel see-through: nothing drawn.
    if constexpr (!known) {
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(_mm_or_si128(left, right), opaque), zero)) == 0xFFFF) return;
    }
    const __m128i ax7 = _mm_slli_epi32(ax, 7);
    __m128i lo = Lerp7(_mm_unpacklo_epi8(left, zero), _mm_unpacklo_epi8(right, zero), PickBytes(ax7, weightLo));
    __m128i hi = Lerp7(_mm_unpackhi_epi8(left, zero), _mm_unpackhi_epi8(right, zero), PickBytes(ax7, weightHi));
    if constexpr (!plain) {
      lo = MulHrs(lo, tint);
      hi = MulHrs(hi, tint);
    }
    const __m128i src = _mm_packus_epi16(lo, hi);
    if constexpr (known) {
      // Every texel and the tint opaque: every pixel in front shows its texel as it is.
      if (nearMask == 0xF) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), src);
        if (writeDepth) _mm_storeu_ps(depth + k, zv);
        return;
      }
      const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                       _mm_or_si128(_mm_and_si128(nearer, src), _mm_andnot_si128(nearer, dst)));
      if (writeDepth) _mm_storeu_ps(depth + k, _mm_or_ps(_mm_and_ps(nearerPs, zv), _mm_andnot_ps(nearerPs, dv)));
      return;
    }
    const __m128i alpha = _mm_srli_epi32(src, 24);
    const __m128i take = _mm_and_si128(nearer, _mm_cmpeq_epi32(alpha, full));
    if (_mm_movemask_epi8(take) == 0xFFFF) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p), src);
      if (writeDepth) _mm_storeu_ps(depth + k, zv);
      return;
    }
    const __m128i write = _mm_andnot_si128(_mm_cmpeq_epi32(alpha, zero), nearer);
    if (_mm_movemask_epi8(write) == 0) return;
    // Over what is there: (src * a + dst * (255 - a) + 127) / 255; an opaque pixel comes out
    // as itself and the frame stays opaque.
    const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    auto over = [](__m128i s, __m128i d) SF_TARGET_SSSE3 {
      const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
      const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(255), a);
      return Div255Row(
          _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(d, keep)), _mm_set1_epi16(127)));
    };
    const __m128i blended = _mm_or_si128(
        _mm_packus_epi16(over(lo, _mm_unpacklo_epi8(dst, zero)), over(hi, _mm_unpackhi_epi8(dst, zero))), opaque);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                     _mm_or_si128(_mm_and_si128(write, blended), _mm_andnot_si128(write, dst)));
    if (writeDepth) {
      const __m128 takePs = _mm_castsi128_ps(take);
      _mm_storeu_ps(depth + k, _mm_or_ps(_mm_and_ps(takePs, zv), _mm_andnot_ps(takePs, dv)));
    }
  };
  auto run = [=](auto... flags) SF_TARGET_SSSE3 {
    // Pixel numbers as floats (exact: far below 2^24).
    __m128 at = _mm_add_ps(_mm_set1_ps(static_cast<float>(from)), _mm_setr_ps(0, 1, 2, 3));
    for (int k = from; k < end; k += 4, at = _mm_add_ps(at, _mm_set1_ps(4))) step(k, at, flags...);
  };
  auto pick = [](bool flag, auto then) SF_TARGET_SSSE3 { flag ? then(std::true_type{}) : then(std::false_type{}); };
  pick(narrowRun, [&](auto narrowT) SF_TARGET_SSSE3 {
    pick(kernel.plain, [&](auto plainT) SF_TARGET_SSSE3 {
      pick(kernel.knownOpaque, [&](auto knownT) SF_TARGET_SSSE3 {
        pick(inside, [&](auto insideT) SF_TARGET_SSSE3 { run(narrowT, plainT, knownT, insideT); });
      });
    });
  });
  return end;
}

// Whether the path runs PictureRow128 (the web build's path does).
bool HasRow128() { return UsesSsse3(ActiveSimdPath()); }
#endif

#if defined(SF_SIMD_AVX2)
// (a * (256 - f) + b * f + 128) >> 8 in each 16-bit lane, given f << 7 (f below 256): that is
// a + ((b - a) * f + 128) >> 8, and the rounded high half of (b - a) * (f << 7) is exactly
// the second term, one multiply.
SF_TARGET_AVX2 inline __m256i Lerp8(__m256i a, __m256i b, __m256i f7) {
  return _mm256_add_epi16(a, _mm256_mulhrs_epi16(_mm256_sub_epi16(b, a), f7));
}

// x / 255 rounded down, exact for every 16-bit x: x * 0x8081 >> 23.
SF_TARGET_AVX2 inline __m256i Div255x8(__m256i x) {
  return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(static_cast<int16_t>(0x8081))), 7);
}

// (s * a + d * (255 - a) + 127) / 255 per channel, a being s's alpha (16-bit lanes).
SF_TARGET_AVX2 inline __m256i Over8(__m256i s, __m256i d) {
  const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
  const __m256i keep = _mm256_sub_epi16(_mm256_set1_epi16(255), a);
  return Div255x8(
      _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(s, a), _mm256_mullo_epi16(d, keep)), _mm256_set1_epi16(127)));
}

// Texels X[j] of a row and their right neighbours, each pair in one 8-byte load.
SF_TARGET_AVX2 inline void TexelPairs8(const uint8_t* row, const int32_t X[8], __m256i& left, __m256i& right) {
  __m128i q[8];
  for (int j = 0; j < 8; ++j) q[j] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + static_cast<size_t>(X[j]) * 4));
  const __m256 a = _mm256_castsi256_ps(_mm256_set_m128i(_mm_unpacklo_epi64(q[4], q[5]), _mm_unpacklo_epi64(q[0], q[1])));
  const __m256 b = _mm256_castsi256_ps(_mm256_set_m128i(_mm_unpacklo_epi64(q[6], q[7]), _mm_unpacklo_epi64(q[2], q[3])));
  left = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
  right = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
}

// A run on one texel row (the sheet, the step's preview), eight pixels a step (the last
// step masked), each as PicturePixel draws it; returns where it stopped: n, or `from` for a
// run it leaves to the four-pixel path. The bilinear's first step (down) is the same for every
// pixel over a texel, so the two texel rows are mixed once per texel into a row of their
// own; then each pixel takes one step across. Each four-pixel half of a step that reaches at
// most three texels past its first (a picture drawn at least about as large as it is) takes
// its texels from one 16-byte load, picked out by a byte shuffle.
SF_TARGET_AVX2 int PictureRowAvx2(uint8_t* out, float* depth, int from, int n, float z, float dz, float u, float du,
                                  const PictureKernel& kernel) {
  // Finite points run one way along the row, so the ends give the texels it reaches.
  if (from >= n || !(u - u == 0) || !(du - du == 0)) return from;
  const __m256 lastAt = _mm256_set1_ps(static_cast<float>(n - 1));
  const __m256i zero = _mm256_setzero_si256();
  const __m256 vu = _mm256_set1_ps(u), vdu = _mm256_set1_ps(du);
  const __m256 lim = _mm256_set1_ps(256.0f * static_cast<float>(Texture::kMaxSide));
  const __m256i beforeLast = _mm256_set1_epi32(kernel.w - 2), lastTexel = _mm256_set1_epi32(kernel.w - 1);
  const __m256i full = _mm256_set1_epi32(255);
  // Texel and weight across for eight pixels numbered `at`, as Texel works them out.
  auto point = [=](__m256 at) SF_TARGET_AVX2 {
    return _mm256_sub_ps(_mm256_mul_ps(_mm256_add_ps(vu, _mm256_mul_ps(vdu, at)), _mm256_set1_ps(256.0f)),
                         _mm256_set1_ps(128.0f));
  };
  // Set when every point of the run lies inside the picture, before its last texel: then no
  // lane needs the clamps (the points are monotonic in the pixel number, each rounding
  // being so, and the run's two ends are inside).
  bool inside = false;
  auto texel = [=](__m256 at, __m256i& x, __m256i& ax, auto insideT) SF_TARGET_AVX2 {
    __m256 f = point(at);
    if (decltype(insideT)::value) {
      const __m256i i = _mm256_cvttps_epi32(f);
      x = _mm256_srli_epi32(i, 8);
      ax = _mm256_and_si256(i, full);
      return;
    }
    f = _mm256_and_ps(_mm256_cmp_ps(f, _mm256_setzero_ps(), _CMP_GT_OQ), _mm256_min_ps(f, lim));  // NaN reads as 0
    const __m256i i = _mm256_cvttps_epi32(f);
    const __m256i last = _mm256_cmpgt_epi32(_mm256_srli_epi32(i, 8), beforeLast);
    x = _mm256_blendv_epi8(_mm256_srli_epi32(i, 8), lastTexel, last);
    ax = _mm256_andnot_si256(last, _mm256_and_si256(i, full));
  };
  // The two rows mixed over texels [first, first + count): count covers the last texel
  // reached, its neighbour and a 16-byte load's slack, rounded up to eight. Past a row's end
  // the rows read on into the next row or the texture's tail padding (those texels weigh 0).
  // On the stack (a large thread-local would grow every thread's static storage, and some
  // threads, such as SDL's audio thread, get small stacks); runs reaching more texels than
  // it holds (a wide picture drawn small) take the four-pixel path.
  constexpr int kMixedTexels = 2048;
  alignas(32) uint8_t mixed[kMixedTexels * 4];
  static_assert(Texture::kTailPadding >= (7 + 7) * 4);
  const uint8_t* row = kernel.rowTop;  // indexed by texel from `first`
  int first = 0;
  {
    __m256i x, ax;
    const __m256 ends = _mm256_setr_ps(static_cast<float>(from), static_cast<float>(n - 1), 0, 0, 0, 0, 0, 0);
    texel(ends, x, ax, std::false_type{});
    const int a = _mm256_cvtsi256_si32(x), b = _mm256_extract_epi32(x, 1);
    {
      const __m256 f = point(ends);
      const __m256 in = _mm256_and_ps(_mm256_cmp_ps(f, _mm256_setzero_ps(), _CMP_GE_OQ), _mm256_cmp_ps(f, lim, _CMP_LE_OQ));
      inside = (_mm256_movemask_ps(in) & 3) == 3 && (a > b ? a : b) <= kernel.w - 2;
    }
    first = a < b ? a : b;
    // Up to seven texels past the last reached: a half's eight-texel load (below) may read them.
    const int count = ((a < b ? b : a) - first + 8 + 7) & ~7;
    if (count > kMixedTexels) return from;
    if (kernel.rowBottom != kernel.rowTop) {
      const __m256i ay = _mm256_slli_epi16(_mm256_broadcastsi128_si256(kernel.rowWeight), 7);
      const uint8_t* top = kernel.rowTop + static_cast<size_t>(first) * 4;
      const uint8_t* bottom = kernel.rowBottom + static_cast<size_t>(first) * 4;
      // A picture's rows lie a page or more apart, where the hardware's prefetcher starts
      // afresh: the texel rows the next row of pixels likely takes (the picture drawn about
      // as tall as wide, moving down by about du a row) are asked for while these are mixed.
      const int skip = std::fabs(du) < 64.0f ? static_cast<int>(std::fabs(du)) : 64;
      const int nextTop = std::clamp(kernel.row0 + skip + 1, 0, kernel.h - 1);
      const int nextBottom = std::min(nextTop + 1, kernel.h - 1);
      const uint8_t* aheadTop = kernel.base + static_cast<size_t>(nextTop) * kernel.stride + static_cast<size_t>(first) * 4;
      const uint8_t* aheadBottom = kernel.base + static_cast<size_t>(nextBottom) * kernel.stride + static_cast<size_t>(first) * 4;
      for (int t = 0; t < count; t += 8) {
        if ((t & 15) == 0) {
          _mm_prefetch(reinterpret_cast<const char*>(aheadTop + t * 4), _MM_HINT_T0);
          _mm_prefetch(reinterpret_cast<const char*>(aheadBottom + t * 4), _MM_HINT_T0);
        }
        const __m256i above = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + t * 4));
        const __m256i below = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + t * 4));
        const __m256i lo = Lerp8(_mm256_unpacklo_epi8(above, zero), _mm256_unpacklo_epi8(below, zero), ay);
        const __m256i hi = Lerp8(_mm256_unpackhi_epi8(above, zero), _mm256_unpackhi_epi8(below, zero), ay);
        _mm256_store_si256(reinterpret_cast<__m256i*>(mixed + t * 4), _mm256_packus_epi16(lo, hi));
      }
      row = mixed;
    } else {
      row = kernel.rowTop + static_cast<size_t>(first) * 4;  // weight 0 down: the top row as it is
    }
  }
  const __m256 vz = _mm256_set1_ps(z), vdz = _mm256_set1_ps(dz);
  const __m256i origin = _mm256_set1_epi32(first);
  const __m256i tint = _mm256_broadcastsi128_si256(kernel.tintFactor);
  const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  // A pixel's texel offset (in bytes) copied to its four bytes, plus each byte's place.
  const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12,  //
                                          0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12);
  const __m256i place = _mm256_setr_epi8(0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3,  //
                                         0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3);
  // A pixel's weight across (below 256, shifted up by 7 for Lerp8) in the four 16-bit channels
  // of pixels 0, 1 (and 2, 3) of each half.
  const __m256i weightLo = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5,  //
                                            0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5);
  const __m256i weightHi = _mm256_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13,  //
                                            8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13);
  const __m256i one = _mm256_set1_epi32(1), two = _mm256_set1_epi32(2), six = _mm256_set1_epi32(6);
  const bool writeDepth = kernel.writeDepth;
  // Points under a quarter texel apart (a picture drawn four times as large or more: the
  // studio's wall, floor, table top and light): the eight pixels of a step reach at most
  // two texels past the nearest (7 du under two texels, roundings far below that), so one
  // 16-byte load holds every texel and neighbour the step takes. The nearest is the first
  // pixel's, or the last's when the points run backwards.
  const bool narrowRun = std::fabs(du) <= 0.25f;
  const __m256i nearestLane = _mm256_set1_epi32(du < 0 ? 7 : 0);
  // Eight pixels from k; the last step of a run may have fewer (`partial`, the lanes set in
  // `lanes`): its other lanes take the last pixel's point, and neither read nor write.
  // Each kind of run (the flags known at compile time) gets a loop of its own, with no tests
  // of them inside and only the constants it uses. The lambdas hold copies, not references:
  // a store to the frame may alias any referenced local, which would be read again after it.
  auto step = [=](int k, __m256 at, auto partial, __m256i lanes, auto narrowT, auto plainT, auto knownT,
                  auto insideT) SF_TARGET_AVX2 {
    constexpr bool kPartial = decltype(partial)::value, narrow = decltype(narrowT)::value;
    constexpr bool plain = decltype(plainT)::value, known = decltype(knownT)::value;
    uint8_t* p = out + static_cast<size_t>(k) * 4;
    const __m256 zv = _mm256_add_ps(vz, _mm256_mul_ps(vdz, at));
    const __m256 dv = kPartial ? _mm256_maskload_ps(depth + k, lanes) : _mm256_loadu_ps(depth + k);
    __m256 nearerPs = _mm256_cmp_ps(zv, dv, _CMP_GT_OQ);
    if (kPartial) nearerPs = _mm256_and_ps(nearerPs, _mm256_castsi256_ps(lanes));
    if (_mm256_movemask_ps(nearerPs) == 0) return;
    const __m256i nearer = _mm256_castps_si256(nearerPs);
    __m256i x, ax;
    texel(kPartial ? _mm256_min_ps(at, lastAt) : at, x, ax, insideT);
    x = _mm256_sub_epi32(x, origin);
    __m256i left, right;
    if constexpr (narrow) {
      const __m256i base = _mm256_permutevar8x32_epi32(x, nearestLane);
      const size_t b0 = static_cast<size_t>(_mm256_cvtsi256_si32(base)) * 4;
      const __m256i texels = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + b0)));
      const __m256i pick =
          _mm256_add_epi8(_mm256_shuffle_epi8(_mm256_slli_epi32(_mm256_sub_epi32(x, base), 2), spread), place);
      left = _mm256_shuffle_epi8(texels, pick);
      right = _mm256_shuffle_epi8(texels, _mm256_add_epi8(pick, _mm256_set1_epi8(4)));
    } else {
      // The points run one way or the other: a half's nearest texel is at one of its ends.
      const __m256i base = _mm256_min_epi32(_mm256_shuffle_epi32(x, 0x00), _mm256_shuffle_epi32(x, 0xFF));
      const __m256i offset = _mm256_sub_epi32(x, base);
      if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_max_epu32(offset, two), two)) == -1) {
        const size_t b0 = static_cast<size_t>(_mm256_cvtsi256_si32(base)) * 4;
        const size_t b1 = static_cast<size_t>(_mm256_extract_epi32(base, 4)) * 4;
        const __m256i texels =
            _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(row + b1), reinterpret_cast<const __m128i*>(row + b0));
        const __m256i pick = _mm256_add_epi8(_mm256_shuffle_epi8(_mm256_slli_epi32(offset, 2), spread), place);
        left = _mm256_shuffle_epi8(texels, pick);
        right = _mm256_shuffle_epi8(texels, _mm256_add_epi8(pick, _mm256_set1_epi8(4)));
      } else if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_max_epu32(offset, six), six)) == -1) {
        // A half reaching at most six texels past its first (a picture drawn down to about
        // half its size: the sheet on a large screen): its eight texels from one 32-byte
        // load, each pixel's pair picked out by a lane permute.
        const size_t b0 = static_cast<size_t>(_mm256_cvtsi256_si32(base)) * 4;
        const size_t b1 = static_cast<size_t>(_mm256_extract_epi32(base, 4)) * 4;
        const __m256i first4 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + b0));
        const __m256i last4 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + b1));
        const __m256i next = _mm256_add_epi32(offset, one);
        left = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(first4, offset),
                                  _mm256_permutevar8x32_epi32(last4, offset), 0xF0);
        right = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(first4, next), _mm256_permutevar8x32_epi32(last4, next),
                                   0xF0);
      } else {
        // Texels farther apart (a picture drawn smaller than that).
        alignas(32) int32_t X[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(X), x);
        TexelPairs8(row, X, left, right);
      }
    }
    // Both texels of every pixel see-through (most of a shine or a light's edges): the
    // pixels come out see-through whatever the weights and the tint, and draw nothing.
    if constexpr (!known) {
      if (_mm256_testz_si256(_mm256_or_si256(left, right), opaque)) return;
    }
    const __m256i ax7 = _mm256_slli_epi32(ax, 7);
    const __m256i axLo = _mm256_shuffle_epi8(ax7, weightLo), axHi = _mm256_shuffle_epi8(ax7, weightHi);
    __m256i lo = Lerp8(_mm256_unpacklo_epi8(left, zero), _mm256_unpacklo_epi8(right, zero), axLo);
    __m256i hi = Lerp8(_mm256_unpackhi_epi8(left, zero), _mm256_unpackhi_epi8(right, zero), axHi);
    if constexpr (!plain) {
      lo = _mm256_mulhrs_epi16(lo, tint);
      hi = _mm256_mulhrs_epi16(hi, tint);
    }
    const __m256i src = _mm256_packus_epi16(lo, hi);
    if constexpr (known && !kPartial) {
      // Every texel and the tint opaque: every pixel in front shows its texel as it is.
      if (_mm256_movemask_ps(nearerPs) == 0xFF) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), src);
        if (writeDepth) _mm256_storeu_ps(depth + k, zv);
        return;
      }
      const __m256i dst = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_blendv_epi8(dst, src, nearer));
      if (writeDepth) _mm256_storeu_ps(depth + k, _mm256_blendv_ps(dv, zv, nearerPs));
      return;
    }
    const __m256i alpha = _mm256_srli_epi32(src, 24);
    const __m256i take = _mm256_and_si256(nearer, _mm256_cmpeq_epi32(alpha, full));
    if (!kPartial && _mm256_movemask_epi8(take) == -1) {
      // Eight opaque pixels in front (most of the sheet): stored as they are.
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), src);
      if (writeDepth) _mm256_storeu_ps(depth + k, zv);
      return;
    }
    const __m256i write = _mm256_andnot_si256(_mm256_cmpeq_epi32(alpha, zero), nearer);
    if (_mm256_movemask_epi8(write) == 0) return;  // see-through (most of the preview)
    // Over what is there; an opaque pixel comes out as itself.
    const __m256i dst = kPartial ? _mm256_maskload_epi32(reinterpret_cast<const int*>(p), lanes)
                                 : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i blended = _mm256_or_si256(
        _mm256_packus_epi16(Over8(lo, _mm256_unpacklo_epi8(dst, zero)), Over8(hi, _mm256_unpackhi_epi8(dst, zero))), opaque);
    if (kPartial) {
      _mm256_maskstore_epi32(reinterpret_cast<int*>(p), write, blended);
      if (writeDepth) _mm256_maskstore_ps(depth + k, take, zv);
      return;
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_blendv_epi8(dst, blended, write));
    if (writeDepth) _mm256_storeu_ps(depth + k, _mm256_blendv_ps(dv, zv, _mm256_castsi256_ps(take)));
  };
  auto run = [=](auto... flags) SF_TARGET_AVX2 {
    // Pixel numbers as floats (exact: far below 2^24).
    __m256 at = _mm256_add_ps(_mm256_set1_ps(static_cast<float>(from)), _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7));
    int k = from;
    for (; k + 8 <= n; k += 8, at = _mm256_add_ps(at, _mm256_set1_ps(8)))
      step(k, at, std::false_type{}, _mm256_set1_epi32(-1), flags...);
    if (k < n) {
      const __m256i lanes = _mm256_cmpgt_epi32(_mm256_set1_epi32(n - k), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
      step(k, at, std::true_type{}, lanes, flags...);
    }
  };
  // The flags one after another, each as a type for `run`.
  auto pick = [](bool flag, auto then) SF_TARGET_AVX2 { flag ? then(std::true_type{}) : then(std::false_type{}); };
  pick(narrowRun, [&](auto narrowT) SF_TARGET_AVX2 {
    pick(kernel.plain, [&](auto plainT) SF_TARGET_AVX2 {
      pick(kernel.knownOpaque, [&](auto knownT) SF_TARGET_AVX2 {
        pick(inside, [&](auto insideT) SF_TARGET_AVX2 { run(narrowT, plainT, knownT, insideT); });
      });
    });
  });
  return n;
}
#endif
#endif

}  // namespace

void FlatRunPortable(uint32_t* out, float* depth, int from, int n, float z, float dz, uint32_t packed,
                     bool writeDepth) {
  // Without branches and with each pixel's depth computed on its own.
  if (writeDepth) {
    for (int k = from; k < n; ++k) {
      const float zk = z + dz * static_cast<float>(k);
      const bool nearer = zk > depth[k];
      out[k] = nearer ? packed : out[k];
      depth[k] = nearer ? zk : depth[k];
    }
  } else {
    for (int k = from; k < n; ++k) out[k] = z + dz * static_cast<float>(k) > depth[k] ? packed : out[k];
  }
}

namespace {

#if defined(SF_SIMD_AVX2)
// FlatRun eight pixels a step from `from`; returns where it stopped (fewer than eight left).
SF_TARGET_AVX2 int FlatRunAvx2(uint32_t* out, float* depth, int from, int n, float z, float dz,
                                      uint32_t packed, bool writeDepth) {
  const __m256 vz = _mm256_set1_ps(z), vdz = _mm256_set1_ps(dz), eight = _mm256_set1_ps(8.0f);
  const __m256 color = _mm256_castsi256_ps(_mm256_set1_epi32(static_cast<int>(packed)));
  __m256 kf = _mm256_add_ps(_mm256_set1_ps(static_cast<float>(from)), _mm256_setr_ps(0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f));
  int k = from;
  for (; k + 8 <= n; k += 8, kf = _mm256_add_ps(kf, eight)) {
    const __m256 zk = _mm256_add_ps(vz, _mm256_mul_ps(vdz, kf));
    const __m256 d = _mm256_loadu_ps(depth + k);
    const __m256 nearer = _mm256_cmp_ps(zk, d, _CMP_GT_OQ);
    const int mask = _mm256_movemask_ps(nearer);
    if (mask == 0) continue;  // hidden (a backdrop behind the rest)
    float* o = reinterpret_cast<float*>(out + k);
    if (mask == 0xFF) {
      _mm256_storeu_ps(o, color);
      if (writeDepth) _mm256_storeu_ps(depth + k, zk);
      continue;
    }
    _mm256_storeu_ps(o, _mm256_blendv_ps(_mm256_loadu_ps(o), color, nearer));
    if (writeDepth) _mm256_storeu_ps(depth + k, _mm256_blendv_ps(d, zk, nearer));
  }
  return k;
}
#endif

}  // namespace

void FlatRun(uint32_t* out, float* depth, int from, int n, float z, float dz, uint32_t packed, bool writeDepth) {
  int k = std::max(from, 0);
  const SimdPath path = ActiveSimdPath();
  if (!UsesSse2(path)) {
    FlatRunPortable(out, depth, k, n, z, dz, packed, writeDepth);
    return;
  }
#if defined(SF_SIMD_AVX2)
  if (n - k >= 8 && UsesAvx2(path)) k = FlatRunAvx2(out, depth, k, n, z, dz, packed, writeDepth);
#endif
#if defined(SF_SIMD_SSE2)
  // The same multiply and add per pixel as the portable path (k is exact as a float).
  const __m128 vz = _mm_set1_ps(z), vdz = _mm_set1_ps(dz), four = _mm_set1_ps(4.0f);
  const __m128i color = _mm_set1_epi32(static_cast<int>(packed));
  __m128 kf = _mm_add_ps(_mm_set1_ps(static_cast<float>(k)), _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f));
  for (; k + 4 <= n; k += 4, kf = _mm_add_ps(kf, four)) {
    const __m128 zk = _mm_add_ps(vz, _mm_mul_ps(vdz, kf));
    const __m128 d = _mm_loadu_ps(depth + k);
    const __m128 nearer = _mm_cmpgt_ps(zk, d);
    if (_mm_movemask_ps(nearer) == 0) continue;  // hidden (a backdrop behind the rest)
    const __m128i m = _mm_castps_si128(nearer);
    const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k),
                     _mm_or_si128(_mm_and_si128(m, color), _mm_andnot_si128(m, o)));
    if (writeDepth) _mm_storeu_ps(depth + k, _mm_or_ps(_mm_and_ps(nearer, zk), _mm_andnot_ps(nearer, d)));
  }
  if (k == n) return;
  // The rest from where the vector steps ended, each pixel's depth from the run's start.
  for (; k < n; ++k) {
    const float zk = z + dz * static_cast<float>(k);
    if (zk > depth[k]) {
      out[k] = packed;
      if (writeDepth) depth[k] = zk;
    }
  }
#else
  FlatRunPortable(out, depth, k, n, z, dz, packed, writeDepth);
#endif
}

namespace {

// One pixel of a lit run, as the renderer has always drawn it.
inline void LitPixel(uint8_t* p, float* depth, float z, float light, Rgba8 color, bool writeDepth) {
  if (!(z > *depth)) return;
  const Rgba8 c = Light(color, light);
  if (c.a == 255) {
    p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
    if (writeDepth) *depth = z;
  } else if (c.a != 0) {
    BlendOver(p, c, 255);
  }
}

}  // namespace

void LitStepsPortable(uint8_t* out, float* depth, int n, float z, float dz, float light, float dl, Rgba8 color,
                      bool writeDepth) {
  for (int k = 0; k < n; ++k, z += dz, light += dl)
    LitPixel(out + static_cast<size_t>(k) * 4, depth + k, z, light, color, writeDepth);
}

void LitSteps(uint8_t* out, float* depth, int n, float z, float dz, float light, float dl, Rgba8 color,
              bool writeDepth) {
  int k = 0;
#if defined(SF_SIMD_SSE2)
  if (color.a == 255 && UsesSse2(ActiveSimdPath())) {
    // Light's factor in 32-bit lanes (256 from 1 up, the truncated 8.8 light between, 0 at
    // or below 0 and for NaN), spread over red, green and blue with 256 on alpha so alpha
    // stays; colour * factor fits a 16-bit lane (255 * 256) and >> 8 is Light's.
    const __m128i color16 = _mm_setr_epi16(color.r, color.g, color.b, 255, color.r, color.g, color.b, 255);
    const __m128i alphaLane = _mm_setr_epi16(0, 0, 0, 256, 0, 0, 0, 256);
    const __m128i rgbLanes = _mm_setr_epi16(-1, -1, -1, 0, -1, -1, -1, 0);
    const __m128 one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps(), scale = _mm_set1_ps(256.0f);
    const __m128i full = _mm_set1_epi32(256);
    for (; k + 4 <= n; k += 4) {
      // The steps are the same float additions, one pixel after another.
      const float z0 = z, z1 = z0 + dz, z2 = z1 + dz, z3 = z2 + dz;
      const float l0 = light, l1 = l0 + dl, l2 = l1 + dl, l3 = l2 + dl;
      z = z3 + dz, light = l3 + dl;
      const __m128 zv = _mm_setr_ps(z0, z1, z2, z3);
      const __m128 d = _mm_loadu_ps(depth + k);
      const __m128 nearer = _mm_cmpgt_ps(zv, d);
      if (_mm_movemask_ps(nearer) == 0) continue;
      const __m128 lv = _mm_setr_ps(l0, l1, l2, l3);
      const __m128i top = _mm_castps_si128(_mm_cmpge_ps(lv, one));
      const __m128i some = _mm_castps_si128(_mm_cmpgt_ps(lv, zero));
      const __m128i part = _mm_and_si128(some, TruncateInRange(_mm_mul_ps(lv, scale)));
      const __m128i factor = _mm_or_si128(_mm_and_si128(top, full), _mm_andnot_si128(top, part));
      __m128i lo, hi;
      Spread(factor, lo, hi);
      lo = _mm_or_si128(_mm_and_si128(lo, rgbLanes), alphaLane);
      hi = _mm_or_si128(_mm_and_si128(hi, rgbLanes), alphaLane);
      const __m128i lit = _mm_packus_epi16(_mm_srli_epi16(_mm_mullo_epi16(color16, lo), 8),
                                           _mm_srli_epi16(_mm_mullo_epi16(color16, hi), 8));
      uint8_t* p = out + static_cast<size_t>(k) * 4;
      const __m128i m = _mm_castps_si128(nearer);
      const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_or_si128(_mm_and_si128(m, lit), _mm_andnot_si128(m, o)));
      if (writeDepth) _mm_storeu_ps(depth + k, _mm_or_ps(_mm_and_ps(nearer, zv), _mm_andnot_ps(nearer, d)));
    }
  }
#endif
  for (; k < n; ++k, z += dz, light += dl)
    LitPixel(out + static_cast<size_t>(k) * 4, depth + k, z, light, color, writeDepth);
}

void PictureStepsPortable(uint8_t* out, float* depth, int from, int n, float z, float dz, float u, float du, float v,
                          float dv, const Texture& picture, Rgba8 tint, bool writeDepth) {
  if (picture.empty()) return;
  const bool plain = tint == Rgba8{255, 255, 255, 255};
  for (int k = std::max(from, 0); k < n; ++k) {
    const float kf = static_cast<float>(k);
    PicturePixel(out + static_cast<size_t>(k) * 4, depth + k, z + dz * kf, u + du * kf, v + dv * kf, picture, tint,
                 plain, writeDepth);
  }
}

void PictureSteps(uint8_t* out, float* depth, int from, int n, float z, float dz, float u, float du, float v, float dv,
                  const Texture& picture, Rgba8 tint, bool writeDepth, bool opaque) {
  from = std::max(from, 0);
  if (from >= n) return;
  const SimdPath path = ActiveSimdPath();
#if defined(SF_SIMD_SSE2)
  if (!UsesSse2(path)) {
    PictureStepsPortable(out, depth, from, n, z, dz, u, du, v, dv, picture, tint, writeDepth);
    return;
  }
  if (picture.empty()) return;
  PictureKernel kernel(picture, tint, tint == Rgba8{255, 255, 255, 255}, writeDepth);
  kernel.knownOpaque = opaque && tint.a == 255;
  // v + 0 k is v (or +0 for -0, which samples the same): the whole run on one texel row.
  if (dv == 0) kernel.OneRow(v);
  int k = from;
#if defined(SF_SIMD_AVX2)
  if (kernel.oneRow && UsesAvx2(path)) k = PictureRowAvx2(out, depth, from, n, z, dz, u, du, kernel);
#endif
#if defined(SF_ROW128)
  // One buffer for either kernel's rows mixed once per texel (the web build's stack is small).
  alignas(16) uint8_t mixed[kRow128Texels * 4];
  static_assert(kRow128Texels >= PictureKernel::kPremixTexels);
  if (kernel.oneRow && k == from && HasRow128()) k = PictureRow128(out, depth, k, n, z, dz, u, du, kernel, mixed);
#else
  alignas(16) uint8_t mixed[PictureKernel::kPremixTexels * 4];
#endif
  // A picture drawn larger than it is (under half a texel a pixel) mixes its two rows once
  // per texel, where each pixel would mix them again.
  if (k < n && std::fabs(du) <= 0.5f) kernel.Premix(u, du, k, n, mixed);
  PictureStepsSse2(out, depth, k, n, z, dz, u, du, v, dv, kernel, picture, tint);
#else
  (void)path;
  PictureStepsPortable(out, depth, from, n, z, dz, u, du, v, dv, picture, tint, writeDepth);
#endif
}

}  // namespace sf
