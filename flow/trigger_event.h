#pragma once
// Three contact lists bundled for scenes that wire enter, stay and exit reactions together.
#include "platform/core/events.h"

namespace sf {

struct TriggerEvent {
  EventList<> onEnter;
  EventList<> onStay;
  EventList<> onExit;

  void InvokeOnEnter() const { onEnter.Invoke(); }
  void InvokeOnStay() const { onStay.Invoke(); }
  void InvokeOnExit() const { onExit.Invoke(); }
};

}  // namespace sf
