#pragma once
// Interface widgets: text label, button, slider, image. Headless they are plain state that
// tests and dumps read; a renderer draws them from the same state.
#include <memory>
#include <string>

#include "platform/core/events.h"
#include "platform/core/object.h"

namespace sf {

class Text : public Component {
 public:
  std::string text;
  float fontSize = 56;  // reference pixels, the em height
  Color color{0.13f, 0.13f, 0.16f, 1};
  const std::string& GetText() const { return text; }
  void SetText(const std::string& t) { text = t; }
};

class Button : public Component {
 public:
  EventList<> onClick;
  bool interactable = true;
  // Pressed as a player would: nothing happens when the button is not interactable, switched
  // off, or not active in the hierarchy. Returns whether the press was taken.
  bool Press();
  void SetInteractable(bool on) { interactable = on; }
};

class Slider : public Component {
 public:
  float minValue = 0;
  float maxValue = 1;
  float value = 0;
  bool wholeNumbers = false;
  EventList<float> onValueChanged;

  float GetValue() const { return value; }
  // Kept within [minValue, maxValue] (rounded when wholeNumbers); raises onValueChanged when it
  // changes.
  void SetValue(float v);
  void SetMaxValue(float m);
  void SetMinValue(float m);
  // Value as a share of the range, 0 when the range is empty.
  float NormalizedValue() const;

 private:
  float Fit(float v) const;
};


class Image : public Component {
 public:
  std::string sprite;      // texture path of the picture shown, empty for none
  float fillAmount = 1;    // 0 to 1
  Color color = Color::White();
  // Takes the taps that land on it (a panel's backdrop keeps them from what lies beneath);
  // off for a picture that only shows, such as a level's fading curtain.
  bool catchesTaps = true;
  void SetFillAmount(float f);
  void SetSprite(const std::string& s) { sprite = s; }
};

}  // namespace sf
