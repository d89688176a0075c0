#pragma once
// Finishing a part of a sheet: the texels of a mask that do not show a colour yet blend into
// it over a short time, so a step that ends never leaves a strip unpainted. Also the mask's
// allowance per sheet pixel, sampled as PaintSurface::SetMask samples it, which the part's
// coverage count and the fill share.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/paint/paint_raster.h"

namespace sf {

// How much paint each pixel of a `width` x `height` sheet may take from `mask`, 0 to 255,
// rows top to bottom: the mask texel nearest the pixel's centre, as PaintSurface::SetMask
// takes it. Empty for an empty mask or sheet.
std::vector<uint8_t> MaskAllowance(const Texture& mask, int width, int height,
                                   MaskChannel channel = MaskChannel::kLuminanceTimesAlpha);

// A texel at least half inside the part (allowance 128 or more) belongs to it; one further
// out is its anti-aliased rim.
inline constexpr uint8_t kPartAllowance = 128;

// How much of a texel's gap to the colour a fill closes, 0 to 255: all of it inside the part,
// twice the allowance on the rim, so a soft edge stays soft.
inline constexpr int FillWeight(uint8_t allowance) { return allowance >= kPartAllowance ? 255 : 2 * allowance; }

// Shows `colour`: r, g and b each within `tolerance` steps, as counted colours match.
inline bool ShowsColor(const uint8_t* pixel, Rgba8 color, int tolerance) {
  const auto near = [tolerance](int a, int b) { return (a > b ? a - b : b - a) <= tolerance; };
  return near(pixel[0], color.r) && near(pixel[1], color.g) && near(pixel[2], color.b);
}

// One fill: made when a step ends, moved on every frame until done. The sheet's counted
// colours follow every texel it writes, so their shares stay exact without a recount.
//
// A texel with allowance m that started as s ends as s + (colour - s) * FillWeight(m) / 255
// (alpha toward 255, as paint makes the sheet opaque); at a share a of the duration it
// stands at a of that way, rounded to nearest. Texels already showing the colour are left
// alone. A texel painted by something else while the fill runs goes on from where that
// paint left it when it came nearer the colour (the same spray still at work), and is left
// to the newer paint otherwise. Everything is integer arithmetic on the elapsed share, so a
// run is repeatable.
class FillIn {
 public:
  FillIn() = default;
  // The texels of `surface` allowed by `allowance` (one byte per sheet pixel, as
  // MaskAllowance gives; another size takes nothing) that do not show `colour` within
  // `tolerance`. A duration of 0 or less fills at the first Advance.
  FillIn(const PaintSurface& surface, const std::vector<uint8_t>& allowance, Rgba8 color, int tolerance,
         float duration);

  // Moves the fill `seconds` of game time on and writes the texels; answers the rectangle
  // that changed. A sheet replaced by one of another size ends the fill untouched.
  PixelRect Advance(PaintSurface& surface, float seconds);
  bool done() const { return texels_.empty(); }
  // Texels still to fill.
  size_t texels() const { return texels_.size(); }

 private:
  struct Texel {
    uint32_t index;    // pixel index on the sheet
    uint32_t from;     // the share of the way at which it set out, in 1/65536
    uint8_t start[4];  // r, g, b, a when it set out
    uint8_t weight;    // FillWeight of its allowance
  };
  // The texel at `share` (0 to 65536) of its way.
  void ValueAt(const Texel& t, uint32_t share, uint8_t out[4]) const;

  std::vector<Texel> texels_;
  uint8_t target_[4] = {0, 0, 0, 255};
  int width_ = 0, height_ = 0;
  float duration_ = 0;
  float elapsed_ = 0;
  uint32_t share_ = 0;  // of the way written so far, in 1/65536
};

}  // namespace sf
