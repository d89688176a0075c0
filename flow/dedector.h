#pragma once
// Contact hooks for scene wiring. A Dedector's list is fired by a binding; a Trigger fires it
// itself whenever any other collider enters its volume (no filter on what entered).
#include "platform/core/events.h"
#include "platform/core/object.h"

namespace sf {

class Dedector : public Component {
 public:
  EventList<> onEnter;

  void InvokeOnEnter() { onEnter.Invoke(); }
};

class Trigger : public Dedector {
 public:
  void OnContactEnter(Collider&) override { InvokeOnEnter(); }
};

}  // namespace sf
