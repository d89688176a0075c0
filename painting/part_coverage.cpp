/*
 * Stores a part of the sheet as horizontal runs of texels, then measures and cuts against them.
 * The constructor builds the runs row by row from the allowance; Share counts the run texels
 * showing a colour, and Remaining copies picture pixels where the sheet does not show it yet. Both
 * expect a sheet of the size the runs were built for.
 */
#include "painting/part_coverage.h"

#include <algorithm>
#include <cstring>

#include "platform/paint/fill_in.h"
#include "platform/paint/paint_raster.h"

namespace sf {

PartCoverage::PartCoverage(const std::vector<uint8_t>& allowance, int width, int height) {
  if (width < 1 || height < 1 || allowance.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) return;
  width_ = width;
  height_ = height;
  rowRuns_.reserve(static_cast<size_t>(height) + 1);
  for (int y = 0; y < height; ++y) {
    // Row y owns the runs from rowRuns_[y] up to, but not including, rowRuns_[y + 1]; a row
    // without runs gives two equal entries.
    rowRuns_.push_back(static_cast<uint32_t>(runs_.size()));
    const size_t row = static_cast<size_t>(y) * static_cast<size_t>(width);
    int x = 0;
    while (x < width) {
      while (x < width && allowance[row + static_cast<size_t>(x)] < kPartAllowance) ++x;
      const int begin = x;
      while (x < width && allowance[row + static_cast<size_t>(x)] >= kPartAllowance) ++x;
      // When the rest of a row is outside the part, x equals begin and no empty run is stored.
      if (x > begin) {
        runs_.push_back({static_cast<uint32_t>(row + static_cast<size_t>(begin)), static_cast<uint32_t>(x - begin)});
        texels_ += x - begin;
      }
    }
  }
  // The closing entry lets Remaining read the end of the last row like any other.
  rowRuns_.push_back(static_cast<uint32_t>(runs_.size()));
}

float PartCoverage::Share(const Texture& sheet, Rgba8 color, int tolerance) const {
  if (sheet.width() != width_ || sheet.height() != height_) return 0.0f;
  // A part without texels counts as fully painted, which also avoids dividing by zero below.
  if (texels_ == 0) return 1.0f;
  int64_t shown = 0;
  const uint8_t* px = sheet.data();
  const SimdPath path = ActiveSimdPath();
  for (const Run& r : runs_)
    shown += CountShowing(px + static_cast<size_t>(r.first) * 4, r.length, color, tolerance, path);
  return static_cast<float>(static_cast<double>(shown) / static_cast<double>(texels_));
}

Texture PartCoverage::Remaining(const Texture& picture, const Texture& sheet, Rgba8 color, int tolerance) const {
  Texture out(picture.width(), picture.height());
  if (picture.empty() || sheet.width() != width_ || sheet.height() != height_) return out;
  tolerance = std::clamp(tolerance, 0, 255);
  const int pw = picture.width(), ph = picture.height();
  // The sheet column each picture column looks at, and for each sheet column the first
  // picture column looking at it or further right: a run of the part maps to one span of
  // picture columns.
  std::vector<int> columns(static_cast<size_t>(pw));
  // Samples at pixel centres: with pw 4 and width_ 8 the columns are 1, 3, 5, 7.
  for (int x = 0; x < pw; ++x)
    columns[static_cast<size_t>(x)] = static_cast<int>((int64_t{2} * x + 1) * width_ / (int64_t{2} * pw));
  std::vector<int> firstAt(static_cast<size_t>(width_) + 1, pw);
  // Going right to left leaves the leftmost picture column in each entry. The next loop fills
  // unsampled sheet columns from their right: in the 4 to 8 example, sheet columns 2 to 5 map to
  // picture columns 1 and 2.
  for (int x = pw - 1; x >= 0; --x) firstAt[static_cast<size_t>(columns[static_cast<size_t>(x)])] = x;
  for (int sx = width_ - 1; sx >= 0; --sx)
    firstAt[static_cast<size_t>(sx)] = std::min(firstAt[static_cast<size_t>(sx)], firstAt[static_cast<size_t>(sx) + 1]);
  // Kept as int because the bounds may leave 0 to 255, as 250 + 10 does.
  const int lo[3] = {color.r - tolerance, color.g - tolerance, color.b - tolerance};
  const int hi[3] = {color.r + tolerance, color.g + tolerance, color.b + tolerance};
  const uint8_t* from = picture.data();
  uint8_t* to = out.data();
  for (int y = 0; y < ph; ++y) {
    const int sy = static_cast<int>((int64_t{2} * y + 1) * height_ / (int64_t{2} * ph));
    const size_t rowStart = static_cast<size_t>(sy) * static_cast<size_t>(width_);
    const uint8_t* texels = sheet.data() + rowStart * 4;
    const size_t at = static_cast<size_t>(y) * static_cast<size_t>(pw) * 4;
    for (uint32_t k = rowRuns_[static_cast<size_t>(sy)]; k < rowRuns_[static_cast<size_t>(sy) + 1]; ++k) {
      const int a = static_cast<int>(runs_[k].first - rowStart);
      const int b = a + static_cast<int>(runs_[k].length);
      for (int x = firstAt[static_cast<size_t>(a)]; x < firstAt[static_cast<size_t>(b)]; ++x) {
        const uint8_t* t = texels + static_cast<size_t>(columns[static_cast<size_t>(x)]) * 4;
        const bool shows =
            t[0] >= lo[0] && t[0] <= hi[0] && t[1] >= lo[1] && t[1] <= hi[1] && t[2] >= lo[2] && t[2] <= hi[2];
        if (!shows) std::memcpy(to + at + static_cast<size_t>(x) * 4, from + at + static_cast<size_t>(x) * 4, 4);
      }
    }
  }
  return out;
}

}  // namespace sf
