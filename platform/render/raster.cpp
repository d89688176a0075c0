#include "platform/render/raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/paint/paint_raster.h"

namespace sf {

ClipRect ClipRect::Intersect(const ClipRect& o) const {
  return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
}

namespace {

// First and one-past-last pixel whose centre lies in [a, b), clamped to [lo, hi).
void Span(float a, float b, int lo, int hi, int& first, int& end) {
  float fa = std::ceil(a - 0.5f), fb = std::ceil(b - 0.5f);
  first = fa < static_cast<float>(lo) ? lo : (fa > static_cast<float>(hi) ? hi : static_cast<int>(fa));
  end = fb < static_cast<float>(lo) ? lo : (fb > static_cast<float>(hi) ? hi : static_cast<int>(fb));
  if (!(a == a) || !(b == b)) first = end = lo;  // NaN draws nothing
}

}  // namespace

Rgba8 ToRgba8(Color c) { return ToRgba8(PaintColor{c.r, c.g, c.b, c.a}); }

void Clear(FrameView& f, Rgba8 c) {
  if (f.width <= 0 || f.height <= 0) return;
  uint8_t* row = f.pixels;
  for (int x = 0; x < f.width; ++x) {
    row[x * 4 + 0] = c.r, row[x * 4 + 1] = c.g, row[x * 4 + 2] = c.b, row[x * 4 + 3] = 255;
  }
  const size_t bytes = static_cast<size_t>(f.width) * 4;
  for (int y = 1; y < f.height; ++y) std::memcpy(f.pixels + bytes * static_cast<size_t>(y), row, bytes);
}

void FillRect(FrameView& f, RectF r, Rgba8 c, const ClipRect& clip) {
  int x0, x1, y0, y1;
  Span(r.x0, r.x1, clip.x0, clip.x1, x0, x1);
  Span(r.y0, r.y1, clip.y0, clip.y1, y0, y1);
  if (c.a == 0) return;
  for (int y = y0; y < y1; ++y) {
    uint8_t* p = f.At(x0, y);
    for (int x = x0; x < x1; ++x, p += 4) BlendOver(p, c, 255);
  }
}

void FillRoundRect(FrameView& f, RectF r, float radius, Rgba8 c, const ClipRect& clip) {
  float w = r.width(), h = r.height();
  if (!(w > 0) || !(h > 0) || c.a == 0) return;
  radius = std::min(std::max(radius, 0.0f), std::min(w, h) / 2);
  int x0, x1, y0, y1;
  Span(r.x0 - 1, r.x1 + 1, clip.x0, clip.x1, x0, x1);
  Span(r.y0 - 1, r.y1 + 1, clip.y0, clip.y1, y0, y1);
  // Signed distance to the rounded box; coverage from the distance over one pixel.
  const float cx = (r.x0 + r.x1) / 2, cy = (r.y0 + r.y1) / 2;
  const float hx = w / 2 - radius, hy = h / 2 - radius;
  for (int y = y0; y < y1; ++y) {
    float dy = std::fabs(static_cast<float>(y) + 0.5f - cy) - hy;
    uint8_t* p = f.At(x0, y);
    for (int x = x0; x < x1; ++x, p += 4) {
      float dx = std::fabs(static_cast<float>(x) + 0.5f - cx) - hx;
      float ox = std::max(dx, 0.0f), oy = std::max(dy, 0.0f);
      float outside = std::sqrt(ox * ox + oy * oy) + std::min(std::max(dx, dy), 0.0f) - radius;
      float cover = 0.5f - outside;
      if (cover <= 0) continue;
      uint32_t k = cover >= 1 ? 255u : static_cast<uint32_t>(cover * 255.0f + 0.5f);
      BlendOver(p, c, k);
    }
  }
}

void DrawPicture(FrameView& f, const Texture& picture, RectF dst, Rgba8 tint, float fill, const ClipRect& clip) {
  if (picture.empty() || !(dst.width() > 0) || !(dst.height() > 0) || !(fill > 0)) return;
  fill = std::min(fill, 1.0f);
  int x0, x1, y0, y1;
  Span(dst.x0, dst.x0 + dst.width() * fill, clip.x0, clip.x1, x0, x1);
  Span(dst.y0, dst.y1, clip.y0, clip.y1, y0, y1);
  const float sx = static_cast<float>(picture.width()) / dst.width();
  const float sy = static_cast<float>(picture.height()) / dst.height();
  for (int y = y0; y < y1; ++y) {
    float ty = (static_cast<float>(y) + 0.5f - dst.y0) * sy;
    uint8_t* p = f.At(x0, y);
    for (int x = x0; x < x1; ++x, p += 4) {
      float tx = (static_cast<float>(x) + 0.5f - dst.x0) * sx;
      Rgba8 s = SampleBilinear(picture, tx, ty);
      s.r = static_cast<uint8_t>((s.r * tint.r + 127) / 255);
      s.g = static_cast<uint8_t>((s.g * tint.g + 127) / 255);
      s.b = static_cast<uint8_t>((s.b * tint.b + 127) / 255);
      s.a = static_cast<uint8_t>((s.a * tint.a + 127) / 255);
      if (s.a) BlendOver(p, s, 255);
    }
  }
}

}  // namespace sf
