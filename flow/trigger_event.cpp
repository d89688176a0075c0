/*
 * Registers the three contact lists as named fields for scenes to fill.
 */
#include "flow/trigger_event.h"

#include "platform/reflect/reflect.h"

namespace sf {

SF_RECORD(TriggerEvent) {
  t.Field("onEnter", &TriggerEvent::onEnter);
  t.Field("onStay", &TriggerEvent::onStay);
  t.Field("onExit", &TriggerEvent::onExit);
}

}  // namespace sf
