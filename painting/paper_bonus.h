#pragma once
// An extra paintable surface that authored lists switch on, or make unpaintable while it
// stays in view.
#include "platform/physics/contacts.h"
#include "platform/core/object.h"
#include "platform/paint/painting.h"

namespace sf {

class PaperBonus : public Component {
 public:
  Ref<sf::Paintable> VYRPaintable;  // qualified: the class has an operation of that name
  Ref<Collider> meshCollider;

  // Activates the surface's object.
  void Paintable();
  // The surface takes no more paint and rays and contacts no longer meet it; it stays
  // active and visible.
  void NonPaintable();
};

}  // namespace sf
