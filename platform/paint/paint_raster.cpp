#include "platform/paint/paint_raster.h"

#include "platform/paint/paint_raster_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace sf {

namespace {

// NaN becomes 0, so no caller can turn it into an undefined integer conversion.
float Clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// The product of a float and 255 (or 257) is exact in a double, and so is adding one half,
// so truncating gives the nearest integer, halves rounded up, on every machine and with or
// without fused multiply-adds: the same as lround, without the library call.
uint8_t ToByte(float v) {
  return static_cast<uint8_t>(static_cast<double>(Clamp01(v)) * 255.0 + 0.5);
}

bool Finite(PaintColor c) {
  return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}

}  // namespace

Rgba8 ToRgba8(PaintColor color) {
  return {ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)};
}

// ---------------------------------------------------------------------------------------
// Scalar kernels. The vector kernels in paint_raster_simd.cpp repeat exactly this
// arithmetic, operation for operation, so their bytes match.

namespace paint_detail {
namespace {

// Integers only from here on, so every path and every machine agrees by construction.
inline int Coverage(int32_t rowTerm, int32_t columnTerm, uint32_t weight) {
  const int32_t v = rowTerm - columnTerm;  // no overflow: see kOutsideTerm
  const uint32_t u = v <= 0 ? 0u : (v >= 65535 ? 65535u : static_cast<uint32_t>(v));
  const uint32_t falloff = (u * u) >> 16;            // 0 to 65534
  return static_cast<int>((falloff * weight) >> 24);  // weight <= 65535: 0 to 255
}

// What is left of the distance to the target, on dst's side of it: the step rounds toward
// the target, so every pass with coverage 1 or more moves at least one step and 255 lands.
inline uint8_t BlendChannel(int dst, int target, int keep) {
  const bool up = target > dst;
  const int rest = ((up ? target - dst : dst - target) * keep) >> 8;
  return static_cast<uint8_t>(up ? target - rest : target + rest);
}

inline bool Shows(const uint8_t* p, const CountTarget& t) {
  for (int c = 0; c < 4; ++c) {
    if (p[c] < t.lo[c] || p[c] > t.hi[c]) return false;
  }
  return true;
}

inline void PaintPixel(const DabJob& job, uint8_t* p, int cov) {
  uint8_t before[4];
  std::memcpy(before, p, 4);
  for (int c = 0; c < 4; ++c) p[c] = BlendChannel(before[c], job.target[c], 256 - cov);
  for (int i = 0; i < job.targetCount; ++i) {
    job.deltas[i] += static_cast<int64_t>(Shows(p, job.targets[i])) -
                     static_cast<int64_t>(Shows(before, job.targets[i]));
  }
}

void DabRows(const DabJob& job, bool onlySpans) {
  for (int y = job.y0; y < job.y1; ++y) {
    const int row = y - job.y0;
    const int begin = onlySpans ? job.spans[2 * row] : job.x0;
    const int end = onlySpans ? job.spans[2 * row + 1] : job.x1;
    const int32_t a = job.rowTerms[row];
    const size_t rowStart = static_cast<size_t>(y) * static_cast<size_t>(job.width);
    for (int x = begin; x < end; ++x) {
      const size_t index = rowStart + static_cast<size_t>(x);
      const uint32_t weight = (job.mask ? job.mask[index] : 255u) * job.strength;
      const int cov = Coverage(a, job.columnTerms[x - job.x0], weight);
      if (cov != 0) PaintPixel(job, job.pixels + index * 4, cov);
    }
  }
}

}  // namespace

void DabReference(const DabJob& job) { DabRows(job, false); }
void DabPortable(const DabJob& job) { DabRows(job, true); }

PixelRect DotRect(const SpeckleDot& dot, int width, int height) {
  // Pixel i's centre is 16 i + 8; the shifts are floor division (C++20 shifts arithmetically).
  const auto clampTo = [](int32_t v, int hi) { return std::clamp(v, 0, hi); };
  return {clampTo(((dot.x - dot.radius - 8) >> 4) + 1, width),
          clampTo(((dot.y - dot.radius - 8) >> 4) + 1, height),
          clampTo(((dot.x + dot.radius - 8) >> 4) + 1, width),
          clampTo(((dot.y + dot.radius - 8) >> 4) + 1, height)};
}

void SpeckleReference(const DabJob& job, const SpeckleDot* dots, int count, uint32_t strength,
                      int height) {
  for (int i = 0; i < count; ++i) {
    const SpeckleDot& dot = dots[i];
    const PixelRect rect = DotRect(dot, job.width, height);
    const int32_t r2 = dot.radius * dot.radius;
    // (r2 - d2) * factor < 65535 * 65536: the product fits 32 bits.
    const auto factor = (uint32_t{65535} << 16) / static_cast<uint32_t>(r2);
    for (int y = rect.y0; y < rect.y1; ++y) {
      const int32_t dy = y * 16 + 8 - dot.y;
      const size_t rowStart = static_cast<size_t>(y) * static_cast<size_t>(job.width);
      for (int x = rect.x0; x < rect.x1; ++x) {
        const int32_t dx = x * 16 + 8 - dot.x;
        const int32_t inside = r2 - dy * dy - dx * dx;
        if (inside <= 0) continue;
        const uint32_t u = std::min<uint32_t>((static_cast<uint32_t>(inside) * factor) >> 15, 65535);
        const uint32_t falloff = (u * u) >> 16;
        const size_t index = rowStart + static_cast<size_t>(x);
        const uint32_t weight = (job.mask ? job.mask[index] : 255u) * strength;
        const int cov = static_cast<int>((falloff * weight) >> 24);
        if (cov != 0) PaintPixel(job, job.pixels + index * 4, cov);
      }
    }
  }
}

int64_t CountReference(const uint8_t* pixels, size_t pixelCount, const CountTarget& target) {
  int64_t n = 0;
  for (size_t i = 0; i < pixelCount; ++i) n += Shows(pixels + i * 4, target) ? 1 : 0;
  return n;
}

namespace {

// The entries from column i and row j on, one at a time, the column padding included; sets
// `any` when a span is non-empty.
void FillTablesTail(const DabTables& t, int i, int j, int& any) {
  for (; i < t.cols; ++i) {
    const double d = t.columnFirst + 256.0 * i;
    t.columnTerms[i] = static_cast<int32_t>(std::min((d * d) * t.factor, double{kOutsideTerm}));
  }
  std::fill_n(t.columnTerms + t.cols, kColumnPadding, kOutsideTerm);
  for (; j < t.rows; ++j) {
    const double d = t.rowFirst + 256.0 * j;
    const double inside = (t.rq - d) * (t.rq + d);
    t.rowTerms[j] = static_cast<int32_t>(
        std::clamp(inside * t.factor, double{kLowestRowTerm}, double{kOutsideTerm - 1}));
    const double reach = inside - t.slack;
    const double half = std::sqrt(std::max(reach, 0.0)) * (1.0 / 256.0);
    any |= reach >= 0.0;
    t.spans[2 * j] =
        static_cast<int32_t>(std::clamp(t.centre - half + 15.0 / 16.0, t.left, t.right));
    t.spans[2 * j + 1] = static_cast<int32_t>(
        reach >= 0.0 ? std::clamp(t.centre + half + 17.0 / 16.0, t.left, t.right) : t.left);
  }
}

#if defined(__SSE2__)
// Two doubles, already clamped into int32's range, truncated. emscripten spells
// _mm_cvttpd_epi32 as two scalar lrint calls and tests; WebAssembly has the conversion itself.
inline __m128i Truncate2(__m128d v) {
#if defined(__wasm_simd128__)
  return wasm_i32x4_trunc_sat_f64x2_zero(v);
#else
  return _mm_cvttpd_epi32(v);
#endif
}
#endif

}  // namespace

// A dab's tables, two entries at a time where SSE2 is there (every x86-64, and the web
// build); the plain loops give the same values, operation for operation. Offsets are whole
// numbers of 1/256 px held exactly in doubles, and no product feeds an addition, so no
// compiler can fuse one into a differently rounded multiply-add: the integer terms are the
// same on every machine and every path (FillTablesAvx2 does the same operations four at a
// time).
//
// columnTerms[i] = trunc(min(d^2 * factor, kOutsideTerm)), d = columnFirst + 256 i: the
// offset of column i's centre from the dab's centre, in 1/256 px.
//
// Per row: rowTerms[j] = trunc(clamp((r - d)(r + d) * factor, kLowestRowTerm,
// kOutsideTerm - 1)), and the span of columns that may take paint: those whose centre lies
// within sqrt((r - d)(r + d) - slack) of the dab's centre, widened by 1/16 column on each
// side, far more than the rounding of these doubles and of the float roots (pixels of a
// span that get no coverage are left alone; the spans only save work). Ends are clamped
// before truncating, so truncation is floor, and trunc(v + 1 - 1/16) <= ceil(v) whenever v
// is off by < 1/16.
bool FillTables(const DabTables& t) {
  [[maybe_unused]] constexpr double kLowest = kLowestRowTerm;
  [[maybe_unused]] constexpr double kHighest = kOutsideTerm - 1;
  [[maybe_unused]] constexpr double kCeiling = kOutsideTerm;
  int i = 0;
  int j = 0;
  int any = 0;
#if defined(__SSE2__)
  {
    const __m128d f = _mm_set1_pd(t.factor), ceiling = _mm_set1_pd(kCeiling);
    const __m128d step = _mm_set1_pd(512.0);
    __m128d offsets = _mm_setr_pd(t.columnFirst, t.columnFirst + 256.0);
    for (; i + 2 <= t.cols; i += 2, offsets = _mm_add_pd(offsets, step)) {
      const __m128d term = _mm_min_pd(_mm_mul_pd(_mm_mul_pd(offsets, offsets), f), ceiling);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(t.columnTerms + i), Truncate2(term));
    }
  }
  const __m128d r = _mm_set1_pd(t.rq), f = _mm_set1_pd(t.factor), s = _mm_set1_pd(t.slack);
  const __m128d lowest = _mm_set1_pd(kLowest), highest = _mm_set1_pd(kHighest);
  const __m128d lo = _mm_set1_pd(t.left), hi = _mm_set1_pd(t.right), zero = _mm_setzero_pd();
  const __m128d mid = _mm_set1_pd(t.centre), pixel = _mm_set1_pd(1.0 / 256.0);
  const __m128d before = _mm_set1_pd(15.0 / 16.0), last = _mm_set1_pd(17.0 / 16.0);
  const auto column = [&](__m128d v) {
    return Truncate2(_mm_min_pd(_mm_max_pd(v, lo), hi));
  };
  // Two rows: the terms, and the reach that the spans need the root of.
  const auto terms2 = [&](int at, __m128d offsets) {
    const __m128d inside = _mm_mul_pd(_mm_sub_pd(r, offsets), _mm_add_pd(r, offsets));
    const __m128d term = _mm_min_pd(_mm_max_pd(_mm_mul_pd(inside, f), lowest), highest);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(t.rowTerms + at), Truncate2(term));
    return _mm_sub_pd(inside, s);
  };
  const auto spans2 = [&](int at, __m128d reach, __m128d root) {
    const __m128d meets = _mm_cmpge_pd(reach, zero);
    any |= _mm_movemask_pd(meets);
    const __m128d half = _mm_mul_pd(root, pixel);
    const __m128i xs = column(_mm_add_pd(_mm_sub_pd(mid, half), before));
    // An empty span: both ends at the left edge.
    const __m128i xe = column(_mm_and_pd(meets, _mm_add_pd(_mm_add_pd(mid, half), last)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(t.spans + 2 * at), _mm_unpacklo_epi32(xs, xe));
  };
  // Four roots at once in floats: their error (a few parts in 10^8) is covered by widening
  // each root by one part in 2^18.
  const __m128d wider = _mm_set1_pd(kRootWidening);
  const __m128d step2 = _mm_set1_pd(512.0), step4 = _mm_set1_pd(1024.0);
  __m128d offsets = _mm_setr_pd(t.rowFirst, t.rowFirst + 256.0);
  for (; j + 4 <= t.rows; j += 4, offsets = _mm_add_pd(offsets, step4)) {
    const __m128d reachA = terms2(j, offsets);
    const __m128d reachB = terms2(j + 2, _mm_add_pd(offsets, step2));
    const __m128 both = _mm_movelh_ps(_mm_cvtpd_ps(_mm_max_pd(reachA, zero)),
                                      _mm_cvtpd_ps(_mm_max_pd(reachB, zero)));
    const __m128 roots = _mm_sqrt_ps(both);
    spans2(j, reachA, _mm_mul_pd(_mm_cvtps_pd(roots), wider));
    spans2(j + 2, reachB, _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(roots, roots)), wider));
  }
#endif
  FillTablesTail(t, i, j, any);
  return any != 0;
}


}  // namespace paint_detail

// ---------------------------------------------------------------------------------------
// Running the path.

namespace {

using paint_detail::CountTarget;
using paint_detail::DabJob;

void RunDab(SimdPath path, const DabJob& job) {
  switch (path) {
    case SimdPath::kReference: paint_detail::DabReference(job); return;
    case SimdPath::kPortable: paint_detail::DabPortable(job); return;
#if defined(SF_SIMD_SSE2)
    case SimdPath::kSse2:
    case SimdPath::kSsse3: paint_detail::DabSse2(job); return;
#else
    case SimdPath::kSse2:
    case SimdPath::kSsse3: break;
#endif
#if defined(SF_SIMD_AVX2)
    case SimdPath::kAvx2: paint_detail::DabAvx2(job); return;
#else
    case SimdPath::kAvx2: break;
#endif
  }
  paint_detail::DabPortable(job);
}

void RunSpeckle(SimdPath path, const DabJob& job, const paint_detail::SpeckleDot* dots, int count,
                uint32_t strength, int height) {
#if defined(SF_SIMD_SSE2)
  if (UsesSse2(path)) {
    paint_detail::SpeckleSse2(job, dots, count, strength, height);
    return;
  }
#endif
  (void)path;
  paint_detail::SpeckleReference(job, dots, count, strength, height);
}

int64_t RunCount(SimdPath path, const uint8_t* pixels, size_t count, const CountTarget& t) {
  switch (path) {
#if defined(SF_SIMD_SSE2)
    case SimdPath::kSse2:
    case SimdPath::kSsse3: return paint_detail::CountSse2(pixels, count, t);
#endif
#if defined(SF_SIMD_AVX2)
    case SimdPath::kAvx2: return paint_detail::CountAvx2(pixels, count, t);
#endif
    default: return paint_detail::CountReference(pixels, count, t);
  }
}

CountTarget MakeTarget(Rgba8 color, int tolerance) {
  CountTarget t{};
  const uint8_t c[3] = {color.r, color.g, color.b};
  for (int i = 0; i < 3; ++i) {
    t.lo[i] = static_cast<uint8_t>(std::max(0, c[i] - tolerance));
    t.hi[i] = static_cast<uint8_t>(std::min(255, c[i] + tolerance));
  }
  t.lo[3] = 0;
  t.hi[3] = 255;
  return t;
}

// One row of mask texels to paint allowances, 0 to 255.
void MaskValues(const uint8_t* texels, int count, MaskChannel channel, uint8_t* out) {
  const auto lum = [](const uint8_t* t) {
    return (54 * t[0] + 183 * t[1] + 19 * t[2] + 128) >> 8;
  };
  for (int i = 0; i < count; ++i, texels += 4) {
    switch (channel) {
      case MaskChannel::kLuminanceTimesAlpha:
        out[i] = static_cast<uint8_t>((lum(texels) * texels[3] + 127) / 255);
        break;
      case MaskChannel::kLuminance: out[i] = static_cast<uint8_t>(lum(texels)); break;
      case MaskChannel::kRed: out[i] = texels[0]; break;
      case MaskChannel::kAlpha: out[i] = texels[3]; break;
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The surface.

PaintSurface::PaintSurface(Texture texture)
    : texture_(std::move(texture)) {
  changes_.MarkAll();
}

void PaintSurface::SetTexture(Texture texture) {
  const bool sameSize =
      texture.width() == texture_.width() && texture.height() == texture_.height();
  texture_ = std::move(texture);
  changes_.MarkAll();
  if (!sameSize) mask_.clear();
  for (Counted& c : counted_) c.matches = CountAll(c);
}

void PaintSurface::Fill(Rgba8 color) {
  texture_.Fill(color);
  changes_.MarkAll();
  for (Counted& c : counted_) c.matches = CountAll(c);
}

void PaintSurface::SetMask(const Texture& mask, MaskChannel channel) {
  if (mask.empty() || texture_.empty()) {
    mask_.clear();
    return;
  }
  const int w = texture_.width(), h = texture_.height();
  mask_.assign(texture_.pixelCount() + Texture::kTailPadding, 0);
  // Nearest texel to each sheet pixel's centre: column ((2x + 1) * maskWidth) / (2 * width).
  std::vector<int> columns(static_cast<size_t>(w));
  for (int x = 0; x < w; ++x) {
    columns[static_cast<size_t>(x)] =
        static_cast<int>((int64_t{2} * x + 1) * mask.width() / (int64_t{2} * w));
  }
  std::vector<uint8_t> values(static_cast<size_t>(mask.width()));
  int previous = -1;
  for (int y = 0; y < h; ++y) {
    const int my = static_cast<int>((int64_t{2} * y + 1) * mask.height() / (int64_t{2} * h));
    uint8_t* out = mask_.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
    if (my == previous) {  // a mask smaller than the sheet repeats rows
      std::memcpy(out, out - w, static_cast<size_t>(w));
      continue;
    }
    previous = my;
    MaskValues(mask.data() + static_cast<size_t>(my) * static_cast<size_t>(mask.width()) * 4,
               mask.width(), channel, values.data());
    for (int x = 0; x < w; ++x) {
      out[x] = values[static_cast<size_t>(columns[static_cast<size_t>(x)])];
    }
  }
}

void PaintSurface::ClearMask() { mask_.clear(); }

uint8_t PaintSurface::MaskAt(int x, int y) const {
  if (!texture_.InBounds(x, y)) return 0;
  if (mask_.empty()) return 255;
  return mask_[static_cast<size_t>(y) * static_cast<size_t>(texture_.width()) +
               static_cast<size_t>(x)];
}

const PaintSurface::Counted* PaintSurface::FindCounted(int id) const {
  for (const Counted& c : counted_) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

int64_t PaintSurface::CountAll(const Counted& counted) const {
  return RunCount(simdPath(), texture_.data(), texture_.pixelCount(), MakeTarget(counted.color, counted.tolerance));
}

int PaintSurface::AddCountedColor(PaintColor color, int tolerance) {
  if (static_cast<int>(counted_.size()) >= kMaxCountedColors) return -1;
  Counted c;
  c.id = nextCountedId_++;
  counted_.push_back(c);
  SetCountedColor(c.id, color, tolerance);
  return c.id;
}

bool PaintSurface::SetCountedColor(int id, PaintColor color, int tolerance) {
  Counted* c = nullptr;
  for (Counted& each : counted_) {
    if (each.id == id) c = &each;
  }
  if (!c) return false;
  c->color = ToRgba8(color);
  c->tolerance = std::clamp(tolerance, 0, 255);
  c->matches = CountAll(*c);
  return true;
}

void PaintSurface::RemoveCountedColor(int id) {
  counted_.erase(std::remove_if(counted_.begin(), counted_.end(),
                                [id](const Counted& c) { return c.id == id; }),
                 counted_.end());
}

int64_t CountShowing(const uint8_t* pixels, size_t count, Rgba8 color, int tolerance, SimdPath path) {
  if (!pixels || count == 0) return 0;
  return RunCount(path, pixels, count, MakeTarget(color, std::clamp(tolerance, 0, 255)));
}

float PaintSurface::Ratio(int id) const {
  const Counted* c = FindCounted(id);
  if (!c || texture_.empty()) return 0.0f;
  return static_cast<float>(static_cast<double>(c->matches) / static_cast<double>(texture_.pixelCount()));
}

int64_t PaintSurface::MatchingPixels(int id) const {
  const Counted* c = FindCounted(id);
  return c ? c->matches : 0;
}

int64_t PaintSurface::RecountMatches(int id) const {
  const Counted* c = FindCounted(id);
  return c ? CountAll(*c) : 0;
}

bool PaintSurface::SetSimdPath(SimdPath path) {
  if (!SimdPathSupported(path)) return false;
  path_ = path;
  pinned_ = true;
  return true;
}

namespace {

int32_t QuantisePosition(double v) {
  return static_cast<int32_t>(v >= 0.0 ? v * 256.0 + 0.5 : v * 256.0 - 0.5);
}

bool FillDabTables(SimdPath path, const paint_detail::DabTables& tables) {
#if defined(SF_SIMD_AVX2)
  if (path == SimdPath::kAvx2) return paint_detail::FillTablesAvx2(tables);
#endif
  (void)path;
  return paint_detail::FillTables(tables);
}

}  // namespace

const PaintSurface::DabShape& PaintSurface::NewShape(const PaintBrush& brush) {
  DabShape shape;
  shape.brushRadius = brush.radius;
  shape.hardness = brush.hardness;
  shape.opacity = brush.opacity;
  shape.alpha = brush.color.a;
  shape.speckle = brush.speckle;
  shape.speckleSize = brush.speckleSize;
  // Coverage is (falloff * mask * strength) >> 24 with the falloff at most 65534 and the
  // mask at most 255: a full mask (or none) is worth strength steps of 1/257, and at
  // strength 1 nothing can change. The product is exact in a double (see ToByte).
  const float opacity = Clamp01(brush.opacity) * Clamp01(brush.color.a);
  shape.strength = static_cast<uint32_t>(static_cast<double>(opacity) * 257.0 + 0.5);
  shape.radius = std::min(brush.radius, kMaxDabRadius);
  shape.rq = std::max(1, QuantisePosition(shape.radius));

  // Speckle dots land as droplets, denser than the mist around them: twice the dab's
  // strength, up to all of the paint. Products of one float and an exact integer, so exact
  // in doubles before truncating (see ToByte).
  if (shape.radius <= paint_detail::kMaxSpeckleRadius) {
    shape.dots = static_cast<int>(static_cast<double>(Clamp01(brush.speckle)) * kMaxSpeckleDots + 0.5);
    const float size = std::clamp(brush.speckleSize, 0.0f, kMaxSpeckleSize);
    shape.dotRadius = static_cast<int64_t>(static_cast<double>(size) * static_cast<double>(shape.rq));
    if (shape.dots > 0) shape.wander = static_cast<int32_t>(shape.rq / 24);
  }
  shape.dotStrength = std::min<uint32_t>(257, 2 * shape.strength);

  // The falloff's k = 1 / (1 - h^2) widens the soft ring to the whole disc as hardness h
  // drops to 0; it is folded into both tables with the fixed-point scale 65535, so a pixel
  // costs one subtraction: rowTerm - columnTerm = 65535 k (1 - d^2 / r^2). k <= 16384
  // keeps every term within 2^30.
  const float hardness = Clamp01(brush.hardness);
  const float band = (1.0f - hardness) * (1.0f + hardness);
  const double k = 1.0 / std::max(static_cast<double>(band), 1.0 / 16384.0);
  shape.factor = 65535.0 * k / static_cast<double>(shape.rq * shape.rq);

  // The least falloff term that can give coverage 1 under the strongest mask value:
  // U * U >> 16 must reach ceil(2^24 / (255 * strength)). The terms are truncated, so the
  // spans allow four terms more.
  if (shape.strength >= 2) {
    const uint32_t leastFalloff = ((1u << 24) + 255 * shape.strength - 1) / (255 * shape.strength);
    auto least = static_cast<uint32_t>(std::sqrt(static_cast<double>(leastFalloff) * 65536.0));
    while (least > 0 && (((least - 1) * (least - 1)) >> 16) >= leastFalloff) --least;
    while (((least * least) >> 16) < leastFalloff) ++least;
    shape.slack = (static_cast<double>(least) - 4.0) / shape.factor;
  }
  shape_ = shape;
  return shape_;
}

// The rows a dab starts with, asked for while its tables are worked out (the kernels ask for
// the later rows themselves, a few ahead).
void PaintSurface::PrefetchFirstRows(const PixelRect& rect) const {
  const auto width = static_cast<size_t>(texture_.width());
  const int last = std::min(rect.y1, rect.y0 + paint_detail::kPrefetchRows);
  for (int y = rect.y0; y < last; ++y) {
    const size_t start = static_cast<size_t>(y) * width + static_cast<size_t>(rect.x0);
    const size_t end = start + static_cast<size_t>(rect.x1 - rect.x0);
    for (size_t at = start * 4 & ~size_t{63}; at < end * 4; at += 64) {
      __builtin_prefetch(texture_.data() + at, 1);
    }
    if (!mask_.empty()) {
      for (size_t at = start & ~size_t{63}; at < end; at += 64) {
        __builtin_prefetch(mask_.data() + at);
      }
    }
  }
}

namespace {

// A 32-bit mixer (lowbias32): every output bit depends on every input bit.
uint32_t Mix32(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

// Dots about a rim of radius 1, in 1/65536 of the radius, drawn once: none inside 0.6, most
// near 0.92, the last at 1.15, where the mist has all but gone; their size as a share of the
// largest runs from 0.3 to 1, the small ones commonest. Integers only, so every machine draws
// the same table; a dab takes a run of it, turned and mirrored by its seed.
struct UnitDot {
  int32_t x, y;
  int32_t share;  // of the largest dot's radius, in 1/65536
};
constexpr uint32_t kUnitDots = 1024;  // a power of two

const UnitDot* UnitDots() {
  static const std::vector<UnitDot> dots = [] {
    std::vector<UnitDot> out;
    out.reserve(kUnitDots);
    // q = d^2 in 1/65536 of the radius squared: the window [0.36, 1.32], the peak at 0.85.
    constexpr int64_t kReach = 75776;  // 1.156 in 1/65536
    constexpr int64_t kInner = 23593, kPeak = 55706, kOuter = 86508;
    uint32_t state = 0x5bd1e995U;
    const auto next = [&state] {
      state += 0x9E3779B9U;
      return Mix32(state);
    };
    while (out.size() < kUnitDots) {
      const int64_t dx = static_cast<int64_t>((uint64_t{next()} * (2 * kReach + 1)) >> 32) - kReach;
      const int64_t dy = static_cast<int64_t>((uint64_t{next()} * (2 * kReach + 1)) >> 32) - kReach;
      const int64_t q = (dx * dx + dy * dy) >> 16;
      if (q < kInner || q > kOuter) continue;
      const int64_t odds = q < kPeak ? (q - kInner) * 65536 / (kPeak - kInner)
                                     : (kOuter - q) * 65536 / (kOuter - kPeak);
      if (static_cast<int64_t>(next() & 0xFFFF) >= odds) continue;
      const int64_t v = next() & 0xFFFF;
      const auto share = static_cast<int32_t>(19661 + ((45875 * ((v * v) >> 16)) >> 16));
      out.push_back({static_cast<int32_t>(dx), static_cast<int32_t>(dy), share});
    }
    return out;
  }();
  return dots.data();
}

// A dab's speckle dots from its seed: a run of the unit dots, turned by a multiple of a
// quarter and mirrored as the seed says, scaled to the dab: from 1/256 px to the dots' 1/16.
// Never under half a pixel, nor over 32.
int MakeSpeckle(uint32_t seed, int64_t cx, int64_t cy, int64_t rq, int count, int64_t largest,
                paint_detail::SpeckleDot* out) {
  const UnitDot* table = UnitDots();
  const uint32_t pick = Mix32(seed ^ 0x5bd1e995U);
  const uint32_t first = pick & (kUnitDots - 1);
  const bool swap = (pick >> 12) & 1;
  const int64_t sx = (pick >> 13) & 1 ? -1 : 1, sy = (pick >> 14) & 1 ? -1 : 1;
  for (int i = 0; i < count; ++i) {
    const UnitDot& u = table[(first + static_cast<uint32_t>(i)) & (kUnitDots - 1)];
    const int64_t ux = swap ? u.y : u.x, uy = swap ? u.x : u.y;
    // Positions lie within the sheet plus the dots' reach (see StampDab): they fit 32 bits.
    out[i] = {static_cast<int32_t>((cx + sx * ((ux * rq) >> 16)) >> 4),
              static_cast<int32_t>((cy + sy * ((uy * rq) >> 16)) >> 4),
              static_cast<int32_t>(std::clamp<int64_t>((largest * u.share) >> 20, paint_detail::kLeastDotRadius,
                                                       paint_detail::kLargestDotRadius))};
  }
  return count;
}

}  // namespace

uint32_t SpeckleSeed(uint32_t seed, uint32_t index) {
  return Mix32(seed + Mix32(index + 0x68e31da4U));
}

PixelRect PaintSurface::StampDab(float x, float y, const PaintBrush& brush) {
  if (texture_.empty()) return {};
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(brush.radius) ||
      !std::isfinite(brush.opacity) || !std::isfinite(brush.hardness) || !Finite(brush.color) ||
      !std::isfinite(brush.speckle) || !std::isfinite(brush.speckleSize) ||
      !(brush.radius >= kMinDabRadius)) {
    return {};
  }
  const DabShape& shape = ShapeFits(brush) ? shape_ : NewShape(brush);
  if (shape.strength < 2) return {};

  const int w = texture_.width(), h = texture_.height();
  const double r = shape.radius;
  // Every pixel whose centre lies inside the circle, plus a margin. Values are clamped
  // before truncating, so truncation is floor and no conversion can overflow.
  const auto clampTo = [](double v, int hi) {
    return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(hi)));
  };
  // A speckled dab's mist wanders from its point by up to shape.wander (1/256 px), as a hand
  // does: dabs laid on one spot would otherwise share one rim and build it into a ring.
  const double m = static_cast<double>(shape.wander) / 256.0;
  PixelRect rect{clampTo(x - r - 0.5 - m, w), clampTo(y - r - 0.5 - m, h),
                 clampTo(x + r + 1.5 + m, w), clampTo(y + r + 1.5 + m, h)};
  if (rect.empty()) {
    // The dots reach past the circle: a dab just off the sheet may still speckle it.
    const double reach = r * 1.16 + static_cast<double>(shape.dotRadius) / 256.0 + 1.0;
    if (shape.dots == 0 || PixelRect{clampTo(x - reach, w), clampTo(y - reach, h),
                                     clampTo(x + reach + 1.0, w), clampTo(y + reach + 1.0, h)}
                               .empty()) {
      return {};
    }
  }
  if (!rect.empty()) PrefetchFirstRows(rect);

  // Positions in 1/256 pixel. A non-empty rectangle bounds |x| and |y| by the sheet size
  // plus the reach, so every offset below fits 32 bits and its square 64.
  const int32_t cx = QuantisePosition(x), cy = QuantisePosition(y);
  int32_t mx = cx, my = cy;  // the mist's centre
  if (shape.wander > 0) {
    const uint32_t pick = Mix32(brush.seed ^ 0x2c1b3c6dU);
    const auto span = static_cast<uint32_t>(2 * shape.wander + 1);
    mx += static_cast<int32_t>((pick & 0xFFFF) * span >> 16) - shape.wander;
    my += static_cast<int32_t>((pick >> 16) * span >> 16) - shape.wander;
  }

  CountTarget targets[kMaxCountedColors];
  int64_t deltas[kMaxCountedColors];  // only the counted ones are set and read
  for (size_t i = 0; i < counted_.size(); ++i) {
    targets[i] = MakeTarget(counted_[i].color, counted_[i].tolerance);
    deltas[i] = 0;
  }
  const Rgba8 target = ToRgba8(brush.color);
  DabJob job;
  job.strength = shape.strength;
  job.target[0] = target.r;
  job.target[1] = target.g;
  job.target[2] = target.b;
  job.target[3] = 255;  // paint makes the sheet opaque; the colour's alpha is its strength
  job.pixels = texture_.data();
  job.width = w;
  job.mask = mask_.empty() ? nullptr : mask_.data();
  job.targetCount = static_cast<int>(counted_.size());
  job.targets = targets;
  job.deltas = deltas;

  const SimdPath path = simdPath();
  PixelRect changed;
  if (!rect.empty()) {
    const int cols = rect.x1 - rect.x0, rows = rect.y1 - rect.y0;
    using paint_detail::kColumnPadding, paint_detail::kTableSlack;
    const size_t columnSize = static_cast<size_t>(cols + kColumnPadding + kTableSlack);
    const size_t rowSize = static_cast<size_t>(rows + kTableSlack);
    if (tables_.size() < columnSize + 3 * rowSize) tables_.resize(columnSize + 3 * rowSize);
    paint_detail::DabTables tables;
    tables.cols = cols;
    tables.rows = rows;
    tables.columnFirst = static_cast<double>(rect.x0 * 256 + 128 - mx);
    tables.rowFirst = static_cast<double>(rect.y0 * 256 + 128 - my);
    tables.rq = static_cast<double>(shape.rq);
    tables.factor = shape.factor;
    tables.slack = shape.slack;
    tables.centre = (static_cast<double>(mx) - 128.0) / 256.0;
    tables.left = rect.x0;
    tables.right = rect.x1;
    tables.columnTerms = tables_.data();
    tables.rowTerms = tables.columnTerms + columnSize;
    tables.spans = tables.rowTerms + rowSize;
    if (FillDabTables(path, tables)) {
      job.x0 = rect.x0;
      job.y0 = rect.y0;
      job.x1 = rect.x1;
      job.y1 = rect.y1;
      job.columnTerms = tables.columnTerms;
      job.rowTerms = tables.rowTerms;
      job.spans = tables.spans;
      RunDab(path, job);
      changed = rect;
    }
  }

  if (shape.dots > 0) {
    paint_detail::SpeckleDot dots[kMaxSpeckleDots];
    const int count = MakeSpeckle(brush.seed, cx, cy, shape.rq, shape.dots, shape.dotRadius, dots);
    RunSpeckle(path, job, dots, count, shape.dotStrength, h);
    for (int i = 0; i < count; ++i) changed.Include(paint_detail::DotRect(dots[i], w, h));
  }

  for (size_t i = 0; i < counted_.size(); ++i) counted_[i].matches += deltas[i];
  changes_.Mark(changed);
  return changed;
}

PixelRect PaintSurface::StampStroke(StrokeState& stroke, float fromX, float fromY, float toX,
                                    float toY, const PaintBrush& brush) {
  if (!std::isfinite(brush.radius) || !std::isfinite(brush.spacing) ||
      !(brush.radius >= kMinDabRadius)) {
    return {};
  }
  // A point that far off is a fault upstream, not a swipe: it ends the stroke, so the
  // next point starts afresh instead of drawing a line from nowhere.
  const auto sane = [](float v) {
    return std::isfinite(v) && std::fabs(v) <= kMaxStrokeCoordinate;
  };
  if (!sane(fromX) || !sane(fromY) || !sane(toX) || !sane(toY)) {
    stroke.Reset();
    return {};
  }
  const double r = std::min(brush.radius, kMaxDabRadius);
  const double spacing = std::max(0.25, std::clamp<double>(brush.spacing, 0.05, 4.0) * r);

  // Each dab its own dots; a copy of the brush changes only its seed, so its shape is kept.
  PaintBrush dab = brush;
  PixelRect changed;
  if (!stroke.started) {
    dab.seed = SpeckleSeed(brush.seed, stroke.dabs++);
    changed.Include(StampDab(fromX, fromY, dab));
    stroke.started = true;
    stroke.untilNextDab = static_cast<float>(spacing);
  }
  const double until = std::clamp<double>(stroke.untilNextDab, 1e-6, spacing);
  const double dx = static_cast<double>(toX) - fromX, dy = static_cast<double>(toY) - fromY;
  const double length = std::sqrt(dx * dx + dy * dy);
  if (length < until) {
    stroke.untilNextDab = static_cast<float>(until - length);
    return changed;
  }
  // Dabs fall at distances until + k * spacing along the segment, k = 0 .. count - 1.
  const int64_t count = static_cast<int64_t>((length - until) / spacing) + 1;

  // Only dabs whose centre lies within a radius of the sheet can touch it: clip the segment
  // to that box (Liang-Barsky), so a long jump costs no more than a crossing of the sheet.
  // The dots reach past the circle (see StampDab).
  const double reach = brush.speckle > 0 ? r * (1.16 + kMaxSpeckleSize) + 2.0 : r + 1.0;
  double t0 = 0.0, t1 = 1.0;
  const double lo[2] = {-reach, -reach};
  const double hi[2] = {texture_.width() + reach, texture_.height() + reach};
  const double start[2] = {fromX, fromY}, delta[2] = {dx, dy};
  for (int axis = 0; axis < 2; ++axis) {
    if (delta[axis] == 0.0) {
      if (start[axis] < lo[axis] || start[axis] > hi[axis]) t0 = 2.0;
      continue;
    }
    const double a = (lo[axis] - start[axis]) / delta[axis];
    const double b = (hi[axis] - start[axis]) / delta[axis];
    t0 = std::max(t0, std::min(a, b));
    t1 = std::min(t1, std::max(a, b));
  }
  if (t0 <= t1) {
    const auto first =
        static_cast<int64_t>(std::max(0.0, std::ceil((t0 * length - until) / spacing)));
    const auto last = std::min(
        count - 1, static_cast<int64_t>(std::floor((t1 * length - until) / spacing)));
    for (int64_t k = first; k <= last; ++k) {
      const double t = (until + static_cast<double>(k) * spacing) / length;
      dab.seed = SpeckleSeed(brush.seed, stroke.dabs + static_cast<uint32_t>(k));
      changed.Include(StampDab(static_cast<float>(fromX + dx * t),
                               static_cast<float>(fromY + dy * t), dab));
    }
  }
  // Dabs clipped away count too, so however the segments are cut each dab keeps its seed.
  stroke.dabs += static_cast<uint32_t>(count);
  const double left = until + static_cast<double>(count) * spacing - length;
  stroke.untilNextDab = static_cast<float>(std::clamp(left, 1e-6, spacing));
  return changed;
}

}  // namespace sf
