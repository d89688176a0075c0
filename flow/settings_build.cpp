/*
 * Registers the two lists and the operations that fire them, so a scene can fill and bind them by
 * name.
 */
#include "flow/settings_build.h"

#include "platform/reflect/reflect.h"

namespace sf {

SF_COMPONENT(SettingsBuild, Component) {
  t.Field("openSettings", &SettingsBuild::openSettings);
  t.Field("closeSettings", &SettingsBuild::closeSettings);
  t.Op("InvokeOpen", &SettingsBuild::InvokeOpen);
  t.Op("InvokeClose", &SettingsBuild::InvokeClose);
}

}  // namespace sf
