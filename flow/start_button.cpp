/*
 * Hooks a press of the button on its own object to the game hub. The hub is looked up at press
 * time; without one the press does nothing.
 */
#include "flow/start_button.h"

#include "flow/game_manager.h"
#include "platform/reflect/reflect.h"

namespace sf {

SF_COMPONENT(StartButton, Component) { StartButton::Describe(t); }

void StartButton::Describe(TypeBuilder<StartButton>& t) { t.Field("button", &StartButton::button_); }

void StartButton::Start() {
  button_ = GetComponent<Button>();
  if (Button* b = button_.Get())
    b->onClick.AddListener(this, "InvokeStartGame", [] {
      if (GameManager* gm = GameManager::Instance()) gm->InvokeStartGame();
    });
}

}  // namespace sf
