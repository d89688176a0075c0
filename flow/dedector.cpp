/*
 * Registers both contact hooks; Trigger is declared on Dedector and adds nothing itself.
 */
#include "flow/dedector.h"

#include "platform/reflect/reflect.h"

namespace sf {

SF_COMPONENT(Dedector, Component) {
  t.Field("onEnter", &Dedector::onEnter);
  t.Op("InvokeOnEnter", &Dedector::InvokeOnEnter);
}

SF_COMPONENT(Trigger, Dedector) {}

}  // namespace sf
