/*
 * Registers the extra surface for authored lists; a reference that was not set is skipped.
 */
#include "painting/paper_bonus.h"

#include "platform/reflect/reflect.h"

namespace sf {

SF_COMPONENT(PaperBonus, Component) {
  t.Field("VYRPaintable", &PaperBonus::VYRPaintable);
  t.Field("meshCollider", &PaperBonus::meshCollider);
  t.Op("Paintable", &PaperBonus::Paintable);
  t.Op("NonPaintable", &PaperBonus::NonPaintable);
}

// Touches only the object's active state; it does not enable again what NonPaintable disabled.
void PaperBonus::Paintable() { gameObject().SetActive(true); }

void PaperBonus::NonPaintable() {
  if (sf::Paintable* surface = VYRPaintable.Get()) surface->SetEnabled(false);
  if (Collider* collider = meshCollider.Get()) collider->SetEnabled(false);
}

}  // namespace sf
