#pragma once
// Where interface objects sit on the screen. The interface is authored at a portrait
// reference size (1080 x 1920) and scaled to fit the screen whole, so nothing stretches:
// on a screen of another shape the reference area grows in one direction, and anchors keep
// widgets at the edges they belong to. A canvas may name a landscape reference too; on a
// screen wider than tall the interface is then laid out at that size, each object where its
// `LandscapeRect` puts it (or, without one, as in portrait).
//
// An interface object is one under a `Canvas`, or any object with a widget (a tool's own
// button, say). Its rectangle is `UIRect.size` (or its widget's default) centred on
// anchor + position: the anchor is a point of the parent's rectangle (0,0 bottom left,
// 1,1 top right) and the object's local position the offset from it in reference pixels.
// A stretched rectangle is its parent's whole rectangle (moved by the position), so a group
// of widgets can anchor them to the screen's edges.
#include <functional>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace sf {

class Scene;

// The root of an interface: its rectangle is the whole screen.
class Canvas : public Component {
 public:
  float referenceWidth = 1080;
  float referenceHeight = 1920;
  // The reference of a screen wider than tall; 0 lays such a screen out as a portrait one.
  float landscapeWidth = 0;
  float landscapeHeight = 0;
};

class UIRect : public Component {
 public:
  Vec2 anchor{0.5f, 0.5f};
  Vec2 size{0, 0};  // reference pixels; 0 keeps the widget's default for that axis
  bool stretch = false;  // the parent's whole rectangle; anchor and size are not used
};

// Where an object sits on a landscape screen (a canvas with a landscape reference): in place
// of its UIRect's anchor and size and its local position.
class LandscapeRect : public Component {
 public:
  Vec2 anchor{0.5f, 0.5f};
  Vec2 position{0, 0};
  Vec2 size{0, 0};  // 0 keeps the portrait size for that axis
};

// One interface object as laid out: frame pixels, top-left origin, y down.
struct LaidOut {
  GameObject* object = nullptr;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float scale = 1;  // frame pixels per reference pixel, times the objects' scales
  bool Contains(float x, float y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// The shown interface objects of a scene on a screen of `width` x `height` pixels, in drawing
// order (later ones on top).
void LayOutInterface(const Scene& scene, int width, int height, std::vector<LaidOut>& out);
// The same, each object handed to `each` as it is laid out.
void LayOutInterface(const Scene& scene, int width, int height, const std::function<void(const LaidOut&)>& each);

// The object a tap at (x, y) (frame pixels, top-left origin) lands on: the topmost shown,
// enabled button, or picture that catches taps, there; null when the tap reaches the game.
GameObject* TapTakerAt(const std::vector<LaidOut>& items, float x, float y);

}  // namespace sf
