#pragma once
// Taps on the drawn frame, as a phone takes them: what is under the finger as it goes down is
// taken when the finger lifts over the same thing. While an advert shows, its overlay covers
// the game and only its close button answers. Shared by the window, the browser page and the
// headless runner, so a tap means the same everywhere.
#include "platform/core/input.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"

namespace sf {

class AdOverlay;
class Button;
class Engine;
class Renderer;

class Taps {
 public:
  // Without a renderer only the advert's close button answers (the interface's buttons are
  // then pressed some other way, as the runner's `click` does).
  explicit Taps(const Renderer* renderer) : renderer_(renderer) {}

  // Screen points in pixels, origin at the bottom left, y up.
  void Down(Engine& engine, Vec2 point);
  // True when the tap did something: a button pressed or the advert closed.
  bool Up(Engine& engine, Vec2 point);
  void Cancel();
  // One finger's record of a frame: began is down, ended is up, cancelled forgets.
  bool Touch(Engine& engine, const sf::Touch& touch);

 private:
  AdOverlay* CloseAt(Engine& engine, Vec2 point) const;

  const Renderer* renderer_;
  Ref<Button> button_;
  Ref<AdOverlay> overlay_;
};

}  // namespace sf
