/*
 * Turns a finger's press and release into at most one action. Down stores what lies under the
 * finger, and Up looks again at the release point and acts only if it finds the same thing there.
 */
#include "platform/render/taps.h"

#include "platform/ads/ads.h"
#include "platform/core/engine.h"
#include "platform/render/ad_overlay.h"
#include "platform/render/renderer.h"
#include "platform/ui/widgets.h"

namespace sf {

AdOverlay* Taps::CloseAt(Engine& engine, Vec2 point) const {
  const Scene* scene = engine.activeScene();
  AdOverlay* overlay = scene ? ShownAdOverlay(*scene) : nullptr;
  if (!overlay) return nullptr;
  const Engine::ScreenSize screen = engine.screen();
  const RectF box = AdOverlayCloseBox(screen.width, screen.height);
  // Points count y upwards but the box counts it downwards: on a screen 600 high, a point at y 590
  // is compared as 10.
  const float x = point.x, y = static_cast<float>(screen.height) - point.y;
  return x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1 ? overlay : nullptr;
}

void Taps::Down(Engine& engine, Vec2 point) {
  // Both are stored, but Up asks about the overlay first, so a press begun on the close button
  // never ends as a button press.
  overlay_ = CloseAt(engine, point);
  button_ = renderer_ ? renderer_->ButtonAt(engine, point) : nullptr;
}

bool Taps::Up(Engine& engine, Vec2 point) {
  AdOverlay* wasOverlay = overlay_.Get();
  Button* wasButton = button_.Get();
  // Forgotten before Close or Press runs, so a second Up without a new Down returns false.
  Cancel();
  // A close button pressed before it showed closes nothing: the advert refuses.
  if (wasOverlay) return wasOverlay == CloseAt(engine, point) && wasOverlay->Close();
  if (!wasButton || !renderer_) return false;
  return renderer_->ButtonAt(engine, point) == wasButton && wasButton->Press();
}

void Taps::Cancel() {
  overlay_.Reset();
  button_.Reset();
}

bool Taps::Touch(Engine& engine, const sf::Touch& touch) {
  switch (touch.phase) {
    case TouchPhase::Began: Down(engine, touch.position); return false;
    case TouchPhase::Ended: return Up(engine, touch.position);
    case TouchPhase::Cancelled: Cancel(); return false;
    default: return false;
  }
}

}  // namespace sf
