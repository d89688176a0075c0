/*
 * Turns finger events into presses on the drawn frame. Going down remembers what lies under the
 * finger, moving drags a remembered slider, and lifting presses or closes only when a fresh lookup
 * finds the same object. Points arrive with y up while the laid-out rectangles start at the top
 * left, so the lookups here flip y first.
 */
#include "platform/render/taps.h"

#include <algorithm>
#include <vector>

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
  const float x = point.x, y = static_cast<float>(screen.height) - point.y;
  return x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1 ? overlay : nullptr;
}

Slider* Taps::SliderAt(Engine& engine, Vec2 point) const {
  const Scene* scene = engine.activeScene();
  if (!renderer_ || !scene || ShownAdOverlay(*scene)) return nullptr;
  const float x = point.x, y = static_cast<float>(engine.screen().height) - point.y;
  const std::vector<UiItem> items = renderer_->Layout(engine);
  // Items come in drawing order, so walking backwards meets the topmost first; one without an
  // enabled slider, button or image lets the finger through to what lies below.
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if (!(x >= it->rect.x0 && x < it->rect.x1 && y >= it->rect.y0 && y < it->rect.y1)) continue;
    Slider* s = it->object->GetComponent<Slider>();
    // Asked before the image check, so a slider whose own object carries an image is still taken.
    if (s && s->enabled()) return s;
    const Button* b = it->object->GetComponent<Button>();
    const Image* image = it->object->GetComponent<Image>();
    if ((b && b->enabled()) || (image && image->enabled())) return nullptr;
  }
  return nullptr;
}

// The handle goes where the finger is along the track.
void Taps::Slide(Engine& engine, Vec2 point) {
  Slider* s = slider_.Get();
  if (!s || !renderer_) return;
  for (const UiItem& item : renderer_->Layout(engine)) {
    // A track without width is passed over, which keeps the division below from dividing by zero.
    if (item.object != &s->gameObject() || !(item.rect.x1 > item.rect.x0)) continue;
    const float share = std::clamp((point.x - item.rect.x0) / (item.rect.x1 - item.rect.x0), 0.0f, 1.0f);
    // On a track from 100 to 300, a finger at 250 gives share 0.75, so a range of 0 to 10 is set
    // to 7.5.
    s->SetValue(s->minValue + share * (s->maxValue - s->minValue));
    return;
  }
}

void Taps::Down(Engine& engine, Vec2 point) {
  overlay_ = CloseAt(engine, point);
  button_ = renderer_ ? renderer_->ButtonAt(engine, point) : nullptr;
  slider_ = overlay_ || button_ ? nullptr : SliderAt(engine, point);
  // A slider just taken jumps to the finger at once, before any move.
  Slide(engine, point);
}

void Taps::Move(Engine& engine, Vec2 point) { Slide(engine, point); }

bool Taps::Up(Engine& engine, Vec2 point) {
  Slide(engine, point);
  AdOverlay* wasOverlay = overlay_.Get();
  Button* wasButton = button_.Get();
  // The targets were copied out above, so every return below leaves nothing held for the next tap.
  Cancel();
  // A close button pressed before it showed closes nothing: the advert refuses.
  if (wasOverlay) return wasOverlay == CloseAt(engine, point) && wasOverlay->Close();
  if (!wasButton || !renderer_) return false;
  return renderer_->ButtonAt(engine, point) == wasButton && wasButton->Press();
}

void Taps::Cancel() {
  overlay_.Reset();
  button_.Reset();
  slider_.Reset();
}

bool Taps::Touch(Engine& engine, const sf::Touch& touch) {
  switch (touch.phase) {
    case TouchPhase::Began: Down(engine, touch.position); return false;
    case TouchPhase::Moved: Move(engine, touch.position); return false;
    case TouchPhase::Ended: return Up(engine, touch.position);
    case TouchPhase::Cancelled: Cancel(); return false;
    default: return false;
  }
}

}  // namespace sf
