// The soft masked r32 dab and the full count of a counted colour over a 1024x1024 sheet,
// timed with the steady clock, one JSON line per code path. It needs no benchmark library,
// so the same program runs natively and as WebAssembly under node (build/web/sf_paint_timing.js)
// and the two builds' figures read side by side (docs/performance.md). It also paints the
// same dabs on every path and fails when the sheets differ by a byte, so the web build's
// vector kernels are checked where they run, and prints the reference sheet's hash, which
// a native and a wasm run must agree on.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "bench/paint_workloads.h"

namespace {

using Clock = std::chrono::steady_clock;

// Median over batches, in microseconds per call: the median shrugs off a batch that met a
// garbage collection or a busy neighbour.
template <class F>
double MedianMicros(int batches, int perBatch, F&& call) {
  std::vector<double> us;
  for (int b = 0; b < batches; ++b) {
    auto t0 = Clock::now();
    for (int i = 0; i < perBatch; ++i) call(i);
    std::chrono::duration<double, std::micro> d = Clock::now() - t0;
    us.push_back(d.count() / perBatch);
  }
  std::nth_element(us.begin(), us.begin() + us.size() / 2, us.end());
  return us[us.size() / 2];
}

// FNV-1a over the sheet's bytes after the same masked dabs.
uint64_t PaintedHash(sf::SimdPath path, const std::vector<sf::bench::Point>& points) {
  sf::PaintSurface sheet = sf::bench::MakeSheet(path, true);
  sf::PaintBrush brush = sf::bench::SprayBrush(32.0f);
  for (size_t i = 0; i < 300; ++i) {
    brush.radius = 4.0f + static_cast<float>(i % 60);
    brush.hardness = static_cast<float>(i % 10) / 9.0f;
    sheet.StampDab(points[i].x, points[i].y, brush);
  }
  const sf::Texture& t = sheet.texture();
  uint64_t h = 1469598103934665603ull;
  const size_t n = static_cast<size_t>(t.width()) * static_cast<size_t>(t.height()) * 4;
  for (size_t i = 0; i < n; ++i) h = (h ^ t.data()[i]) * 1099511628211ull;
  return h ^ static_cast<uint64_t>(sheet.MatchingPixels(1));
}

}  // namespace

int main() {
  using namespace sf;
  using namespace sf::bench;
  const std::vector<Point> points = ScatteredPoints();
#if defined(__EMSCRIPTEN__)
  const char* build = "wasm";
#else
  const char* build = "native";
#endif
  for (SimdPath path : kPaths) {
    if (!SimdPathSupported(path)) continue;
    PaintSurface sheet = MakeSheet(path, false);
    PaintBrush brush = SprayBrush(32.0f);
    const int mask = static_cast<int>(points.size()) - 1;
    double dab = MedianMicros(15, 2000, [&](int i) {
      const Point& p = points[static_cast<size_t>(i & mask)];
      sheet.StampDab(p.x, p.y, brush);
    });
    const int id = sheet.AddCountedColor({0.9f, 0.2f, 0.1f, 1.0f});
    long long sink = 0;
    double count = MedianMicros(15, 10, [&](int) { sink += sheet.RecountMatches(id); });
    std::printf("{\"build\":\"%s\",\"path\":\"%s\",\"dab_r32_us\":%.3f,\"full_count_us\":%.1f,\"check\":%lld}\n",
                build, SimdPathName(path), dab, count, sink % 1000);
  }
  const uint64_t expected = PaintedHash(SimdPath::kReference, points);
  // The same on every build: a native and a wasm run print the same hash, which also checks
  // the parts every path shares (the dab tables) across the two compilers.
  std::printf("{\"build\":\"%s\",\"painted_hash\":\"%016llx\"}\n", build,
              static_cast<unsigned long long>(expected));
  int faults = 0;
  for (SimdPath path : kPaths) {
    if (!SimdPathSupported(path) || PaintedHash(path, points) == expected) continue;
    std::printf("{\"build\":\"%s\",\"path\":\"%s\",\"fault\":\"painted bytes differ from the reference\"}\n",
                build, SimdPathName(path));
    ++faults;
  }
  return faults == 0 ? 0 : 1;
}
