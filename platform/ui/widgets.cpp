/*
 * Registers the widgets' fields and operations by name and holds the rules for changing their
 * state. The slider's setters all end in SetValue, which fits the value to the range and tells
 * listeners only of a real change; writing the public fields directly skips both.
 */
#include "platform/ui/widgets.h"

#include <cmath>

#include "platform/reflect/reflect.h"

namespace sf {

SF_COMPONENT(Text, Component) {
  t.Field("text", &Text::text);
  t.Field("fontSize", &Text::fontSize);
  t.Field("color", &Text::color);
  t.Op("SetText", &Text::SetText);
}

SF_COMPONENT(Button, Component) {
  t.Field("onClick", &Button::onClick);
  t.Field("interactable", &Button::interactable);
  t.Op("SetInteractable", &Button::SetInteractable);
  t.Op("Press", &Button::Press);
}

SF_COMPONENT(Slider, Component) {
  t.Field("minValue", &Slider::minValue);
  t.Field("maxValue", &Slider::maxValue);
  t.Field("value", &Slider::value);
  t.Field("wholeNumbers", &Slider::wholeNumbers);
  t.Field("onValueChanged", &Slider::onValueChanged);
  t.Op("SetValue", &Slider::SetValue);
  t.Op("SetMaxValue", &Slider::SetMaxValue);
  t.Op("SetMinValue", &Slider::SetMinValue);
}

SF_COMPONENT(Image, Component) {
  t.Field("sprite", &Image::sprite);
  t.Field("fillAmount", &Image::fillAmount);
  t.Field("catchesTaps", &Image::catchesTaps);
  t.Field("color", &Image::color);
  t.Op("SetFillAmount", &Image::SetFillAmount);
  t.Op("SetSprite", &Image::SetSprite);
}

bool Button::Press() {
  if (!interactable || !IsActiveAndEnabled()) return false;
  onClick.Invoke();
  return true;
}

float Slider::Fit(float v) const {
  // NaN goes first because it would pass both comparisons below unchanged. Rounding comes before
  // the limits so that it cannot carry the value past them.
  if (std::isnan(v)) v = minValue;
  if (wholeNumbers) v = std::round(v);
  if (v < minValue) v = minValue;
  if (v > maxValue) v = maxValue;
  return v;
}

void Slider::SetValue(float v) {
  float fitted = Fit(v);
  // Compares the fitted value: at 10 in a range of 0 to 10, asking for 12 raises nothing. A
  // listener that sets the same value again also stops here.
  if (fitted == value) return;
  value = fitted;
  onValueChanged.Invoke(value);
}

void Slider::SetMaxValue(float m) {
  maxValue = m;
  // Keeps the limits in order: a range of 5 to 10 given a maximum of 3 becomes 3 to 3, and the
  // value follows through SetValue.
  if (minValue > maxValue) minValue = maxValue;
  SetValue(value);
}

void Slider::SetMinValue(float m) {
  minValue = m;
  if (maxValue < minValue) maxValue = minValue;
  SetValue(value);
}

float Slider::NormalizedValue() const {
  float range = maxValue - minValue;
  return range > 0 ? (value - minValue) / range : 0.0f;
}

void Image::SetFillAmount(float f) { fillAmount = std::isnan(f) ? 0.0f : Clamp01(f); }

}  // namespace sf
