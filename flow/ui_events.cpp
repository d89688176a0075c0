#include "flow/ui_events.h"

#include "platform/reflect/reflect.h"

namespace sf {

// The notifications have no authored form (scenes cannot fill them), so the record registers
// no fields; it is registered so that UIEvents can name it.
SF_RECORD(UpgradeEvents) {}

SF_RECORD(UIEvents) {
  t.Field("game", &UIEvents::game);
  t.Field("upgrade", &UIEvents::upgrade);
}

}  // namespace sf
