#pragma once
// The start button: a press starts play through the game hub that is live at that moment.
// The hub starts play once per scene, so later presses do nothing.
#include "platform/core/object.h"
#include "platform/ui/widgets.h"

namespace sf {

template <class T>
class TypeBuilder;

class StartButton : public Component {
 public:
  void Start() override;

  Button* button() const { return button_.Get(); }

  static void Describe(TypeBuilder<StartButton>& t);

 private:
  Ref<Button> button_;  // the button of the same object, found at the first frame
};

}  // namespace sf
