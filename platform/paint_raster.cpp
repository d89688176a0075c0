/*
 * Paints soft round dabs and strokes into an RGBA8 texture and keeps running counts of the pixels
 * that show chosen colours. A stroke is broken into evenly spaced dabs; each dab becomes tables of
 * row terms, column terms and row spans, packed into a DabJob that one of several kernels runs.
 * The kernel blends the pixels and returns the change in each count, which the surface adds to its
 * totals. Replacing or filling the whole texture recounts instead. The dab tables are members
 * reused from dab to dab, so one surface must not be painted from two threads at once.
 */
#include "platform/paint_raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sf {

namespace {

// NaN fails both comparisons and comes back unchanged, so callers must rule it out before the
// result is turned into an integer.
float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Rounds to the nearest step, halves upwards: 0.5 becomes 127.5 and then 128.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f)); }

bool Finite(PaintColor c) {
  return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}

}  // namespace

Rgba8 ToRgba8(PaintColor color) {
  return {ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)};
}

void PixelRect::Include(const PixelRect& other) {
  // An empty rectangle still has corners, and taking them in would stretch the box towards a place
  // nothing touched.
  if (other.empty()) return;
  if (empty()) {
    *this = other;
    return;
  }
  x0 = std::min(x0, other.x0);
  y0 = std::min(y0, other.y0);
  x1 = std::max(x1, other.x1);
  y1 = std::max(y1, other.y1);
}

// ---------------------------------------------------------------------------------------
// Scalar kernels. The vector kernels in paint_raster_simd.cpp repeat exactly this
// arithmetic, operation for operation, so their bytes match.

namespace paint_detail {
namespace {

// The expressions are written so that no product feeds an addition: a compiler may then
// never fuse them into a multiply-add, which would round differently on another path.
inline int Coverage(float v, float k, float strength, float maskScale) {
  // v is 1 at the dab's centre and 0 on its rim, falling with the square of the distance. At
  // hardness 0.5, k is 1 / 0.75, so u reaches 1 where v is 0.75, half a radius out; everything
  // nearer gets full strength.
  float u = v * k;
  u = u > 0.0f ? u : 0.0f;  // as max(u, 0) in the vector kernels
  u = u < 1.0f ? u : 1.0f;  // as min(u, 1)
  // The smoothstep curve 3u^2 - 2u^3 in a form without a product in a sum: u = 0.5 gives 0.25 * 2
  // = 0.5.
  const float f = (u * u) * (3.0f - (u + u));
  const float w = f * strength;
  // Truncates to a whole number from 0 to 256, where 256 replaces the pixel entirely.
  return static_cast<int>(w * maskScale);
}

inline float MaskScale(const uint8_t* mask, size_t index) {
  if (!mask) return 256.0f;
  const int m = mask[index];
  // Stretches 0..255 to 0..256 so that a fully open mask equals no mask: 255 becomes 256, 128
  // becomes 129, and 127 stays.
  return static_cast<float>(m + (m >> 7));
}

inline uint8_t BlendChannel(int dst, int target, int cov) {
  const int bias = target > dst ? 255 : 0;  // round toward the target, so passes never stall
  // With dst 254, target 255 and cov 1 the sum is 65280, which shifts to 255; without the bias it
  // would stay at 254 for good. Going down, the shift's own truncation does the same. A cov of 256
  // gives exactly the target, and a cov of 0 gives dst back.
  return static_cast<uint8_t>((dst * (256 - cov) + target * cov + bias) >> 8);
}

inline bool Shows(const uint8_t* p, const CountTarget& t) {
  for (int c = 0; c < 4; ++c) {
    if (p[c] < t.lo[c] || p[c] > t.hi[c]) return false;
  }
  return true;
}

inline void PaintPixel(const DabJob& job, uint8_t* p, int cov) {
  // The old pixel is kept because the counts need it after the blend has overwritten p.
  uint8_t before[4];
  std::memcpy(before, p, 4);
  for (int c = 0; c < 4; ++c) p[c] = BlendChannel(before[c], job.target[c], cov);
  for (int i = 0; i < job.targetCount; ++i) {
    // Adds 1 when the pixel starts to match, -1 when it stops and 0 when nothing changed, so
    // repainting a matching pixel is not counted twice.
    job.deltas[i] += static_cast<int64_t>(Shows(p, job.targets[i])) -
                     static_cast<int64_t>(Shows(before, job.targets[i]));
  }
}

// Walks the whole rectangle or just the precomputed spans. Both give the same bytes, because
// outside a span v is zero or less and the coverage comes out as 0.
void DabRows(const DabJob& job, bool onlySpans) {
  for (int y = job.y0; y < job.y1; ++y) {
    const int row = y - job.y0;
    // Spans hold absolute columns, begin included and end excluded, while columnTerms is indexed
    // from x0.
    const int begin = onlySpans ? job.spans[2 * row] : job.x0;
    const int end = onlySpans ? job.spans[2 * row + 1] : job.x1;
    const float a = job.rowTerms[row];
    const size_t rowStart = static_cast<size_t>(y) * static_cast<size_t>(job.width);
    for (int x = begin; x < end; ++x) {
      const size_t index = rowStart + static_cast<size_t>(x);
      const float v = a - job.columnTerms[x - job.x0];
      const int cov = Coverage(v, job.k, job.strength, MaskScale(job.mask, index));
      if (cov != 0) PaintPixel(job, job.pixels + index * 4, cov);
    }
  }
}

}  // namespace

void DabReference(const DabJob& job) { DabRows(job, false); }
void DabPortable(const DabJob& job) { DabRows(job, true); }

int64_t CountReference(const uint8_t* pixels, size_t pixelCount, const CountTarget& target) {
  int64_t n = 0;
  for (size_t i = 0; i < pixelCount; ++i) n += Shows(pixels + i * 4, target) ? 1 : 0;
  return n;
}

}  // namespace paint_detail

// ---------------------------------------------------------------------------------------
// Choosing the path.

const char* RasterPathName(RasterPath path) {
  switch (path) {
    case RasterPath::kReference: return "reference";
    case RasterPath::kPortable: return "portable";
    case RasterPath::kSse2: return "sse2";
    case RasterPath::kAvx2: return "avx2";
  }
  return "unknown";
}

bool RasterPathSupported(RasterPath path) {
  switch (path) {
    case RasterPath::kReference:
    case RasterPath::kPortable:
      return true;
#if defined(SF_PAINT_X86)
    case RasterPath::kSse2: {
      // The processor is asked once and the answer kept, so later calls cost only a lookup.
      static const bool ok = __builtin_cpu_supports("sse2");
      return ok;
    }
    case RasterPath::kAvx2: {
      static const bool ok = __builtin_cpu_supports("avx2");
      return ok;
    }
#else
    case RasterPath::kSse2:
    case RasterPath::kAvx2:
      return false;
#endif
  }
  return false;
}

RasterPath BestRasterPath() {
  static const RasterPath best = [] {
    if (RasterPathSupported(RasterPath::kAvx2)) return RasterPath::kAvx2;
    if (RasterPathSupported(RasterPath::kSse2)) return RasterPath::kSse2;
    return RasterPath::kPortable;
  }();
  return best;
}

namespace {

using paint_detail::CountTarget;
using paint_detail::DabJob;

void RunDab(RasterPath path, const DabJob& job) {
  switch (path) {
    case RasterPath::kReference: paint_detail::DabReference(job); return;
    case RasterPath::kPortable: paint_detail::DabPortable(job); return;
#if defined(SF_PAINT_X86)
    case RasterPath::kSse2: paint_detail::DabSse2(job); return;
    case RasterPath::kAvx2: paint_detail::DabAvx2(job); return;
#else
    case RasterPath::kSse2:
    case RasterPath::kAvx2: break;
#endif
  }
  // Reached for a vector path in a build without the vector kernels; the portable kernel stands
  // in.
  paint_detail::DabPortable(job);
}

int64_t RunCount(RasterPath path, const uint8_t* pixels, size_t count, const CountTarget& t) {
  switch (path) {
#if defined(SF_PAINT_X86)
    case RasterPath::kSse2: return paint_detail::CountSse2(pixels, count, t);
    case RasterPath::kAvx2: return paint_detail::CountAvx2(pixels, count, t);
#endif
    default: return paint_detail::CountReference(pixels, count, t);
  }
}

CountTarget MakeTarget(Rgba8 color, int tolerance) {
  CountTarget t{};
  const uint8_t c[3] = {color.r, color.g, color.b};
  for (int i = 0; i < 3; ++i) {
    // Clamped so the bounds cannot wrap around in a byte: 250 with tolerance 10 gives 240 to 255.
    t.lo[i] = static_cast<uint8_t>(std::max(0, c[i] - tolerance));
    t.hi[i] = static_cast<uint8_t>(std::min(255, c[i] + tolerance));
  }
  // The full range lets any alpha match, so Shows needs no special case for it.
  t.lo[3] = 0;
  t.hi[3] = 255;
  return t;
}

uint8_t MaskValue(const uint8_t* texel, MaskChannel channel) {
  // The weights add up to 256 and 128 rounds to nearest, so white gives 65408 >> 8 = 255 and a
  // grey keeps its value.
  const int lum = (54 * texel[0] + 183 * texel[1] + 19 * texel[2] + 128) >> 8;
  switch (channel) {
    case MaskChannel::kLuminanceTimesAlpha:
      // Adding 127 rounds the division to nearest: luminance 255 with alpha 128 gives 32767 / 255
      // = 128.
      return static_cast<uint8_t>((lum * texel[3] + 127) / 255);
    case MaskChannel::kLuminance: return static_cast<uint8_t>(lum);
    case MaskChannel::kRed: return texel[0];
    case MaskChannel::kAlpha: return texel[3];
  }
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The surface.

PaintSurface::PaintSurface(Texture texture) : texture_(std::move(texture)), path_(BestRasterPath()) {}

void PaintSurface::SetTexture(Texture texture) {
  // Compared before the move below, which replaces the old size. The mask holds one byte per sheet
  // pixel in rows of the sheet's width, so it fits only a texture of the same size.
  const bool sameSize =
      texture.width() == texture_.width() && texture.height() == texture_.height();
  texture_ = std::move(texture);
  if (!sameSize) mask_.clear();
  // Running counts are only valid for the pixels they were built on, so a new picture needs a full
  // count for each colour.
  for (Counted& c : counted_) c.matches = CountAll(c);
}

void PaintSurface::Fill(Rgba8 colour) {
  texture_.Fill(colour);
  for (Counted& c : counted_) c.matches = CountAll(c);
}

// Resamples the mask to the sheet's size once, one byte per pixel, so a dab needs no scaling or
// channel choice. The mask texture is not kept. An empty mask lifts the limit.
void PaintSurface::SetMask(const Texture& mask, MaskChannel channel) {
  maskChannel_ = channel;
  if (mask.empty() || texture_.empty()) {
    mask_.clear();
    return;
  }
  const int w = texture_.width(), h = texture_.height();
  // The padding lets vector kernels load mask bytes past the last pixel, as they may with the
  // texture's own tail.
  mask_.assign(texture_.pixel_count() + Texture::kTailPadding, 0);
  // Nearest texel to each sheet pixel's centre: column ((2x + 1) * maskWidth) / (2 * width).
  std::vector<int> columns(static_cast<size_t>(w));
  for (int x = 0; x < w; ++x) {
    // A mask 2 wide on a sheet 4 wide gives columns 0, 0, 1, 1. As 2x + 1 is less than 2w, the
    // result stays below the mask's width.
    columns[static_cast<size_t>(x)] =
        static_cast<int>((int64_t{2} * x + 1) * mask.width() / (int64_t{2} * w));
  }
  for (int y = 0; y < h; ++y) {
    const int my = static_cast<int>((int64_t{2} * y + 1) * mask.height() / (int64_t{2} * h));
    const uint8_t* maskRow = mask.data() + static_cast<size_t>(my) * mask.width() * 4;
    uint8_t* out = mask_.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
    for (int x = 0; x < w; ++x) {
      out[x] = MaskValue(maskRow + static_cast<size_t>(columns[static_cast<size_t>(x)]) * 4,
                         channel);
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
  return RunCount(path_, texture_.data(), texture_.pixel_count(),
                  MakeTarget(counted.color, counted.tolerance));
}

int PaintSurface::AddCountedColor(PaintColor color, int tolerance) {
  // StampDab keeps its targets and deltas in arrays of kMaxCountedColors, so the list must never
  // grow past that.
  if (static_cast<int>(counted_.size()) >= kMaxCountedColors) return -1;
  Counted c;
  // Ids come from a counter, not from the position in the list, so removing one colour leaves the
  // others' ids valid.
  c.id = nextCountedId_++;
  counted_.push_back(c);
  // The entry must already be in the list, because SetCountedColor finds it by id; it also makes
  // the first full count.
  SetCountedColor(c.id, color, tolerance);
  return c.id;
}

bool PaintSurface::SetCountedColor(int id, PaintColor color, int tolerance) {
  auto* c = const_cast<Counted*>(FindCounted(id));
  if (!c) return false;
  // A colour with NaN or infinity is counted as black, since it has no meaningful byte value.
  c->color = Finite(color) ? ToRgba8(color) : Rgba8{};
  c->tolerance = std::clamp(tolerance, 0, 255);
  c->matches = CountAll(*c);
  return true;
}

void PaintSurface::RemoveCountedColor(int id) {
  counted_.erase(std::remove_if(counted_.begin(), counted_.end(),
                                [id](const Counted& c) { return c.id == id; }),
                 counted_.end());
}

float PaintSurface::Ratio(int id) const {
  const Counted* c = FindCounted(id);
  if (!c || texture_.empty()) return 0.0f;
  // Divided in double because a sheet can have 16384 x 16384 pixels, more than a float can count
  // exactly.
  return static_cast<float>(static_cast<double>(c->matches) /
                            static_cast<double>(texture_.pixel_count()));
}

int64_t PaintSurface::MatchingPixels(int id) const {
  const Counted* c = FindCounted(id);
  return c ? c->matches : 0;
}

// Counts afresh from the pixels and leaves the running count alone, so the two can be compared.
int64_t PaintSurface::RecountMatches(int id) const {
  const Counted* c = FindCounted(id);
  return c ? CountAll(*c) : 0;
}

bool PaintSurface::SetRasterPath(RasterPath path) {
  if (!RasterPathSupported(path)) return false;
  path_ = path;
  return true;
}

// Paints one dab centred at (x, y) in pixels and answers a rectangle that holds every changed
// pixel, though not every pixel in it need have changed. An empty rectangle means nothing was
// painted.
PixelRect PaintSurface::StampDab(float x, float y, const PaintBrush& brush) {
  if (texture_.empty()) return {};
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(brush.radius) ||
      !std::isfinite(brush.opacity) || !std::isfinite(brush.hardness) || !Finite(brush.color) ||
      !(brush.radius >= kMinDabRadius)) {
    return {};
  }
  const float strength = Clamp01(brush.opacity) * Clamp01(brush.color.a);
  // Coverage never exceeds strength * 256, so below one step nothing could change.
  if (strength * 256.0f < 1.0f) return {};

  const int w = texture_.width(), h = texture_.height();
  const double r = std::min(brush.radius, kMaxDabRadius);
  // Every pixel whose centre lies inside the circle, plus a margin; spans below are exact.
  const auto clampTo = [](double v, int hi) {
    // Clamped while still a double, because converting a value outside int's range is undefined.
    return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(hi)));
  };
  // Pixel i has its centre at i + 0.5. For x = 10 and r = 2 this gives columns 7 to 12, while the
  // centres inside the circle belong to 8 to 11.
  PixelRect rect{clampTo(std::floor(x - r - 0.5), w), clampTo(std::floor(y - r - 0.5), h),
                 clampTo(std::ceil(x + r - 0.5) + 1.0, w),
                 clampTo(std::ceil(y + r - 0.5) + 1.0, h)};
  if (rect.empty()) return {};

  // Positions and radius in 1/256 pixel, squared distances exact in 64 bits. A non-empty
  // rectangle bounds |x| and |y| by the sheet size plus the radius, far from overflow.
  const int64_t cx = std::llround(static_cast<double>(x) * 256.0);
  const int64_t cy = std::llround(static_cast<double>(y) * 256.0);
  // At least 1, since the square of this is divided by below.
  const int64_t rq = std::max<int64_t>(1, std::llround(r * 256.0));
  const int64_t rq2 = rq * rq;
  const double invR2 = 1.0 / static_cast<double>(rq2);

  const int cols = rect.x1 - rect.x0, rows = rect.y1 - rect.y0;
  columnTerms_.resize(static_cast<size_t>(cols + paint_detail::kColumnPadding));
  for (int i = 0; i < cols; ++i) {
    // The 128 moves from the pixel's left edge to its centre, in 1/256 pixel.
    const int64_t d = (int64_t{rect.x0} + i) * 256 + 128 - cx;
    // Squared distance as a share of the squared radius. With the centre at 10 and radius 2,
    // column 11 has d = 384, and 147456 / 262144 = 0.5625.
    columnTerms_[static_cast<size_t>(i)] = static_cast<float>(static_cast<double>(d * d) * invR2);
  }
  // The vector is reused and may hold terms of an earlier dab, so the padding is overwritten each
  // time for kernels that read past the last column.
  std::fill(columnTerms_.begin() + cols, columnTerms_.end(), paint_detail::kOutsideTerm);
  rowTerms_.resize(static_cast<size_t>(rows));
  for (int j = 0; j < rows; ++j) {
    const int64_t d = (int64_t{rect.y0} + j) * 256 + 128 - cy;
    // This is 1 - dy^2 / r^2, so subtracting a column term leaves 1 - distance^2 / r^2, the v that
    // Coverage expects. Rows beyond the circle come out negative.
    rowTerms_[static_cast<size_t>(j)] = static_cast<float>(static_cast<double>(rq2 - d * d) * invR2);
  }

  // Row spans {x : columnTerm < rowTerm}: the column terms fall towards the column nearest
  // the centre and rise after it, so each span is one run containing that column; walking
  // the ends from row to row costs O(rows + columns).
  spans_.resize(static_cast<size_t>(2 * rows));
  const float* terms = columnTerms_.data() - rect.x0;  // indexed by absolute x
  // The column containing the centre, moved into the rectangle if the centre is off the sheet.
  // Division truncates towards zero, so negative positions are rounded down by hand: cx = -1 gives
  // column -1, not 0.
  const int nearest = static_cast<int>(std::clamp<int64_t>(
      cx >= 0 ? cx / 256 : -((-cx + 255) / 256), rect.x0, rect.x1 - 1));
  int xs = nearest, xe = nearest;
  bool anyRow = false;
  for (int j = 0; j < rows; ++j) {
    const float a = rowTerms_[static_cast<size_t>(j)];
    // If the nearest column is outside, the whole row is; equal ends mark it as empty.
    if (!(terms[nearest] < a)) {
      xs = xe = nearest;
    } else {
      // After an empty row the run starts again from one column. The loops below then grow or
      // shrink it from the previous row's ends, and the shrinking always stops because the nearest
      // column is inside.
      if (xs == xe) {
        xs = nearest;
        xe = nearest + 1;
      }
      while (xs > rect.x0 && terms[xs - 1] < a) --xs;
      while (xe < rect.x1 && terms[xe] < a) ++xe;
      while (!(terms[xs] < a)) ++xs;
      while (!(terms[xe - 1] < a)) --xe;
      anyRow = true;
    }
    spans_[static_cast<size_t>(2 * j)] = xs;
    spans_[static_cast<size_t>(2 * j + 1)] = xe;
  }
  // A small dab can lie between pixel centres and cover none of them.
  if (!anyRow) return {};

  const float hardness = Clamp01(brush.hardness);
  const float band = (1.0f - hardness) * (1.0f + hardness);  // 1 - h^2, the soft ring
  const Rgba8 target = ToRgba8(brush.color);

  CountTarget targets[kMaxCountedColors];
  int64_t deltas[kMaxCountedColors] = {};
  for (size_t i = 0; i < counted_.size(); ++i) {
    targets[i] = MakeTarget(counted_[i].color, counted_[i].tolerance);
  }

  DabJob job;
  job.x0 = rect.x0;
  job.y0 = rect.y0;
  job.x1 = rect.x1;
  job.y1 = rect.y1;
  job.columnTerms = columnTerms_.data();
  job.rowTerms = rowTerms_.data();
  job.spans = spans_.data();
  // At hardness 1 the band is 0; the lower limit avoids dividing by it and leaves an edge so steep
  // that it looks hard.
  job.k = 1.0f / std::max(band, 1.0f / 65536.0f);
  job.strength = strength;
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
  RunDab(path_, job);

  // Must follow the kernel, which fills the deltas. This keeps the totals exact without reading
  // the rest of the sheet.
  for (size_t i = 0; i < counted_.size(); ++i) counted_[i].matches += deltas[i];
  return rect;
}

// Stamps dabs along one segment and remembers in `stroke` how far the next one is, so that
// successive segments keep an even spacing across their joints. Input that is not finite leaves
// the stroke as it was.
PixelRect PaintSurface::StampStroke(StrokeState& stroke, float fromX, float fromY, float toX,
                                    float toY, const PaintBrush& brush) {
  if (!std::isfinite(fromX) || !std::isfinite(fromY) || !std::isfinite(toX) ||
      !std::isfinite(toY) || !std::isfinite(brush.radius) || !std::isfinite(brush.spacing) ||
      !(brush.radius >= kMinDabRadius)) {
    return {};
  }
  const double r = std::min(brush.radius, kMaxDabRadius);
  // Spacing is a share of the radius, held between 0.05 and 4, and never under a quarter pixel:
  // radius 10 with spacing 0.25 puts a dab every 2.5 pixels.
  const double spacing = std::max(0.25, std::clamp<double>(brush.spacing, 0.05, 4.0) * r);

  PixelRect changed;
  if (!stroke.started) {
    // The first dab falls on the starting point itself, so a stroke that never moves still leaves
    // a mark.
    changed.Include(StampDab(fromX, fromY, brush));
    stroke.started = true;
    stroke.untilNextDab = static_cast<float>(spacing);
  }
  // The brush may have changed since the last segment; a remainder longer than the new spacing is
  // cut to it.
  double until = std::clamp<double>(stroke.untilNextDab, 1e-6, spacing);
  const double dx = static_cast<double>(toX) - fromX, dy = static_cast<double>(toY) - fromY;
  const double length = std::sqrt(dx * dx + dy * dy);
  // Too short to reach the next dab, so only the distance is used up: 7 pixels to go and a move of
  // 3 leave 4.
  if (length < until) {
    stroke.untilNextDab = static_cast<float>(until - length);
    return changed;
  }
  // Dabs fall at distances until + k * spacing, k = 0 .. count - 1, along the segment.
  const double count = std::floor((length - until) / spacing) + 1.0;

  // Only dabs whose centre lies within a radius of the sheet can touch it: clip the segment
  // to that box (Liang-Barsky) so a wild jump costs no more than a crossing of the sheet.
  double t0 = 0.0, t1 = 1.0;
  const double lo[2] = {-r - 1.0, -r - 1.0};
  const double hi[2] = {texture_.width() + r + 1.0, texture_.height() + r + 1.0};
  const double start[2] = {fromX, fromY}, delta[2] = {dx, dy};
  for (int axis = 0; axis < 2 && t0 <= t1; ++axis) {
    if (delta[axis] == 0.0) {
      // Parallel to this side and outside it; a t0 beyond t1 ends the loop and skips the stamping.
      if (start[axis] < lo[axis] || start[axis] > hi[axis]) t0 = 2.0;
      continue;
    }
    double a = (lo[axis] - start[axis]) / delta[axis];
    double b = (hi[axis] - start[axis]) / delta[axis];
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
  }
  if (t0 <= t1) {
    // Clipping only chooses which dab numbers to stamp. Their places are still measured from the
    // segment's start, so they fall where an unclipped stroke would put them.
    const double first = std::max(0.0, std::ceil((t0 * length - until) / spacing));
    const double last = std::min(count - 1.0, std::floor((t1 * length - until) / spacing));
    // k stays a double because a very long jump can have more dabs than an int can number.
    for (double k = first; k <= last; k += 1.0) {
      const double t = (until + k * spacing) / length;
      changed.Include(StampDab(static_cast<float>(fromX + dx * t),
                               static_cast<float>(fromY + dy * t), brush));
    }
  }
  // Uses the full count, including dabs clipped away, so the rhythm carries on off the sheet. For
  // length 25, until 10 and spacing 10, dabs fall at 10 and 20, and the next is 5 pixels into the
  // following segment.
  const double left = until + count * spacing - length;
  stroke.untilNextDab = static_cast<float>(std::clamp(left, 1e-6, spacing));
  return changed;
}

}  // namespace sf
