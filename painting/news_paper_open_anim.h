#pragma once
// The newspaper's opening: each time it is enabled the newspaper mesh starts flat again, and
// its animation's start and end are relayed to authored lists.
#include "platform/core/events.h"
#include "platform/core/object.h"
#include "platform/ui/display.h"

namespace sf {

class OpenNewspaperAnim : public Component {
 public:
  Ref<BlendShapeMesh> skinnedMesh;
  EventList<> onEnable;
  EventList<> onStart;
  EventList<> onEnd;

  void InvokeOnStart();
  void InvokeOnEnd();

  void OnEnable() override;
};

}  // namespace sf
