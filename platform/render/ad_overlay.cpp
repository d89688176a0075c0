#include "platform/render/ad_overlay.h"

#include <algorithm>
#include <cmath>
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

const Rgba8 kDim{12, 14, 20, 200};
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

std::string Seconds(double s) { return std::to_string(static_cast<int>(std::ceil(s - 1e-9))); }

}  // namespace

AdOverlay* ShownAdOverlay(const Scene& scene) {
  AdOverlay* shown = nullptr;
  for (AdOverlay* o : scene.FindComponents<AdOverlay>())
    if (o->IsActiveAndEnabled()) shown = o;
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

  FillRect(frame, {0, 0, W, H}, kDim, clip);

  // The panel, centred.
  const float pw = std::min(W * 0.88f, 476 * u), ph = 560 * u;
  const RectF panel{(W - pw) / 2, (H - ph) / 2, (W + pw) / 2, (H + ph) / 2};
  FillRoundRect(frame, panel, 22 * u, kPanel, clip);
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
  FillRoundRect(frame, video, 12 * u, kVideo, clip);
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
