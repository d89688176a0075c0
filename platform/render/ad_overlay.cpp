#include "platform/render/ad_overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/ads/ads.h"
#include "platform/core/scene.h"
#include "platform/render/font.h"

namespace sf {
namespace {

// Sizes are for a 540 x 960 frame and scale with the frame, so the overlay fits any portrait
// screen whole.
float UnitOf(int width, int height) {
  return std::min(static_cast<float>(width) / 540.0f, static_cast<float>(height) / 960.0f);
}

const Rgba8 kDim{12, 14, 20, 255};
constexpr uint32_t kDimAlpha = 200;  // of 256
const Rgba8 kPanel{250, 250, 252, 255};
const Rgba8 kInk{32, 33, 36, 255};
const Rgba8 kGrey{95, 99, 104, 255};
const Rgba8 kAccent{26, 115, 232, 255};
const Rgba8 kBadge{251, 188, 4, 255};
const Rgba8 kVideo{38, 50, 78, 255};
const Rgba8 kTrack{218, 220, 224, 255};
const Rgba8 kEarned{24, 128, 56, 255};
const Rgba8 kWhite{255, 255, 255, 255};

// Centred in `box`, shrunk to its width rather than cut off.
void Centred(FrameView& frame, Font* font, const std::string& text, RectF box, float pixelHeight, Rgba8 color) {
  if (!font || text.empty() || !(pixelHeight >= 1)) return;
  float width = font->Measure(text, pixelHeight);
  if (width > box.width() && width > 0) {
    pixelHeight = std::floor(pixelHeight * box.width() / width);
    if (pixelHeight < 1) return;
    width = font->Measure(text, pixelHeight);
  }
  const float cx = (box.x0 + box.x1) / 2, cy = (box.y0 + box.y1) / 2;
  const float baseline = cy + (font->Ascent(pixelHeight) - font->Descent(pixelHeight)) / 2;
  font->Draw(frame, text, cx - width / 2, baseline, pixelHeight, color, ClipRect::Full(frame));
}

// A play symbol pointing right, its left side `h` tall, centred on (cx, cy): row by row.
void PlaySymbol(FrameView& frame, float cx, float cy, float h, Rgba8 color) {
  const float w = h * 0.87f, x0 = cx - w / 3, top = cy - h / 2;
  const int rows = static_cast<int>(std::ceil(h));
  for (int k = 0; k < rows; ++k) {
    const float y = top + static_cast<float>(k), mid = y + 0.5f - cy;
    const float span = w * (1 - std::fabs(mid) / (h / 2));
    if (span > 0) FillRect(frame, {x0, y, x0 + span, y + 1}, color, ClipRect::Full(frame));
  }
}

// The pixels of a rounded box that it covers whole: well inside its straight edges.
ClipRect Inside(RectF r, float radius, const ClipRect& clip) {
  const ClipRect in{static_cast<int>(std::ceil(r.x0)) + 2, static_cast<int>(std::ceil(r.y0 + radius)) + 2,
                    static_cast<int>(std::floor(r.x1)) - 2, static_cast<int>(std::floor(r.y1 - radius)) - 2};
  return in.Intersect(clip);
}

// Darkens the frame towards `tint` by `alpha` (of 256) outside `keep`, with one multiply per
// channel; what is drawn over `keep` next hides it anyway.
void Dim(FrameView& frame, Rgba8 tint, uint32_t alpha, const ClipRect& keep) {
  // Red and blue side by side in one word, then green; the frame stays opaque.
  const uint32_t k = 256 - alpha;
  const uint32_t addRB = (tint.r * alpha + 128) | (tint.b * alpha + 128) << 16, addG = tint.g * alpha + 128;
  auto span = [&](int y, int x0, int x1) {
    uint8_t* p = frame.At(0, y) + static_cast<size_t>(x0) * 4;
    for (int x = x0; x < x1; ++x, p += 4) {
      uint32_t v;
      std::memcpy(&v, p, 4);
      const uint32_t rb = (((v & 0x00FF00FFu) * k + addRB) >> 8) & 0x00FF00FFu;
      const uint32_t g = ((((v >> 8) & 0xFFu) * k + addG) >> 8) & 0xFFu;
      v = rb | g << 8 | 0xFF000000u;
      std::memcpy(p, &v, 4);
    }
  };
  for (int y = 0; y < frame.height; ++y) {
    if (!keep.empty() && y >= keep.y0 && y < keep.y1) {
      span(y, 0, keep.x0);
      span(y, keep.x1, frame.width);
    } else {
      span(y, 0, frame.width);
    }
  }
}

// An opaque rounded box, the same pixels as FillRoundRect: its inside, where every pixel is
// covered whole, is written straight; only the rim goes through the smooth edge.
void OpaqueBox(FrameView& frame, RectF r, float radius, Rgba8 c) {
  const ClipRect full = ClipRect::Full(frame), in = Inside(r, radius, full);
  if (in.empty()) {
    FillRoundRect(frame, r, radius, c, full);
    return;
  }
  uint32_t packed;
  const Rgba8 opaque{c.r, c.g, c.b, 255};
  std::memcpy(&packed, &opaque, 4);
  for (int y = in.y0; y < in.y1; ++y) {
    uint8_t* p = frame.At(in.x0, y);
    for (int x = in.x0; x < in.x1; ++x, p += 4) std::memcpy(p, &packed, 4);
  }
  const ClipRect rim[] = {{0, 0, frame.width, in.y0}, {0, in.y1, frame.width, frame.height},
                          {0, in.y0, in.x0, in.y1}, {in.x1, in.y0, frame.width, in.y1}};
  for (const ClipRect& part : rim) FillRoundRect(frame, r, radius, c, part);
}

std::string Seconds(double s) { return std::to_string(static_cast<int>(std::ceil(s - 1e-9))); }

}  // namespace

AdOverlay* ShownAdOverlay(const Scene& scene) {
  AdOverlay* shown = nullptr;
  for (AdOverlay* o : scene.FindComponents<AdOverlay>())
    if (o->IsActiveAndEnabled() && o->onShow()) shown = o;
  return shown;
}

RectF AdOverlayCloseBox(int width, int height) {
  const float u = UnitOf(width, height), w = static_cast<float>(width);
  return {w - 100 * u, 8 * u, w - 8 * u, 100 * u};
}

void DrawAdOverlay(FrameView& frame, Font* font, const AdOverlay& overlay) {
  const ClipRect clip = ClipRect::Full(frame);
  const float W = static_cast<float>(frame.width), H = static_cast<float>(frame.height);
  const float u = UnitOf(frame.width, frame.height);
  const bool rewarded = overlay.kind() == AdKind::Rewarded;

  // The game dimmed, then the panel, centred, over it.
  const float pw = std::min(W * 0.88f, 476 * u), ph = 560 * u;
  const RectF panel{(W - pw) / 2, (H - ph) / 2, (W + pw) / 2, (H + ph) / 2};
  const float radius = 22 * u;
  Dim(frame, kDim, kDimAlpha, Inside(panel, radius, clip));
  OpaqueBox(frame, panel, radius, kPanel);
  const float pad = 24 * u, left = panel.x0 + pad, right = panel.x1 - pad;
  float y = panel.y0 + pad;

  // "Ad" badge, then what kind of advert this is.
  const RectF badge{left, y, left + 52 * u, y + 30 * u};
  FillRoundRect(frame, badge, 8 * u, kBadge, clip);
  Centred(frame, font, "Ad", badge, 20 * u, kInk);
  y += 46 * u;
  Centred(frame, font, "Advert", {left, y, right, y + 44 * u}, 38 * u, kInk);
  y += 50 * u;
  Centred(frame, font, rewarded ? "Rewarded advert" : "Interstitial advert", {left, y, right, y + 30 * u}, 24 * u,
          kAccent);
  y += 44 * u;

  // The advert itself: a video frame with its play symbol.
  const float vh = (right - left) * 9 / 16;
  const RectF video{left, y, right, y + vh};
  OpaqueBox(frame, video, 12 * u, kVideo);
  const float vcx = (video.x0 + video.x1) / 2, vcy = (video.y0 + video.y1) / 2;
  FillDisc(frame, vcx, vcy, 44 * u, {255, 255, 255, 230}, clip);
  PlaySymbol(frame, vcx, vcy, 40 * u, kVideo);
  y += vh + 14 * u;

  // Its progress, when it plays for a known time.
  const double length = overlay.length();
  if (length > 0) {
    const RectF track{left, y, right, y + 10 * u};
    FillRoundRect(frame, track, 5 * u, kTrack, clip);
    const float done = Clamp01(static_cast<float>(overlay.elapsed() / length));
    const float end = std::max(left + 10 * u, left + (right - left) * done);
    if (done > 0) FillRoundRect(frame, {left, y, end, y + 10 * u}, 5 * u, kAccent, clip);
  }
  y += 30 * u;

  // What the player gets and when they may leave.
  std::string line1, line2;
  Rgba8 color1 = kInk;
  if (rewarded && overlay.rewardEarned()) {
    line1 = "Reward earned!";
    line2 = "Close the advert to go on";
    color1 = kEarned;
  } else if (rewarded) {
    line1 = length > 0 ? "Reward in " + Seconds(length - overlay.elapsed()) + " s" : "Watch to the end for your reward";
    line2 = overlay.canClose() ? "Closing it now earns nothing" : "You can close it in " + Seconds(overlay.closableIn()) + " s";
  } else {
    line1 = overlay.canClose() ? "You can close the advert" : "You can close it in " + Seconds(overlay.closableIn()) + " s";
    line2 = "The game goes on after the advert";
  }
  Centred(frame, font, line1, {left, y, right, y + 34 * u}, 28 * u, color1);
  y += 42 * u;
  Centred(frame, font, line2, {left, y, right, y + 28 * u}, 22 * u, kGrey);

  // Top right: the seconds left while it cannot be closed, then the close button.
  const RectF box = AdOverlayCloseBox(frame.width, frame.height);
  const float cx = (box.x0 + box.x1) / 2, cy = (box.y0 + box.y1) / 2, r = 30 * u;
  const RectF face{cx - r, cy - r, cx + r, cy + r};
  if (overlay.canClose()) {
    FillDisc(frame, cx, cy + 3 * u, r, {0, 0, 0, 90}, clip);
    FillDisc(frame, cx, cy, r, kWhite, clip);
    Centred(frame, font, "\xC3\x97", face, 48 * u, kInk);  // U+00D7, the multiplication sign
  } else {
    FillDisc(frame, cx, cy, r, {255, 255, 255, 70}, clip);
    FillDisc(frame, cx, cy, r - 3 * u, {0, 0, 0, 160}, clip);
    Centred(frame, font, Seconds(overlay.closableIn()), face, 28 * u, kWhite);
  }
}

}  // namespace sf
