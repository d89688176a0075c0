#pragma once
// Two-dimensional drawing into an RGBA8 frame: rectangles, rounded panels, discs, pictures
// and blending. Positions are pixels with the origin at the top-left corner, y down; a pixel
// is covered when its centre is inside a shape. Integer blending, so every build agrees.
#include <cstdint>

#include "platform/core/math.h"
#include "platform/paint/texture.h"

namespace sf {

// A frame's pixels: `width` x `height` RGBA8, rows top to bottom, tightly packed.
struct FrameView {
  uint8_t* pixels = nullptr;
  int width = 0, height = 0;
  static FrameView Of(Texture& t) { return {t.data(), t.width(), t.height()}; }
  uint8_t* At(int x, int y) const { return pixels + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4; }
};

// Pixels [x0, x1) x [y0, y1) that drawing may touch.
struct ClipRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  static ClipRect Full(const FrameView& f) { return {0, 0, f.width, f.height}; }
  ClipRect Intersect(const ClipRect& o) const;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
};

struct RectF {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float width() const { return x1 - x0; }
  float height() const { return y1 - y0; }
};

// 0..1 floats to 8 bits as the paint does: clamped, rounded to nearest, NaN as 0.
Rgba8 ToRgba8(Color c);
// `src` over `dst` with `coverage` (0..255) times src's alpha; the frame stays opaque.
inline void BlendOver(uint8_t* dst, Rgba8 src, uint32_t coverage) {
  uint32_t a = (static_cast<uint32_t>(src.a) * coverage + 127) / 255;
  uint32_t k = 255 - a;
  dst[0] = static_cast<uint8_t>((src.r * a + dst[0] * k + 127) / 255);
  dst[1] = static_cast<uint8_t>((src.g * a + dst[1] * k + 127) / 255);
  dst[2] = static_cast<uint8_t>((src.b * a + dst[2] * k + 127) / 255);
  dst[3] = 255;
}

void Clear(FrameView& f, Rgba8 c);
// Pixels [r.x0, r.x1) x [r.y0, r.y1) (inside the frame) set to `c`, opaque, as Clear does.
void ClearRect(FrameView& f, const ClipRect& r, Rgba8 c);
void FillRect(FrameView& f, RectF r, Rgba8 c, const ClipRect& clip);
// A rectangle with round corners of `radius`, edges smoothed over one pixel.
void FillRoundRect(FrameView& f, RectF r, float radius, Rgba8 c, const ClipRect& clip);
// The same one pixel at a time (what the vector path is tested against).
void FillRoundRectPortable(FrameView& f, RectF r, float radius, Rgba8 c, const ClipRect& clip);
inline void FillDisc(FrameView& f, float cx, float cy, float radius, Rgba8 c, const ClipRect& clip) {
  FillRoundRect(f, {cx - radius, cy - radius, cx + radius, cy + radius}, radius, c, clip);
}
// A picture stretched over `dst`, tinted (multiplied) by `tint`, bilinear. Only the left
// `fill` share (0..1) of it is drawn, as an image filled horizontally shows.
void DrawPicture(FrameView& f, const Texture& picture, RectF dst, Rgba8 tint, float fill, const ClipRect& clip);
// Point `(x, y)` of a texture in texel units (texel centres at .5), bilinear: two 8.8
// steps (down, then across: along a row of pixels the first step is the same for every pixel
// over a texel), two channels at a time in one 32-bit word; edges clamp.
inline Rgba8 SampleBilinear(const Texture& t, float x, float y) {
  const int w = t.width(), h = t.height();
  float fx = x * 256.0f - 128.0f, fy = y * 256.0f - 128.0f;
  const float lim = 256.0f * static_cast<float>(Texture::kMaxSide);
  fx = fx > 0 ? (fx < lim ? fx : lim) : 0;  // NaN reads as 0
  fy = fy > 0 ? (fy < lim ? fy : lim) : 0;
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  int x0 = ix >> 8, y0 = iy >> 8;
  uint32_t ax = static_cast<uint32_t>(ix & 255), ay = static_cast<uint32_t>(iy & 255);
  if (x0 >= w - 1) x0 = w - 1, ax = 0;
  if (y0 >= h - 1) y0 = h - 1, ay = 0;
  const size_t stride = static_cast<size_t>(w) * 4;
  const uint8_t* p00 = t.data() + static_cast<size_t>(y0) * stride + static_cast<size_t>(x0) * 4;
  const uint8_t* p10 = ax ? p00 + 4 : p00;
  const uint8_t* p01 = ay ? p00 + stride : p00;
  const uint8_t* p11 = ax ? p01 + 4 : p01;
  auto word = [](const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
  };
  // (a * (256 - f) + b * f) >> 8 in each of the even and the odd bytes.
  auto lerp = [](uint32_t a, uint32_t b, uint32_t f) {
    const uint32_t k = 256 - f;
    const uint32_t even = (((a & 0x00FF00FFu) * k + (b & 0x00FF00FFu) * f + 0x00800080u) >> 8) & 0x00FF00FFu;
    const uint32_t odd = ((((a >> 8) & 0x00FF00FFu) * k + ((b >> 8) & 0x00FF00FFu) * f + 0x00800080u) >> 8) & 0x00FF00FFu;
    return even | odd << 8;
  };
  const uint32_t v = lerp(lerp(word(p00), word(p01), ay), lerp(word(p10), word(p11), ay), ax);
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

// A run of pixels of a picture facing the camera (no perspective to correct), its points
// stepped along: pixel k of `out` shows the picture at texel point (u, v) + k (du, dv), times
// `tint`, over what is there, where z + k dz is nearer (larger) than depth[k]; an opaque
// pixel then takes that depth when `writeDepth`. Each coordinate is one multiply and one add
// (no chain of additions from pixel to pixel, so vector lanes work out their pixels side by
// side). Eight pixels a step along one texel row with AVX2 where the CPU has it, else four
// with SSE2 (the web build through WebAssembly SIMD); the portable path gives the same bytes
// and is what the vector paths are tested against.
// Pixels [from, n) of the run only, each exactly as the whole run draws it (a frame redrawn
// by regions draws the part of a run inside its region). `opaque` tells that every texel of
// the picture is opaque (the tint's alpha is looked at here): the same bytes, sooner.
void PictureSteps(uint8_t* out, float* depth, int from, int n, float z, float dz, float u, float du, float v, float dv,
                  const Texture& picture, Rgba8 tint, bool writeDepth, bool opaque = false);
void PictureStepsPortable(uint8_t* out, float* depth, int from, int n, float z, float dz, float u, float du, float v,
                          float dv, const Texture& picture, Rgba8 tint, bool writeDepth);
inline void PictureSteps(uint8_t* out, float* depth, int n, float z, float dz, float u, float du, float v, float dv,
                         const Texture& picture, Rgba8 tint, bool writeDepth) {
  PictureSteps(out, depth, 0, n, z, dz, u, du, v, dv, picture, tint, writeDepth);
}
inline void PictureStepsPortable(uint8_t* out, float* depth, int n, float z, float dz, float u, float du, float v,
                                 float dv, const Texture& picture, Rgba8 tint, bool writeDepth) {
  PictureStepsPortable(out, depth, 0, n, z, dz, u, du, v, dv, picture, tint, writeDepth);
}

// A run of one opaque colour (`packed`, RGBA8 in memory order) with depth: pixel k of
// [from, n) takes the colour where z + dz * k is nearer (larger) than depth[k], and that
// depth when `writeDepth` (a run begun past its start keeps the depths of the whole run).
// Eight pixels a step with AVX2 where the CPU has it, else four with SSE2 (WebAssembly SIMD
// on the web); the portable path gives the same bytes.
void FlatRun(uint32_t* out, float* depth, int from, int n, float z, float dz, uint32_t packed, bool writeDepth);
void FlatRunPortable(uint32_t* out, float* depth, int from, int n, float z, float dz, uint32_t packed,
                     bool writeDepth);

// `c` lit by `light` (1 is full, 0 black): red, green and blue times light in 8.8, alpha kept.
inline Rgba8 Light(Rgba8 c, float light) {
  uint32_t k = light >= 1 ? 256u : (light > 0 ? static_cast<uint32_t>(light * 256.0f) : 0u);
  return {static_cast<uint8_t>((c.r * k) >> 8), static_cast<uint8_t>((c.g * k) >> 8),
          static_cast<uint8_t>((c.b * k) >> 8), c.a};
}

// A run of one colour lit from its corners (a mesh lit per vertex, no picture): pixel k's
// depth and light are what k float additions of (dz, dl) to (z, light) give, one pixel after
// another; where it is nearer than depth[k] it shows Light(colour, its light) over what is
// there, and an opaque one takes its depth when `writeDepth`. Four pixels a step with SSE2
// (WebAssembly SIMD on the web); the portable path gives the same bytes.
void LitSteps(uint8_t* out, float* depth, int n, float z, float dz, float light, float dl, Rgba8 color,
              bool writeDepth);
void LitStepsPortable(uint8_t* out, float* depth, int n, float z, float dz, float light, float dl, Rgba8 color,
                      bool writeDepth);

}  // namespace sf
