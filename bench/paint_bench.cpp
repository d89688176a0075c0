// Painting workloads on a 1024x1024 sheet: soft masked dabs as a spray stroke lays them,
// and the full count behind a counted colour's ratio. Every workload runs once per code
// path, the plain scalar reference among them, so the speed-up reads off one run on any
// machine. Figures and targets: docs/performance.md.
#include <benchmark/benchmark.h>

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

void SoftMaskedDab(benchmark::State& state, RasterPath path, float radius, bool counted,
                   bool speckled) {
  if (!RasterPathSupported(path)) {
    state.SkipWithError("this machine lacks the path");
    return;
  }
  PaintSurface sheet = MakeSheet(path, counted);
  static const std::vector<Point> points = ScatteredPoints();
  PaintBrush brush = speckled ? Speckled(SprayBrush(radius)) : SprayBrush(radius);
  const PaintColor colours[2] = {{0.9f, 0.2f, 0.1f, 1.0f}, {0.1f, 0.3f, 0.8f, 1.0f}};
  size_t i = 0;
  uint32_t dab = 0;
  for (auto _ : state) {
    brush.color = colours[(i >> 5) & 1];  // alternate now and then so pixels keep changing
    brush.seed = SpeckleSeed(1, dab++);   // every dab its own dots, as in a stroke
    benchmark::DoNotOptimize(sheet.StampDab(points[i].x, points[i].y, brush));
    i = (i + 1) & (points.size() - 1);
  }
  benchmark::DoNotOptimize(sheet.texture().data());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// A stroke straight across the sheet, dabs a quarter radius apart, as one fast swipe.
void SprayStroke(benchmark::State& state, RasterPath path, float radius, bool speckled) {
  if (!RasterPathSupported(path)) {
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

void CountedColorRatio(benchmark::State& state, RasterPath path) {
  if (!RasterPathSupported(path)) {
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

// One plain read of the sheet, the yardstick of the full count: 16 bytes at a time, OR-ed
// together so nothing can be skipped.
void SheetRead(benchmark::State& state) {
  PaintSurface sheet = MakeSheet(BestRasterPath(), false);
  const Texture& t = sheet.texture();
  const auto* words = reinterpret_cast<const uint64_t*>(t.data());
  const size_t count = t.size_bytes() / 8;
  for (auto _ : state) {
    uint64_t a = 0, b = 0;
    for (size_t i = 0; i < count; i += 2) {
      a |= words[i];
      b |= words[i + 1];
    }
    benchmark::DoNotOptimize(a | b);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSheet * kSheet * 4);
}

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
  PaintSurface sheet = MakeSheet(BestRasterPath(), true);
  for (auto _ : state) benchmark::DoNotOptimize(sheet.Ratio(1));
}

const bool kRegistered = [] {
  for (RasterPath path : kPaths) {
    const std::string name = RasterPathName(path);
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
  benchmark::RegisterBenchmark("SheetRead/1024", SheetRead)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("SetStepMask/512to1024", SetStepMask)->Unit(benchmark::kMicrosecond);
  return true;
}();

}  // namespace
}  // namespace sf
