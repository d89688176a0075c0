#pragma once
// The settings panel's open and close lists, bound to the panel's buttons in the scene.
#include "platform/core/events.h"
#include "platform/core/object.h"

namespace sf {

class SettingsBuild : public Component {
 public:
  EventList<> openSettings;
  EventList<> closeSettings;

  void InvokeOpen() { openSettings.Invoke(); }
  void InvokeClose() { closeSettings.Invoke(); }
};

}  // namespace sf
