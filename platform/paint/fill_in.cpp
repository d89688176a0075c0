/*
 * Fades the texels that a mask allows towards one colour over a set time. MaskAllowance scales the
 * mask to the sheet's size, the FillIn constructor lists the texels to change with their starting
 * bytes and weights, and each Advance rewrites them for the time elapsed. Values are computed from
 * the start bytes, not from the last step, so rounding does not build up and paint added in
 * between can be noticed. Advance also keeps the surface's colour counts and change log in step
 * with the pixels it writes.
 */
#include "platform/paint/fill_in.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace sf {

namespace {

uint8_t Allowance(const uint8_t* t, MaskChannel channel) {
  // The weights add up to 256, so white gives exactly 255 and the result fits a byte.
  const int lum = (54 * t[0] + 183 * t[1] + 19 * t[2] + 128) >> 8;
  switch (channel) {
    case MaskChannel::kLuminanceTimesAlpha: return static_cast<uint8_t>((lum * t[3] + 127) / 255);
    case MaskChannel::kLuminance: return static_cast<uint8_t>(lum);
    case MaskChannel::kRed: return t[0];
    case MaskChannel::kAlpha: return t[3];
  }
  return 0;
}

// num / den rounded to nearest, halves away from zero; den > 0.
int64_t DivRound(int64_t num, int64_t den) { return num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den); }

// A completed fade in fixed point; shares run from 0 to this.
constexpr uint32_t kWhole = 65536;

}  // namespace

// An empty mask or a size below 1 gives an empty list, which the FillIn constructor turns into a
// fade that does nothing.
std::vector<uint8_t> MaskAllowance(const Texture& mask, int width, int height, MaskChannel channel) {
  std::vector<uint8_t> out;
  if (mask.empty() || width < 1 || height < 1) return out;
  out.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  std::vector<int> columns(static_cast<size_t>(width));
  for (int x = 0; x < width; ++x)
    columns[static_cast<size_t>(x)] = static_cast<int>((int64_t{2} * x + 1) * mask.width() / (int64_t{2} * width));
  for (int y = 0; y < height; ++y) {
    // Samples at the texel's centre: a mask 4 high read at height 2 gives rows 1 and 3. The result
    // stays below the mask's height, and 64 bits keep the product from overflowing.
    const int my = static_cast<int>((int64_t{2} * y + 1) * mask.height() / (int64_t{2} * height));
    const uint8_t* row = mask.data() + static_cast<size_t>(my) * static_cast<size_t>(mask.width()) * 4;
    uint8_t* dst = out.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int x = 0; x < width; ++x) dst[x] = Allowance(row + static_cast<size_t>(columns[static_cast<size_t>(x)]) * 4, channel);
  }
  return out;
}

FillIn::FillIn(const PaintSurface& surface, const std::vector<uint8_t>& allowance, Rgba8 color, int tolerance,
               float duration)
    : target_{color.r, color.g, color.b, 255}, duration_(duration) {
  const Texture& tex = surface.texture();
  // A mismatch leaves the texel list empty, and Advance then returns at once.
  if (tex.empty() || allowance.size() != tex.pixelCount()) return;
  width_ = tex.width();
  height_ = tex.height();
  tolerance = std::clamp(tolerance, 0, 255);
  const uint8_t* px = tex.data();
  for (size_t i = 0; i < allowance.size(); ++i) {
    if (allowance[i] == 0) continue;
    const uint8_t* p = px + i * 4;
    if (ShowsColor(p, color, tolerance)) continue;
    Texel t;
    t.index = static_cast<uint32_t>(i);
    t.from = 0;
    std::copy(p, p + 4, t.start);
    t.weight = static_cast<uint8_t>(FillWeight(allowance[i]));
    texels_.push_back(t);
  }
}

// Needs from <= share and from < kWhole, or the unsigned difference wraps or the divisor is zero.
// From 0 to 200 at full weight, share 32768 gives 100; a texel restarted at 32768 has covered half
// its remaining gap by 49152. Weight 128 stops about halfway to the target.
void FillIn::ValueAt(const Texel& t, uint32_t share, uint8_t out[4]) const {
  const int64_t den = int64_t{255} * (kWhole - t.from), run = share - t.from;
  for (int c = 0; c < 4; ++c) {
    const int64_t gap = int64_t{target_[c]} - t.start[c];
    out[c] = static_cast<uint8_t>(t.start[c] + DivRound(gap * t.weight * run, den));
  }
}

PixelRect FillIn::Advance(PaintSurface& surface, float seconds) {
  PixelRect changed;
  if (texels_.empty()) return changed;
  Texture& tex = surface.texture_;
  // The stored indexes only fit the old size, so a resized sheet ends the fade.
  if (tex.width() != width_ || tex.height() != height_) {
    texels_.clear();
    return changed;
  }
  // Time only moves forward, so the share cannot fall below a texel's `from`.
  if (std::isfinite(seconds) && seconds > 0) elapsed_ += seconds;
  uint32_t share = kWhole;
  if (duration_ > 0 && elapsed_ < duration_)
    share = std::min(kWhole, static_cast<uint32_t>(std::lround(static_cast<double>(elapsed_) / duration_ * kWhole)));
  if (share == share_) return changed;

  std::vector<PaintSurface::Counted>& counted = surface.counted_;
  uint8_t* pixels = tex.data();
  bool any = false;
  size_t kept = 0;
  for (size_t k = 0; k < texels_.size(); ++k) {
    // A copy, because kept texels are packed towards the front of the same list as the loop runs.
    Texel t = texels_[k];
    uint8_t* p = pixels + static_cast<size_t>(t.index) * 4;
    uint8_t was[4], now[4];
    // Integer arithmetic reproduces the bytes the last step wrote, so they need not be stored; any
    // difference means something else painted here.
    ValueAt(t, share_, was);
    if (!std::equal(was, was + 4, p)) {
      // Painted since the last step: nearer the colour on every channel, it sets out again
      // from there; other paint stays.
      bool nearer = true;
      for (int c = 0; c < 4; ++c) nearer = nearer && std::abs(p[c] - target_[c]) <= std::abs(was[c] - target_[c]);
      // Skipping the keep below takes the texel out of the fade for good; its pixel is not
      // touched, so no count changes.
      if (!nearer) continue;
      t.from = share_;
      std::copy(p, p + 4, t.start);
    }
    ValueAt(t, share, now);
    // Must run before the copy below, while `p` still holds the old pixel. Each count moves by +1,
    // 0 or -1.
    for (PaintSurface::Counted& c : counted)
      c.matches += static_cast<int>(ShowsColor(now, c.color, c.tolerance)) -
                   static_cast<int>(ShowsColor(p, c.color, c.tolerance));
    std::copy(now, now + 4, p);
    const int x = static_cast<int>(t.index % static_cast<uint32_t>(width_)), y = static_cast<int>(t.index / static_cast<uint32_t>(width_));
    if (!any) changed = {x, y, x + 1, y + 1};
    else changed.Include({x, y, x + 1, y + 1});
    any = true;
    // At the full share nothing is kept, so the list empties and later calls return at the first
    // check.
    if (share < kWhole) texels_[kept++] = t;
  }
  texels_.resize(kept);
  share_ = share;
  // If every texel was dropped the rectangle is empty, and Mark ignores it.
  surface.changes_.Mark(changed);  // those who show the sheet redraw what changed
  return changed;
}

}  // namespace sf
