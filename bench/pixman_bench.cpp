// The whole busy frame's pixel work done by pixman, as a yardstick of the renderer's
// per-pixel rate: clear to the background; the wall, floor and table as opaque fills over
// the frame; the sheet's picture stretched (bilinear) over about 61% of the frame's width,
// opaque; the step's preview (half of it see-through) stretched over it; the interface's
// few panels blended on top. Compare with BM_BusyFrameDrawingWhole at the same size.
// BM_PixmanStudioFrame below adds the textured studio the frame now stands in.
#if defined(SF_HAVE_PIXMAN)
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <vector>

namespace {

struct Image {
  std::vector<uint32_t> pixels;
  pixman_image_t* image = nullptr;
  Image(int w, int h) : pixels(static_cast<size_t>(w) * static_cast<size_t>(h)) {
    image = pixman_image_create_bits(PIXMAN_a8b8g8r8, w, h, pixels.data(), w * 4);
  }
  ~Image() { pixman_image_unref(image); }
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
};

void Fill(pixman_image_t* dst, pixman_op_t op, int x, int y, int w, int h, uint16_t r, uint16_t g, uint16_t b,
          uint16_t a) {
  const pixman_color_t c{r, g, b, a};
  const pixman_box32_t box{x, y, x + w, y + h};
  pixman_image_fill_boxes(op, dst, &c, 1, &box);
}

// A picture of srcW x srcH stretched bilinear over (x, y, w, h); its edges as `repeat` has
// them (PAD clamps them, as the renderer does).
void Stretch(pixman_image_t* dst, pixman_image_t* src, int srcW, int srcH, int x, int y, int w, int h, pixman_op_t op,
             pixman_repeat_t repeat = PIXMAN_REPEAT_NONE) {
  pixman_transform_t t;
  pixman_transform_init_scale(&t, pixman_double_to_fixed(static_cast<double>(srcW) / w),
                              pixman_double_to_fixed(static_cast<double>(srcH) / h));
  pixman_image_set_transform(src, &t);
  pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  pixman_image_set_repeat(src, repeat);
  pixman_image_composite32(op, src, nullptr, dst, 0, 0, 0, 0, x, y, w, h);
}
void Stretch(pixman_image_t* dst, pixman_image_t* src, int srcSide, int x, int y, int side, pixman_op_t op) {
  Stretch(dst, src, srcSide, srcSide, x, y, side, side, op);
}

// A picture of noise, opaque, or see-through at `alpha` (premultiplied).
void Noise(Image& image, int w, int h, uint32_t alpha) {
  uint32_t seed = static_cast<uint32_t>(w * 31 + h);
  for (uint32_t& p : image.pixels) {
    seed = seed * 1664525u + 1013904223u;
    const uint32_t rgb = seed >> 8;
    const uint32_t r = (rgb & 255) * alpha / 255, g = (rgb >> 8 & 255) * alpha / 255,
                   b = (rgb >> 16 & 255) * alpha / 255;
    p = alpha << 24 | b << 16 | g << 8 | r;
  }
}

void BM_PixmanModelFrame(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const int texels = static_cast<int>(state.range(2));
  Image frame(w, h), sheet(texels, texels), preview(texels, texels);
  for (int y = 0; y < texels; ++y)
    for (int x = 0; x < texels; ++x) {
      const size_t i = static_cast<size_t>(y) * static_cast<size_t>(texels) + static_cast<size_t>(x);
      sheet.pixels[i] = 0xFF000000u | static_cast<uint32_t>(x * 7 + y * 13) * 2654435761u >> 8;
      // Premultiplied: shapes half opaque, the rest nothing.
      preview.pixels[i] = ((x / 32 + y / 32) % 2 == 0) ? 0x80404040u : 0u;
    }
  const int side = w * 61 / 100;
  int frames = 0;
  for (auto _ : state) {
    Fill(frame.image, PIXMAN_OP_SRC, 0, 0, w, h, 0x3000, 0x4c00, 0x7800, 0xFFFF);
    Fill(frame.image, PIXMAN_OP_SRC, 0, 0, w, h * 55 / 100, 0xD000, 0xC800, 0xB800, 0xFFFF);   // wall
    Fill(frame.image, PIXMAN_OP_SRC, 0, h * 55 / 100, w, h * 45 / 100, 0x9000, 0x7000, 0x5000, 0xFFFF);  // floor
    Fill(frame.image, PIXMAN_OP_SRC, w / 20, h * 25 / 100, w * 9 / 10, h * 60 / 100, 0x8000, 0x5000, 0x3000, 0xFFFF);  // table
    Stretch(frame.image, sheet.image, texels, (w - side) / 2, h * 30 / 100, side, PIXMAN_OP_SRC);
    if (++frames % 2 == 0) Stretch(frame.image, preview.image, texels, (w - side) / 2, h * 30 / 100, side, PIXMAN_OP_OVER);
    for (int k = 0; k < 6; ++k)  // the interface's panels
      Fill(frame.image, PIXMAN_OP_OVER, w / 10 + k * w / 8, h / 20, w / 10, h / 25, 0x8000, 0x4500, 0x1900, 0x8000);
    benchmark::DoNotOptimize(frame.pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * w * h);
}
// The same frame in the studio of the 24 levels, as a painter without a depth test draws it,
// farthest first: the plaster wall over the whole frame (128 x 256 texels), the floor (256 x
// 128) over its lower part, the table top (160 x 240), the window light blended over them
// (128 x 160, see-through in part), the soft shadow under the sheet (64 x 64, blended at 40%),
// then the sheet, the preview every other frame and the panels as above. Places and sizes
// are the game's at 1080 x 1920, scaled to the frame; tints are taken as baked into the
// pictures (a painter would bake a fixed tint once). Compare with BM_BusyFrameWhole.
void BM_PixmanStudioFrame(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const int texels = 1024;
  Image frame(w, h), sheet(texels, texels), preview(texels, texels);
  Image wall(128, 256), floor(256, 128), table(160, 240), light(128, 160), shadow(64, 64);
  Noise(sheet, texels, texels, 255);
  Noise(wall, 128, 256, 255);
  Noise(floor, 256, 128, 255);
  Noise(table, 160, 240, 255);
  Noise(light, 128, 160, 120);
  Noise(shadow, 64, 64, 102);
  for (int y = 0; y < texels; ++y)
    for (int x = 0; x < texels; ++x)
      preview.pixels[static_cast<size_t>(y) * texels + static_cast<size_t>(x)] =
          ((x / 32 + y / 32) % 2 == 0) ? 0x80404040u : 0u;
  // Places given in pixels of the 1080 x 1920 frame.
  auto ax = [&](int v) { return v * w / 1080; };
  auto ay = [&](int v) { return v * h / 1920; };
  const pixman_repeat_t pad = PIXMAN_REPEAT_PAD;
  const int side = w * 61 / 100;
  int frames = 0;
  for (auto _ : state) {
    Stretch(frame.image, wall.image, 128, 256, 0, 0, w, h, PIXMAN_OP_SRC, pad);
    Stretch(frame.image, floor.image, 256, 128, 0, ay(1101), w, h - ay(1101), PIXMAN_OP_SRC, pad);
    Stretch(frame.image, table.image, 160, 240, ax(93), ay(364), ax(894), ay(1324), PIXMAN_OP_SRC, pad);
    Stretch(frame.image, light.image, 128, 160, 0, ay(161), ax(714), ay(1115), PIXMAN_OP_OVER, pad);
    Stretch(frame.image, shadow.image, 64, 64, ax(190), ay(616), ax(747), ay(819), PIXMAN_OP_OVER, pad);
    Stretch(frame.image, sheet.image, texels, texels, (w - side) / 2, h * 30 / 100, side, side, PIXMAN_OP_SRC, pad);
    if (++frames % 2 == 0)
      Stretch(frame.image, preview.image, texels, texels, (w - side) / 2, h * 30 / 100, side, side, PIXMAN_OP_OVER,
              pad);
    for (int k = 0; k < 6; ++k)  // the interface's panels
      Fill(frame.image, PIXMAN_OP_OVER, w / 10 + k * w / 8, h / 20, w / 10, h / 25, 0x8000, 0x4500, 0x1900, 0x8000);
    benchmark::DoNotOptimize(frame.pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * w * h);
}

BENCHMARK(BM_PixmanModelFrame)->Args({540, 960, 256})->Args({1080, 1920, 256})->Args({540, 960, 1024})->Args({1080, 1920, 1024})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanStudioFrame)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond);

}  // namespace
#endif
