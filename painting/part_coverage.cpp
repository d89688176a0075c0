#include "painting/part_coverage.h"

#include <algorithm>

#include "platform/paint/fill_in.h"

namespace sf {

PartCoverage::PartCoverage(const std::vector<uint8_t>& allowance, int width, int height) {
  if (width < 1 || height < 1 || allowance.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) return;
  width_ = width;
  height_ = height;
  for (int y = 0; y < height; ++y) {
    const size_t row = static_cast<size_t>(y) * static_cast<size_t>(width);
    int x = 0;
    while (x < width) {
      while (x < width && allowance[row + static_cast<size_t>(x)] < kPartAllowance) ++x;
      const int begin = x;
      while (x < width && allowance[row + static_cast<size_t>(x)] >= kPartAllowance) ++x;
      if (x > begin) {
        runs_.push_back({static_cast<uint32_t>(row + static_cast<size_t>(begin)), static_cast<uint32_t>(x - begin)});
        texels_ += x - begin;
      }
    }
  }
}

float PartCoverage::Share(const Texture& sheet, Rgba8 color, int tolerance) const {
  if (sheet.width() != width_ || sheet.height() != height_) return 0.0f;
  if (texels_ == 0) return 1.0f;
  tolerance = std::clamp(tolerance, 0, 255);
  int64_t shown = 0;
  const uint8_t* px = sheet.data();
  for (const Run& r : runs_) {
    const uint8_t* p = px + static_cast<size_t>(r.first) * 4;
    for (uint32_t i = 0; i < r.length; ++i, p += 4) shown += ShowsColor(p, color, tolerance) ? 1 : 0;
  }
  return static_cast<float>(static_cast<double>(shown) / static_cast<double>(texels_));
}

Texture PartCoverage::Remaining(const Texture& picture, const Texture& sheet, Rgba8 color, int tolerance) const {
  Texture out(picture.width(), picture.height());
  if (picture.empty() || sheet.width() != width_ || sheet.height() != height_) return out;
  tolerance = std::clamp(tolerance, 0, 255);
  // The sheet's texels still to paint, one byte each.
  std::vector<uint8_t> left(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0);
  const uint8_t* px = sheet.data();
  for (const Run& r : runs_)
    for (uint32_t i = 0; i < r.length; ++i)
      left[r.first + i] = ShowsColor(px + (static_cast<size_t>(r.first) + i) * 4, color, tolerance) ? 0 : 1;
  // Each picture pixel looks at the sheet texel nearest its centre.
  std::vector<int> columns(static_cast<size_t>(picture.width()));
  for (int x = 0; x < picture.width(); ++x)
    columns[static_cast<size_t>(x)] = static_cast<int>((int64_t{2} * x + 1) * width_ / (int64_t{2} * picture.width()));
  for (int y = 0; y < picture.height(); ++y) {
    const int sy = static_cast<int>((int64_t{2} * y + 1) * height_ / (int64_t{2} * picture.height()));
    const uint8_t* keep = left.data() + static_cast<size_t>(sy) * static_cast<size_t>(width_);
    const size_t row = static_cast<size_t>(y) * static_cast<size_t>(picture.width()) * 4;
    for (int x = 0; x < picture.width(); ++x) {
      if (!keep[columns[static_cast<size_t>(x)]]) continue;
      const size_t at = row + static_cast<size_t>(x) * 4;
      std::copy(picture.data() + at, picture.data() + at + 4, out.data() + at);
    }
  }
  return out;
}

}  // namespace sf
