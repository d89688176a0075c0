#pragma once
// One marker shown on the sheet. Placed in the scene hidden; its holder shows it, and a
// clear starts its destroy animation, whose end (or an authored list) hides it again.
#include "platform/ui/animation.h"
#include "platform/core/object.h"

namespace sf {

class SymbolTool : public Component {
 public:
  Ref<Animator> animator;  // authored switched off; switching it on plays the destroy animation
  bool isEnable = false;   // run time; nothing reads it

  // Only a shown symbol (active and enabled) starts destroying; a running animation goes on.
  void StartDestroyAnim();
  // Hides the symbol's own object; offered to its animation and event lists.
  void SetDisable();
};

}  // namespace sf
