#pragma once
// Where interface objects sit on the screen. The interface is authored at a portrait
// reference size (1080 x 1920) and scaled to fit the screen whole, so nothing stretches:
// on a screen of another shape the reference area grows in one direction, and anchors keep
// widgets at the edges they belong to.
//
// An interface object is one under a `Canvas`, or any object with a widget (a tool's own
// button, say). Its rectangle is `UIRect.size` (or its widget's default) centred on
// anchor + position: the anchor is a point of the parent's rectangle (0,0 bottom left,
// 1,1 top right) and the object's local position the offset from it in reference pixels.
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace sf {

// The root of an interface: its rectangle is the whole screen.
class Canvas : public Component {
 public:
  float referenceWidth = 1080;
  float referenceHeight = 1920;
};

class UIRect : public Component {
 public:
  Vec2 anchor{0.5f, 0.5f};
  Vec2 size{0, 0};  // reference pixels; 0 keeps the widget's default for that axis
};

}  // namespace sf
