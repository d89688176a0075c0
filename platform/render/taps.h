#pragma once
// Taps on the drawn frame, as a phone takes them: what is under the finger as it goes down is
// taken when the finger lifts over the same thing; a slider under it follows the finger. While an advert shows, its overlay covers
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
class Slider;

class Taps {
 public:
  // Without a renderer only the advert's close button answers (the interface's buttons are
  // then pressed some other way, as the runner's `click` does).
  explicit Taps(const Renderer* renderer) : renderer_(renderer) {}

  // Screen points in pixels, origin at the bottom left, y up.
  void Down(Engine& engine, Vec2 point);
  // The finger moved while down: a slider taken on the way down follows it.
  void Move(Engine& engine, Vec2 point);
  // True when the tap did something: a button pressed or the advert closed.
  bool Up(Engine& engine, Vec2 point);
  void Cancel();
  // One finger's record of a frame: began is down, ended is up, cancelled forgets.
  bool Touch(Engine& engine, const sf::Touch& touch);

 private:
  AdOverlay* CloseAt(Engine& engine, Vec2 point) const;
  // The slider a finger at the point takes: the topmost interface object there, when it is a
  // shown slider; null under a button, a picture or an advert.
  Slider* SliderAt(Engine& engine, Vec2 point) const;
  void Slide(Engine& engine, Vec2 point);

  const Renderer* renderer_;
  Ref<Button> button_;
  Ref<AdOverlay> overlay_;
  Ref<Slider> slider_;
};

}  // namespace sf
