#pragma once
// Two authored lists run as an object is shown and hidden: a tool's hint comes with the tool
// and goes with it.
#include "platform/core/events.h"
#include "platform/core/object.h"

namespace sf {

class EnableEvents : public Component {
 public:
  EventList<> onEnable;
  EventList<> onDisable;

  void OnEnable() override { onEnable.Invoke(); }
  void OnDisable() override { onDisable.Invoke(); }
};

}  // namespace sf
