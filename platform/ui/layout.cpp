/*
 * Turns a scene's object tree into screen rectangles. A usable canvas sets the reference size,
 * from which one scale for the whole screen follows. A depth-first walk then places each interface
 * object inside its parent's box in reference pixels and converts the result to frame pixels.
 * Parents are handed out before their children, and TapTakerAt relies on that order when it
 * searches a list from the back.
 */
#include "platform/ui/layout.h"

#include <algorithm>
#include <cmath>

#include "platform/core/scene.h"
#include "platform/reflect/reflect.h"
#include "platform/ui/widgets.h"

namespace sf {

SF_COMPONENT(Canvas, Component) {
  t.Field("referenceWidth", &Canvas::referenceWidth);
  t.Field("referenceHeight", &Canvas::referenceHeight);
  t.Field("landscapeWidth", &Canvas::landscapeWidth);
  t.Field("landscapeHeight", &Canvas::landscapeHeight);
}

SF_COMPONENT(UIRect, Component) {
  t.Field("anchor", &UIRect::anchor);
  t.Field("size", &UIRect::size);
  t.Field("stretch", &UIRect::stretch);
}

SF_COMPONENT(LandscapeRect, Component) {
  t.Field("anchor", &LandscapeRect::anchor);
  t.Field("position", &LandscapeRect::position);
  t.Field("size", &LandscapeRect::size);
}

namespace {

// Lets an object outside any canvas count as interface. A LandscapeRect alone does not make it
// one.
bool HasWidget(const GameObject& o) {
  return o.GetComponent<Text>() || o.GetComponent<Button>() || o.GetComponent<Slider>() ||
         o.GetComponent<Image>() || o.GetComponent<UIRect>();
}

// Reference-pixel rectangle (y up, origin at the screen's centre) and accumulated scale.
struct RefBox {
  // The centre, not a corner; `scale` multiplies the offsets and sizes of the children.
  float cx = 0, cy = 0, w = 0, h = 0, scale = 1;
};

// The first match wins, so a button that also has an image gets 560 x 150. An object with none of
// these, such as a plain text, gets an empty box unless its rect names a size, and Contains is
// false everywhere for an empty box.
Vec2 DefaultSize(const GameObject& o) {
  if (o.GetComponent<Button>()) return {560, 150};
  if (o.GetComponent<Slider>()) return {720, 44};
  if (o.GetComponent<Image>()) return {140, 140};
  return {0, 0};
}

struct LayoutWalk {
  float pxPerRef = 1, frameW = 1, frameH = 1;
  bool landscape = false;
  RefBox root;
  // Borrowed from the caller and called without a null check, so it must be set before Visit and
  // outlive the walk.
  const std::function<void(const LaidOut&)>* each = nullptr;

  // `parent` is null for a scene root and below an object that is not interface; the box is then
  // placed against the whole screen. Otherwise it points at the caller's local box, good only
  // during the call.
  void Visit(GameObject& o, const RefBox* parent, bool inCanvas) {
    // Ends the whole branch: the children of an inactive object are not visited either.
    if (!o.activeInHierarchy()) return;
    const bool canvas = o.GetComponent<Canvas>() != nullptr;
    const bool ui = inCanvas || canvas || HasWidget(o);
    RefBox box;
    if (ui) {
      const RefBox& p = parent ? *parent : root;
      // An outermost canvas ignores its own position, scale and rect. One nested in another
      // interface object is placed like any other object.
      if (canvas && !parent) {
        box = root;
      } else {
        Vec2 anchor{0.5f, 0.5f};
        Vec2 size = DefaultSize(o);
        bool stretch = false;
        Vec3 local = o.localPosition(), s = o.localScale();
        if (const UIRect* r = o.GetComponent<UIRect>()) {
          anchor = r->anchor;
          // Each axis falls back alone: a button with size (300, 0) becomes 300 x 150.
          if (r->size.x > 0) size.x = r->size.x;
          if (r->size.y > 0) size.y = r->size.y;
          stretch = r->stretch;
        }
        // Applied after UIRect so that its values win. Stretch has to be cleared, or the branch
        // below would pass over the anchor and size just set.
        if (const LandscapeRect* l = landscape ? o.GetComponent<LandscapeRect>() : nullptr) {
          anchor = l->anchor;
          local.x = l->position.x, local.y = l->position.y;
          if (l->size.x > 0) size.x = l->size.x;
          if (l->size.y > 0) size.y = l->size.y;
          stretch = false;
        }
        // Children inherit one factor, the mean of both axes: scales of 2 and 1 give 1.5. The
        // absolute values keep a mirrored object's box from turning inside out.
        box.scale = p.scale * (std::fabs(s.x) + std::fabs(s.y)) / 2;
        if (stretch) {
          box.cx = p.cx + local.x * p.scale, box.cy = p.cy + local.y * p.scale;
          box.w = p.w, box.h = p.h;
        } else {
          // With a parent 1080 wide centred on 0 at scale 1, anchor x 0 and local x 100 give -540
          // + 0 + 100 = -440.
          box.cx = p.cx - p.w / 2 + anchor.x * p.w + local.x * p.scale;
          box.cy = p.cy - p.h / 2 + anchor.y * p.h + local.y * p.scale;
          box.w = size.x * p.scale * std::fabs(s.x);
          box.h = size.y * p.scale * std::fabs(s.y);
        }
      }
      LaidOut item;
      item.object = &o;
      item.scale = box.scale * pxPerRef;
      item.x0 = frameW / 2 + (box.cx - box.w / 2) * pxPerRef;
      // The y axis flips here, so the upper edge gives the smaller number: in a frame 1920 high at
      // one pixel per reference pixel, a box 100 high centred at 860 runs from 960 - 910 = 50 to
      // 960 - 810 = 150.
      item.y0 = frameH / 2 - (box.cy + box.h / 2) * pxPerRef;
      item.x1 = frameW / 2 + (box.cx + box.w / 2) * pxPerRef;
      item.y1 = frameH / 2 - (box.cy - box.h / 2) * pxPerRef;
      (*each)(item);
    }
    for (GameObject* child : o.children()) Visit(*child, ui ? &box : nullptr, inCanvas || canvas);
  }
};

}  // namespace

void LayOutInterface(const Scene& scene, int width, int height, std::vector<LaidOut>& out) {
  out.clear();
  LayOutInterface(scene, width, height, [&out](const LaidOut& item) { out.push_back(item); });
}

void LayOutInterface(const Scene& scene, int width, int height, const std::function<void(const LaidOut&)>& each) {
  LayoutWalk walk;
  walk.frameW = static_cast<float>(width);
  walk.frameH = static_cast<float>(height);
  float refW = 1080, refH = 1920;
  bool found = false;
  scene.ForEachComponent<Canvas>([&](const Canvas* c) {
    // The first canvas with a positive reference decides for the whole scene; with none, 1080 x
    // 1920 stands.
    if (found || !(c->referenceWidth > 0 && c->referenceHeight > 0)) return;
    refW = c->referenceWidth, refH = c->referenceHeight;
    if (width > height && c->landscapeWidth > 0 && c->landscapeHeight > 0) {
      refW = c->landscapeWidth, refH = c->landscapeHeight;
      walk.landscape = true;
    }
    found = true;
  });
  // The reference area fits the screen whole; the other direction gets the extra room.
  walk.pxPerRef = std::min(walk.frameW / refW, walk.frameH / refH);
  // A 540 x 1200 frame at 1080 x 1920 has ratios 0.5 and 0.625; the smaller one makes the root
  // 1080 x 2400.
  walk.root = {0, 0, walk.frameW / walk.pxPerRef, walk.frameH / walk.pxPerRef, 1};
  walk.each = &each;
  for (GameObject* root : scene.roots()) walk.Visit(*root, nullptr, false);
}

GameObject* TapTakerAt(const std::vector<LaidOut>& items, float x, float y) {
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if (!it->Contains(x, y)) continue;
    const Button* b = it->object->GetComponent<Button>();
    const Image* image = it->object->GetComponent<Image>();
    // `interactable` is not asked, so a button that refuses presses still takes the tap. Anything
    // else under the point, such as a text, lets the search go on to what lies beneath.
    if ((b && b->enabled()) || (image && image->enabled() && image->catchesTaps)) return it->object;
  }
  return nullptr;
}

}  // namespace sf
