/*
 * Registers the component by name, with both its lists as authorable fields.
 */
#include "flow/enable_events.h"

#include "platform/reflect/reflect.h"

namespace sf {

SF_COMPONENT(EnableEvents, Component) {
  t.Field("onEnable", &EnableEvents::onEnable);
  t.Field("onDisable", &EnableEvents::onDisable);
}

}  // namespace sf
