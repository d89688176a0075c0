#pragma once
// The sound switch: two buttons of which only the one matching the current state shows.
// The choice lives in the store under "SoundMute" (1 sound on, 0 paused) and drives the
// engine's global audio pause, which outlasts the scene.
#include "platform/core/object.h"
#include "platform/ui/widgets.h"

namespace sf {

class SoundOnOff : public Component {
 public:
  Ref<Button> onSound;   // shown while sound plays; pressing it silences the game
  Ref<Button> offSound;  // shown while the game is silent; pressing it brings sound back

  void Start() override;

  // Silences the game (not the reverse, whatever the name suggests).
  void OpenSound();
  // Brings sound back.
  void CloseSound();
};

}  // namespace sf
