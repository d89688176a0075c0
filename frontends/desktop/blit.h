#pragma once
// How the desktop window copies the frame to its own pixels, no SDL here: the frame
// letterboxed in the window (kept in shape, centred), and only the window pixels that a
// redrawn rectangle of the frame reaches are copied again, converted to the window's pixel
// order and, when the window is another size, scaled bilinearly. A pixel's value depends only
// on the frame and the window's size, never on which rectangles brought it, so a window
// updated piece by piece shows what one drawn whole would. Header-only: the tests take it
// without the window.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/render/raster.h"

namespace sf {

// Where the frame sits in a window of `winW` x `winH` pixels: as large as fits, centred.
inline ClipRect Letterbox(int frameW, int frameH, int winW, int winH) {
  if (frameW <= 0 || frameH <= 0 || winW <= 0 || winH <= 0) return {};
  int64_t w = winW, h = static_cast<int64_t>(winW) * frameH / frameW;
  if (h > winH) {
    h = winH;
    w = std::max<int64_t>(1, static_cast<int64_t>(winH) * frameW / frameH);
  }
  h = std::max<int64_t>(1, h);
  const int x = static_cast<int>((winW - w) / 2), y = static_cast<int>((winH - h) / 2);
  return {x, y, x + static_cast<int>(w), y + static_cast<int>(h)};
}

// Where each of a window's 32-bit pixel's channels goes (bit shifts), as the window's
// pixel format says; `a` below 0 when it has none.
struct PixelOrder {
  int r = 0, g = 8, b = 16, a = 24;  // the frame's own order: R, G, B, A bytes in memory
  bool operator==(const PixelOrder&) const = default;
};

class FrameBlit {
 public:
  // The frame's size, and the window's pixels: `pitch` bytes a row, 32 bits a pixel.
  void Reset(int frameW, int frameH, int winW, int winH, PixelOrder order) {
    frameW_ = frameW;
    frameH_ = frameH;
    winW_ = winW;
    winH_ = winH;
    order_ = order;
    box_ = Letterbox(frameW, frameH, winW, winH);
    Taps(frameW, box_.x1 - box_.x0, cols_);
    Taps(frameH, box_.y1 - box_.y0, rows_);
  }
  const ClipRect& box() const { return box_; }
  bool unscaled() const { return box_.x1 - box_.x0 == frameW_ && box_.y1 - box_.y0 == frameH_; }

  // The window's pixels a redrawn rectangle of the frame changes (empty when none).
  ClipRect Reach(const ClipRect& r) const {
    ClipRect c{std::max(r.x0, 0), std::max(r.y0, 0), std::min(r.x1, frameW_), std::min(r.y1, frameH_)};
    if (c.empty() || box_.empty()) return {};
    auto span = [](const std::vector<Tap>& taps, int a, int b, int at, int& lo, int& hi) {
      // Taps run left to right: the first whose right sample is in [a, b), the last whose
      // left sample is.
      int i = 0, n = static_cast<int>(taps.size());
      while (i < n && taps[static_cast<size_t>(i)].i1 < a) ++i;
      int j = n;
      while (j > i && taps[static_cast<size_t>(j - 1)].i0 >= b) --j;
      lo = at + i;
      hi = at + j;
    };
    ClipRect out;
    span(cols_, c.x0, c.x1, box_.x0, out.x0, out.x1);
    span(rows_, c.y0, c.y1, box_.y0, out.y0, out.y1);
    return out.empty() ? ClipRect{} : out;
  }

  // Writes the window pixels of `reach` (inside the letterbox) from the RGBA frame.
  void Copy(const uint8_t* frame, uint8_t* window, int pitch, const ClipRect& reach) const {
    const ClipRect r = reach.Intersect(box_);
    if (r.empty()) return;
    const PixelOrder own;
    const PixelOrder xrgb{16, 8, 0, -1};
    const PixelOrder argb{16, 8, 0, 24};
    const bool same = order_ == own;
    const bool swap = order_ == xrgb || order_ == argb;  // red and blue trade places
    for (int y = r.y0; y < r.y1; ++y) {
      auto* out = reinterpret_cast<uint32_t*>(window + static_cast<size_t>(y) * static_cast<size_t>(pitch)) + r.x0;
      const int n = r.x1 - r.x0;
      if (unscaled()) {
        const uint8_t* in = frame + (static_cast<size_t>(y - box_.y0) * static_cast<size_t>(frameW_) +
                                     static_cast<size_t>(r.x0 - box_.x0)) * 4;
        if (same) {
          std::memcpy(out, in, static_cast<size_t>(n) * 4);
        } else {
          for (int i = 0; i < n; ++i, in += 4) out[i] = Out(Load(in), swap);
        }
        continue;
      }
      // The two frame rows this row samples, each blended across once and kept for the
      // next row, which mostly samples the same ones.
      const Tap& ty = rows_[static_cast<size_t>(y - box_.y0)];
      if (y == r.y0) held_[0] = held_[1] = -1;
      if (held_[1] == ty.i0) {
        std::swap(across_[0], across_[1]);
        std::swap(held_[0], held_[1]);
      }
      for (int k = 0; k < 2; ++k) {
        const int src = k == 0 ? ty.i0 : ty.i1;
        if (held_[k] == src) continue;
        held_[k] = src;
        across_[k].resize(static_cast<size_t>(n));
        const uint8_t* row = frame + static_cast<size_t>(src) * static_cast<size_t>(frameW_) * 4;
        const Tap* tx = cols_.data() + (r.x0 - box_.x0);
        uint32_t* to = across_[k].data();
        for (int i = 0; i < n; ++i) to[i] = Lerp(Load(row + tx[i].i0 * 4), Load(row + tx[i].i1 * 4), tx[i].w);
      }
      const uint32_t* top = across_[0].data();
      const uint32_t* bottom = across_[1].data();
      for (int i = 0; i < n; ++i) out[i] = Out(Lerp(top[i], bottom[i], ty.w), swap);
    }
  }

  // Paints the window outside the letterbox.
  void Bars(uint8_t* window, int pitch, uint8_t r, uint8_t g, uint8_t b) const {
    const uint32_t v = Pack(r, g, b, 255);
    for (int y = 0; y < winH_; ++y) {
      auto* out = reinterpret_cast<uint32_t*>(window + static_cast<size_t>(y) * static_cast<size_t>(pitch));
      const bool inside = y >= box_.y0 && y < box_.y1;
      for (int x = 0; x < winW_; ++x)
        if (!inside || x < box_.x0 || x >= box_.x1) out[x] = v;
    }
  }

 private:
  // One window pixel's two frame samples along an axis and the second's weight (of 256).
  struct Tap {
    int i0 = 0, i1 = 0;
    uint32_t w = 0;
  };
  // Pixel centres matched: window pixel d samples frame point (d + 0.5) * n / m - 0.5.
  static void Taps(int n, int m, std::vector<Tap>& taps) {
    taps.assign(static_cast<size_t>(std::max(m, 0)), Tap{});
    for (int d = 0; d < m; ++d) {
      if (n == m) {
        taps[static_cast<size_t>(d)] = {d, d, 0};
        continue;
      }
      const int64_t s = ((2 * static_cast<int64_t>(d) + 1) * n * 256) / (2 * static_cast<int64_t>(m)) - 128;
      const int64_t clamped = std::clamp<int64_t>(s, 0, static_cast<int64_t>(n - 1) * 256);
      const int i0 = static_cast<int>(clamped >> 8);
      taps[static_cast<size_t>(d)] = {i0, std::min(i0 + 1, n - 1), static_cast<uint32_t>(clamped & 255)};
    }
  }
  // A frame pixel as one word: red in the low byte (the frame's bytes on a little-endian
  // machine, the only kind the desktop build runs on).
  static_assert(std::endian::native == std::endian::little);
  static uint32_t Load(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  // Each byte of `a` and `b` blended, `w` of 256 towards `b`: two bytes per multiply, as
  // no lane's product reaches 2^16.
  static uint32_t Lerp(uint32_t a, uint32_t b, uint32_t w) {
    const uint32_t v = 256u - w;
    const uint32_t rb = ((((a & 0xFF00FFu) * v + (b & 0xFF00FFu) * w) + 0x800080u) >> 8) & 0xFF00FFu;
    const uint32_t ga = (((((a >> 8) & 0xFF00FFu) * v + ((b >> 8) & 0xFF00FFu) * w) + 0x800080u) >> 8) & 0xFF00FFu;
    return rb | (ga << 8);
  }
  uint32_t Out(uint32_t v, bool swap) const {
    if (swap) return (v & (order_.a < 0 ? 0x0000FF00u : 0xFF00FF00u)) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
    return Pack(static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24));
  }
  uint32_t Pack(uint8_t r, uint8_t g, uint8_t b, uint8_t a) const {
    uint32_t v = (static_cast<uint32_t>(r) << order_.r) | (static_cast<uint32_t>(g) << order_.g) |
                 (static_cast<uint32_t>(b) << order_.b);
    if (order_.a >= 0) v |= static_cast<uint32_t>(a) << order_.a;
    return v;
  }

  int frameW_ = 0, frameH_ = 0, winW_ = 0, winH_ = 0;
  PixelOrder order_;
  ClipRect box_;
  std::vector<Tap> cols_, rows_;
  // Frame rows blended across the window's columns, and which rows they are.
  mutable std::vector<uint32_t> across_[2];
  mutable int held_[2] = {-1, -1};
};

}  // namespace sf
