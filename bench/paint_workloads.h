#pragma once
// The painting workloads shared by the native benchmarks (paint_bench.cpp) and the timing
// program that also runs as WebAssembly under node (paint_timing.cpp), so both measure the
// same dabs on the same sheet.
#include <random>
#include <vector>

#include "platform/paint/paint_raster.h"

namespace sf::bench {

inline constexpr int kSheet = 1024;
inline constexpr SimdPath kPaths[] = {SimdPath::kReference, SimdPath::kPortable,
                                 SimdPath::kSse2, SimdPath::kAvx2};

// A step mask with no closed texel: the kernels can never skip a dab's pixels, so the
// figure is the full cost of a masked dab.
inline Texture OpenStepMask() {
  Texture mask(kSheet, kSheet);
  for (int y = 0; y < kSheet; ++y) {
    for (int x = 0; x < kSheet; ++x) {
      const auto v = static_cast<uint8_t>(((x / 64 + y / 64) % 2) ? 255 : 128 + (x % 64));
      mask.Set(x, y, {v, v, v, 255});
    }
  }
  return mask;
}

struct Point {
  float x, y;
};

// Dabs scattered over the sheet: each one finds its pixels in the last-level cache rather
// than in the first, the harder case next to a stroke's heavily overlapping dabs.
inline std::vector<Point> ScatteredPoints() {
  std::mt19937 rng(1234);
  std::uniform_real_distribution<float> pos(0.0f, static_cast<float>(kSheet));
  std::vector<Point> points(4096);
  for (Point& p : points) p = {pos(rng), pos(rng)};
  return points;
}

inline PaintSurface MakeSheet(SimdPath path, bool counted) {
  PaintSurface surface(Texture(kSheet, kSheet, {255, 255, 255, 255}));
  surface.SetSimdPath(path);
  static const Texture mask = OpenStepMask();
  surface.SetMask(mask);
  if (counted) surface.AddCountedColor({0.9f, 0.2f, 0.1f, 1.0f});
  return surface;
}

inline PaintBrush SprayBrush(float radius) {
  PaintBrush brush;
  brush.color = {0.9f, 0.2f, 0.1f, 1.0f};
  brush.radius = radius;
  brush.hardness = 0.3f;
  brush.opacity = 0.6f;
  return brush;
}

}  // namespace sf::bench
