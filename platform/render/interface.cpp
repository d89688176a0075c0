/*
 * Turns the active scene's interface into draw operations and finds the button under a tap.
 * GatherInterface lays the scene out into a reused list and passes each item to GatherItem, which
 * picks a look from its image, button, slider and text. AddPanel, AddPicture and GatherText then
 * append to ops_ in layout order, each with pixel bounds and a hash of its contents. ButtonAt
 * makes its own layout, so it does not depend on a frame having been gathered.
 */
#include "platform/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/ads/ads.h"
#include "platform/fx/particles.h"
#include "platform/paint/painting.h"
#include "platform/physics/camera.h"
#include "platform/render/ad_overlay.h"
#include "platform/core/det_math.h"
#include "platform/render/font.h"
#include "platform/render/world.h"
#include "platform/ui/display.h"
#include "platform/ui/layout.h"
#include "platform/ui/widgets.h"
#include "platform/render/renderer_parts.h"

namespace sf {

using render_detail::Hasher;

namespace {

// Leaves alpha alone. Adding 0.5 before the cast rounds to nearest (138 at 0.78 is 107.64 and
// becomes 108), and the cap keeps a factor above 1 within a byte.
Rgba8 Scale(Rgba8 c, float k) {
  auto f = [k](uint8_t v) { return static_cast<uint8_t>(std::min(255.0f, static_cast<float>(v) * k + 0.5f)); };
  return {f(c.r), f(c.g), f(c.b), c.a};
}

// Adding 127 rounds the quotient to nearest and makes 255 neutral: 255 * 178 + 127 = 45517, which
// divides to 178.
Rgba8 Multiply(Rgba8 a, Rgba8 b) {
  auto m = [](uint8_t x, uint8_t y) { return static_cast<uint8_t>((x * y + 127) / 255); };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

const Rgba8 kButton{255, 138, 51, 255};
const Rgba8 kButtonDisabled{178, 178, 184, 220};
const Rgba8 kTrack{56, 60, 72, 200};
const Rgba8 kFill{255, 138, 51, 255};
const Rgba8 kHandle{255, 255, 255, 255};
}  // namespace


std::vector<UiItem> Renderer::Layout(const Engine& engine) const {
  std::vector<UiItem> items;
  LayoutInto(engine, items);
  return items;
}

void Renderer::LayoutInto(const Engine& engine, std::vector<UiItem>& items) const {
  items.clear();
  const Scene* scene = engine.activeScene();
  if (!scene) return;
  const Engine::ScreenSize screen = engine.screen();
  LayOutInterface(*scene, screen.width, screen.height,
                  [&items](const LaidOut& l) { items.push_back({l.object, {l.x0, l.y0, l.x1, l.y1}, l.scale}); });
}

// `p` has y up while the layout has y down, so y is flipped: on a screen 800 high, 100 becomes
// 700.
Button* Renderer::ButtonAt(const Engine& engine, Vec2 p) const {
  const Scene* scene = engine.activeScene();
  // Under an advert no button of the game answers: its overlay takes every tap.
  if (!scene || ShownAdOverlay(*scene)) return nullptr;
  std::vector<LaidOut> items;
  LayOutInterface(*scene, engine.screen().width, engine.screen().height, items);
  // The topmost button or picture under the point takes the tap: a panel's backdrop keeps
  // taps from the buttons beneath it.
  GameObject* taker = TapTakerAt(items, p.x, static_cast<float>(engine.screen().height) - p.y);
  // Once a taker is found nothing beneath it is tried: a picture without a button, or a button
  // that is disabled or not interactable, gives null.
  Button* b = taker ? taker->GetComponent<Button>() : nullptr;
  return b && b->enabled() && b->interactable && b->IsActiveAndEnabled() ? b : nullptr;
}

void Renderer::GatherInterface(Engine& engine, const FrameView& frame) {
  const Input& input = engine.input();
  bool held = false;
  Vec2 finger;
  if (input.touchCount() > 0) {
    Touch t = input.GetTouch(0);
    held = t.phase == TouchPhase::Began || t.phase == TouchPhase::Moved || t.phase == TouchPhase::Stationary;
    finger = {t.position.x, static_cast<float>(frame.height) - t.position.y};
  }
  LayoutInto(engine, triangles_->layout);
  for (const UiItem& item : triangles_->layout) GatherItem(engine, frame, item, held, finger);
}

// Entries of ops_ are reused, and the list grows when opCount_ reaches its end. Picture and text
// alone are reset, so other fields may hold an earlier operation's values and each caller must set
// those its kind uses.
Renderer::UiOp& Renderer::AddOp() {
  if (opCount_ == ops_.size()) ops_.emplace_back();
  UiOp& op = ops_[opCount_++];
  op.picture = nullptr;
  op.text.clear();
  return op;
}

// The pixels a panel or picture in `r` may touch (one pixel of smoothing around it).
static ClipRect Around(RectF r, float grow) {
  // Rounding goes outwards: 10.4 to 20.2 grown by 2 gives 8 to 23.
  auto lo = [](float v) { return v > -1e9f ? static_cast<int>(std::floor(v)) : -1000000000; };
  auto hi = [](float v) { return v < 1e9f ? static_cast<int>(std::ceil(v)) : 1000000000; };
  // A NaN is unequal to itself, so a rectangle holding one gets a default ClipRect instead of a
  // cast from NaN.
  if (!(r.x0 == r.x0) || !(r.x1 == r.x1) || !(r.y0 == r.y0) || !(r.y1 == r.y1)) return {};
  return {lo(r.x0 - grow), lo(r.y0 - grow), hi(r.x1 + grow), hi(r.y1 + grow)};
}

void Renderer::AddPanel(RectF r, float radius, Rgba8 c) {
  // Written as negations so that NaN sizes are dropped too.
  if (!(r.width() > 0) || !(r.height() > 0) || c.a == 0) return;
  UiOp& op = AddOp();
  op.kind = UiOp::Kind::kRoundRect;
  op.rect = r, op.radius = radius, op.color = c;
  op.bounds = Around(r, 2);
  Hasher h;
  // The leading word differs per kind (0 panel, 1 picture, 2 text), so a panel and a picture with
  // the same numbers feed the hash differently.
  h.Word(0);
  for (float f : {r.x0, r.y0, r.x1, r.y1, radius}) h.Float(f);
  h.Color(c);
  op.hash = h.h;
}

void Renderer::AddPicture(const Texture& picture, RectF r, Rgba8 tint, float fill) {
  if (picture.empty() || !(r.width() > 0) || !(r.height() > 0) || !(fill > 0)) return;
  UiOp& op = AddOp();
  op.kind = UiOp::Kind::kPicture;
  op.rect = r, op.color = tint, op.picture = &picture, op.fill = fill;
  op.bounds = Around(r, 2);
  Hasher h;
  h.Word(1);
  for (float f : {r.x0, r.y0, r.x1, r.y1, fill}) h.Float(f);
  h.Color(tint);
  h.Picture(&picture);
  op.hash = h.h;
}

void Renderer::GatherText(const FrameView& frame, const std::string& text, RectF box, float pixelHeight, Rgba8 color) {
  if (!font_ || text.empty() || !(pixelHeight >= 1)) return;
  // Too wide for its box (or the frame): smaller, never cut off.
  const float limit = box.width() > 0 ? box.width() : static_cast<float>(frame.width) * 0.96f;
  float width = font_->Measure(text, pixelHeight);
  if (width > limit && width > 0) {
    // Text 500 wide at height 40 in a box of 300 drops to floor(40 * 300 / 500) = 24. It is
    // measured again because the centring below needs the new width.
    pixelHeight = std::floor(pixelHeight * limit / width);
    if (pixelHeight < 1) return;
    width = font_->Measure(text, pixelHeight);
  }
  const float cx = (box.x0 + box.x1) / 2, cy = (box.y0 + box.y1) / 2;
  // Centres the span from ascent to descent: with 18 above and 6 below, the baseline lies 6 under
  // the centre and the text reaches 12 either way.
  const float baseline = cy + (font_->Ascent(pixelHeight) - font_->Descent(pixelHeight)) / 2;
  UiOp& op = AddOp();
  op.kind = UiOp::Kind::kText;
  op.text = text;
  op.x = cx - width / 2, op.baseline = baseline, op.pixelHeight = pixelHeight, op.color = color;
  // Glyphs may reach past the advance and the font's ascent (accents, a dollar's stroke).
  const float pad = pixelHeight * 0.5f + 2;
  op.bounds = Around({op.x, baseline - font_->Ascent(pixelHeight), op.x + width, baseline + font_->Descent(pixelHeight)}, pad);
  Hasher h;
  h.Word(2);
  for (float f : {op.x, baseline, pixelHeight}) h.Float(f);
  h.Color(color);
  for (char ch : text) h.Word(static_cast<uint8_t>(ch));
  h.Word(text.size());
  op.hash = h.h;
}

void Renderer::GatherItem(Engine& engine, const FrameView& frame, const UiItem& item, bool held, Vec2 finger) {
  const GameObject& o = *item.object;
  const RectF r = item.rect;
  const float radius = std::min(r.width(), r.height()) * 0.3f;
  const Image* image = o.GetComponent<Image>();
  const Button* button = o.GetComponent<Button>();
  if (button && !button->enabled()) button = nullptr;
  if (image && !image->enabled()) image = nullptr;

  // A button's look: its image when it has one, else a rounded panel; pressed is darker,
  // a button that does not answer is grey.
  float shade = 1;
  bool disabled = false;
  if (button) {
    disabled = !button->interactable;
    // The right and bottom edges are excluded, so a finger on the edge shared by two adjoining
    // buttons presses one of them.
    bool pressed = held && !disabled && finger.x >= r.x0 && finger.x < r.x1 && finger.y >= r.y0 && finger.y < r.y1;
    if (pressed) shade = 0.78f;
  }
  if (image) {
    Rgba8 tint = ToRgba8(image->color);
    if (disabled) tint = Multiply(tint, kButtonDisabled);
    tint = Scale(tint, shade);
    if (const Texture* pic = Picture(engine, image->sprite)) {
      AddPicture(*pic, r, tint, std::min(image->fillAmount, 1.0f));
    } else {
      RectF part = r;
      part.x1 = r.x0 + r.width() * Clamp01(image->fillAmount);
      AddPanel(part, button ? radius : 0, tint);
    }
  } else if (button) {
    AddPanel({r.x0, r.y0 + 6 * item.scale, r.x1, r.y1 + 6 * item.scale}, radius, {0, 0, 0, 60});
    AddPanel(r, radius, disabled ? kButtonDisabled : Scale(kButton, shade));
  }
  if (const Slider* slider = o.GetComponent<Slider>(); slider && slider->enabled()) {
    const float h = r.height() * 0.5f, cy = (r.y0 + r.y1) / 2;
    AddPanel({r.x0, cy - h / 2, r.x1, cy + h / 2}, h / 2, kTrack);
    const float at = r.x0 + r.width() * Clamp01(slider->NormalizedValue());
    // The fill is at least as wide as it is high, leaving room for both rounded ends; at the
    // minimum value there is none.
    if (at > r.x0) AddPanel({r.x0, cy - h / 2, std::max(at, r.x0 + h), cy + h / 2}, h / 2, kFill);
    // Two discs make the handle: for a height of 40 at scale 1, a dark one of radius 22 and a
    // white one of 20, leaving a rim of 2.
    const float outer = r.height() * 0.5f + 2 * item.scale, inner = r.height() * 0.5f;
    AddPanel({at - outer, cy - outer, at + outer, cy + outer}, outer, {56, 60, 72, 255});
    AddPanel({at - inner, cy - inner, at + inner, cy + inner}, inner, kHandle);
  }
  if (const Text* text = o.GetComponent<Text>(); text && text->enabled() && !text->text.empty()) {
    if (TheFont(engine)) {
      RectF box = r;
      if (box.height() <= 0) {
        // A box without height marks a line centred on r.y0, so one as tall as the font is built
        // around it.
        const float cy = r.y0, h = text->fontSize * item.scale;
        box = {r.x0, cy - h / 2, r.x1, cy + h / 2};
      }
      Rgba8 color = ToRgba8(text->color);
      const GameObject* parent = o.parent();
      const Button* owner = parent ? parent->GetComponent<Button>() : nullptr;
      if (owner && !owner->interactable) color.a = static_cast<uint8_t>(color.a / 2);
      GatherText(frame, text->text, box, text->fontSize * item.scale, color);
    }
  }
}

}  // namespace sf
