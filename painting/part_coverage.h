#pragma once
// Where a spray step's part lies on the sheet and how much of it shows the step's colour: the
// texels that the step's mask lets at least half in, kept as runs along the rows, so a count
// reads only the part's pixels. The sheet asks it at every coverage test, and it cuts the
// preview down to what is still to paint.
#include <cstdint>
#include <vector>

#include "platform/paint/texture.h"

namespace sf {

class PartCoverage {
 public:
  PartCoverage() = default;
  // The part of a `width` x `height` sheet that `allowance` (one byte per pixel, as
  // MaskAllowance gives) lets at least half in.
  PartCoverage(const std::vector<uint8_t>& allowance, int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  int64_t texels() const { return texels_; }

  // Share of the part's texels of `sheet` that show `colour` within `tolerance`, 0 to 1; 1
  // for a part without texels (nothing is left to paint) and 0 for a sheet of another size.
  float Share(const Texture& sheet, Rgba8 color, int tolerance) const;
  // `picture` (the step's preview, any size, laid over the whole sheet) kept only where the
  // sheet pixel under it belongs to the part and does not show `colour` yet; clear elsewhere.
  // Each picture pixel looks at the sheet texel nearest its centre, and only those texels
  // are read.
  Texture Remaining(const Texture& picture, const Texture& sheet, Rgba8 color, int tolerance) const;

 private:
  struct Run {
    uint32_t first;  // pixel index of its first texel
    uint32_t length;
  };
  std::vector<Run> runs_;
  std::vector<uint32_t> rowRuns_;  // height + 1 entries: row y's runs are [rowRuns_[y], rowRuns_[y + 1])
  int width_ = 0, height_ = 0;
  int64_t texels_ = 0;
};

}  // namespace sf
