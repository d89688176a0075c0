// Painting workloads on a 1024x1024 sheet: soft masked dabs as a spray stroke lays them,
// and the full count behind a counted colour's ratio. Every workload runs once per code
// path, the plain scalar reference among them, so the speed-up reads off one run on any
// machine. Figures and targets: docs/performance.md.
#include <benchmark/benchmark.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <random>
#include <string>
#include <vector>

#include "bench/paint_workloads.h"
#include "platform/paint/paint_raster.h"

namespace sf {
namespace {

using namespace bench;

// The shipped spray brush's look (content/assets/brushes/SprayBrush.json): its speckle.
PaintBrush Speckled(PaintBrush brush) {
  brush.speckle = 0.3f;
  brush.speckleSize = 0.055f;
  return brush;
}

void SoftMaskedDab(benchmark::State& state, SimdPath path, float radius, bool counted,
                   bool speckled) {
  if (!SimdPathSupported(path)) {
    state.SkipWithError("this machine lacks the path");
    return;
  }
  PaintSurface sheet = MakeSheet(path, counted);
  static const std::vector<Point> points = ScatteredPoints();
  PaintBrush brush = speckled ? Speckled(SprayBrush(radius)) : SprayBrush(radius);
  const PaintColor colors[2] = {{0.9f, 0.2f, 0.1f, 1.0f}, {0.1f, 0.3f, 0.8f, 1.0f}};
  size_t i = 0;
  uint32_t dab = 0;
  for (auto _ : state) {
    brush.color = colors[(i >> 5) & 1];   // alternate now and then so pixels keep changing
    brush.seed = SpeckleSeed(1, dab++);   // every dab its own dots, as in a stroke
    benchmark::DoNotOptimize(sheet.StampDab(points[i].x, points[i].y, brush));
    i = (i + 1) & (points.size() - 1);
  }
  benchmark::DoNotOptimize(sheet.texture().data());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// A stroke straight across the sheet, dabs a quarter radius apart, as one fast swipe.
void SprayStroke(benchmark::State& state, SimdPath path, float radius, bool speckled) {
  if (!SimdPathSupported(path)) {
    state.SkipWithError("this machine lacks the path");
    return;
  }
  PaintSurface sheet = MakeSheet(path, true);
  const PaintBrush brush = speckled ? Speckled(SprayBrush(radius)) : SprayBrush(radius);
  int64_t dabs = 0;
  float y = 40.0f;
  for (auto _ : state) {
    StrokeState stroke;
    benchmark::DoNotOptimize(
        sheet.StampStroke(stroke, 0.0f, y, static_cast<float>(kSheet), y + 17.0f, brush));
    dabs += static_cast<int64_t>(kSheet / (0.25f * radius)) + 1;
    y = y > 900.0f ? 40.0f : y + 23.0f;
  }
  state.SetItemsProcessed(dabs);  // items per second = dabs per second
}

void CountedColorRatio(benchmark::State& state, SimdPath path) {
  if (!SimdPathSupported(path)) {
    state.SkipWithError("this machine lacks the path");
    return;
  }
  PaintSurface sheet = MakeSheet(path, false);
  const PaintBrush brush = SprayBrush(48.0f);
  for (const Point& p : ScatteredPoints()) sheet.StampDab(p.x, p.y, brush);  // a used sheet
  const int id = sheet.AddCountedColor({0.9f, 0.2f, 0.1f, 1.0f});
  for (auto _ : state) benchmark::DoNotOptimize(sheet.RecountMatches(id));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSheet * kSheet * 4);
  state.counters["ratio"] = sheet.Ratio(id);
}

// One plain read of the sheet, the yardstick of the full count: 32 bytes at a time into four
// OR-ed accumulators, so nothing can be skipped and nothing else is done.
#if defined(__x86_64__)
__attribute__((target("avx2"))) uint64_t ReadAll(const uint8_t* bytes, size_t size) {
  __m256i a = _mm256_setzero_si256(), b = a, c = a, d = a;
  for (size_t i = 0; i + 128 <= size; i += 128) {
    const auto* p = reinterpret_cast<const __m256i*>(bytes + i);
    a = _mm256_or_si256(a, _mm256_loadu_si256(p));
    b = _mm256_or_si256(b, _mm256_loadu_si256(p + 1));
    c = _mm256_or_si256(c, _mm256_loadu_si256(p + 2));
    d = _mm256_or_si256(d, _mm256_loadu_si256(p + 3));
  }
  const __m256i all = _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d));
  return static_cast<uint64_t>(_mm256_extract_epi64(all, 0) | _mm256_extract_epi64(all, 3));
}

void SheetRead(benchmark::State& state) {
  if (!SimdPathSupported(SimdPath::kAvx2)) {
    state.SkipWithError("this machine lacks AVX2");
    return;
  }
  PaintSurface sheet = MakeSheet(BestSimdPath(), false);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadAll(sheet.texture().data(), sheet.texture().sizeBytes()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSheet * kSheet * 4);
}
#endif

// What opening a step pays to put its mask in force: sampling a 512x512 mask texture once
// for every sheet pixel.
void SetStepMask(benchmark::State& state) {
  PaintSurface sheet(Texture(kSheet, kSheet, {255, 255, 255, 255}));
  Texture mask(512, 512, {255, 255, 255, 255});
  for (int y = 0; y < 512; ++y) mask.Set(y, y, {0, 0, 0, 255});
  for (auto _ : state) sheet.SetMask(mask);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSheet * kSheet);
}

// What a coverage test actually pays per reading: the kept count, no pass over pixels.
void CountedColorRatioKept(benchmark::State& state) {
  PaintSurface sheet = MakeSheet(BestSimdPath(), true);
  for (auto _ : state) benchmark::DoNotOptimize(sheet.Ratio(1));
}

const bool kRegistered = [] {
  for (SimdPath path : kPaths) {
    const std::string name = SimdPathName(path);
    for (int radius : {8, 16, 32, 64}) {
      for (bool counted : {false, true}) {
        for (bool speckled : {false, true}) {
          benchmark::RegisterBenchmark(("PaintDab/" + name + "/r" + std::to_string(radius) +
                                        (counted ? "/counted" : "") + (speckled ? "/speckle" : ""))
                                           .c_str(),
                                       SoftMaskedDab, path, static_cast<float>(radius), counted,
                                       speckled);
        }
      }
    }
    for (bool speckled : {false, true}) {
      benchmark::RegisterBenchmark(
          ("PaintStroke/" + name + "/r32" + (speckled ? "/speckle" : "")).c_str(), SprayStroke,
          path, 32.0f, speckled);
    }
    benchmark::RegisterBenchmark(("CountedColorRatio/" + name).c_str(), CountedColorRatio, path)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark("CountedColorRatio/kept", CountedColorRatioKept);
#if defined(__x86_64__)
  benchmark::RegisterBenchmark("SheetRead/1024", SheetRead)->Unit(benchmark::kMicrosecond);
#endif
  benchmark::RegisterBenchmark("SetStepMask/512to1024", SetStepMask)->Unit(benchmark::kMicrosecond);
  return true;
}();

}  // namespace
}  // namespace sf
