// The whole busy frame's pixel work done by pixman, as a yardstick of the renderer's
// per-pixel rate: clear to the background; the wall, floor and table as opaque fills over
// the frame; the sheet's picture stretched (bilinear) over about 61% of the frame's width,
// opaque; the step's preview (half of it see-through) stretched over it; the interface's
// few panels blended on top. Compare with BM_BusyFrameDrawingWhole at the same size.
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

// A picture stretched bilinear over (x, y, side, side).
void Stretch(pixman_image_t* dst, pixman_image_t* src, int srcSide, int x, int y, int side, pixman_op_t op) {
  pixman_transform_t t;
  const pixman_fixed_t scale = pixman_double_to_fixed(static_cast<double>(srcSide) / side);
  pixman_transform_init_scale(&t, scale, scale);
  pixman_image_set_transform(src, &t);
  pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  pixman_image_composite32(op, src, nullptr, dst, 0, 0, 0, 0, x, y, side, side);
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
BENCHMARK(BM_PixmanModelFrame)->Args({540, 960, 256})->Args({1080, 1920, 256})->Args({540, 960, 1024})->Args({1080, 1920, 1024})->Unit(benchmark::kMillisecond);

}  // namespace
#endif
