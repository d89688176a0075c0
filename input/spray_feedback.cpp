/*
 * Carries slider values to a label, the store and the brush. ChangeValue reads the slider and
 * rewrites the label, and the two Update methods of SprayFeedBack then save and apply the value.
 * Start fills the sliders first and runs both updates itself, so nothing waits for the player to
 * move a slider.
 */
#include "input/spray_feedback.h"

#include <cmath>
#include <cstdio>

#include "flow/keys.h"
#include "input/touch_controller.h"
#include "platform/core/engine.h"
#include "platform/reflect/reflect.h"
#include "platform/store/store.h"

namespace sf {

SF_RECORD(SprayFeedbackSetting) {
  t.Field("slider", &SprayFeedbackSetting::slider);
  t.Field("value", &SprayFeedbackSetting::value);
  t.Field("valueText", &SprayFeedbackSetting::valueText);
}

SF_COMPONENT(SprayFeedBack, Component) {
  t.Field("radius", &SprayFeedBack::radius);
  t.Field("hard", &SprayFeedBack::hard);
  t.Field("feedBackScene", &SprayFeedBack::feedBackScene);
  t.Field("brush", &SprayFeedBack::brush);
  t.Op("UpdateRadiusValues", &SprayFeedBack::UpdateRadiusValues);
  t.Op("UpdateHardValues", &SprayFeedBack::UpdateHardValues);
  t.Op("StartGame", &SprayFeedBack::StartGame);
}
SF_COMPONENT(SwapTest, Component) { t.Field("touchValue", &SwapTest::touchValue); }
SF_COMPONENT(ShowFillArea, Component) { t.Field("show", &ShowFillArea::show); }
SF_COMPONENT(TEstMeshPro, Component) {}

std::string FormatTenths(float value) {
  // NaN is the one value that differs from itself, which tells it from the infinities.
  if (!std::isfinite(value)) return value != value ? "NaN" : (value > 0 ? "Infinity" : "-Infinity");
  // Room enough for the largest float, which has 39 digits before the point.
  char buf[64];
  // Halves round away from zero, as the "0.0" format does (0.25 shows 0.3).
  double tenths = std::round(static_cast<double>(value) * 10.0) / 10.0;
  // For example, 12.34 becomes 123.4, rounds to 123 and prints as 12.3; -0.04 rounds to a negative
  // zero and prints as -0.0, which is mended below.
  std::snprintf(buf, sizeof buf, "%.1f", tenths);
  std::string s = buf;
  // A value that rounds to zero shows no sign.
  if (s == "-0.0") s = "0.0";
  return s;
}

void SprayFeedbackSetting::Start(Store& store, const std::string& dataName, float missing) {
  // HasKey is asked first so that a saved 0 is not taken for a missing value.
  if (Slider* s = slider.Get()) s->SetValue(store.HasKey(dataName) ? store.GetFloat(dataName) : missing);
}

void SprayFeedbackSetting::ChangeValue() {
  // Without a slider the earlier value stays, and is still shown, saved and applied.
  if (Slider* s = slider.Get()) value = s->GetValue();
  if (Text* t = valueText.Get()) t->SetText(FormatTenths(value));
}

void SprayFeedBack::UpdateRadiusValues() {
  radius.ChangeValue();
  engine().store().SetFloat(keys::radius, radius.value);
  if (brush) brush->radius = radius.value;
}

void SprayFeedBack::UpdateHardValues() {
  hard.ChangeValue();
  engine().store().SetFloat(keys::hard, hard.value);
  if (brush) brush->hardness = hard.value;
}

void SprayFeedBack::StartGame(int32_t id) { engine().LoadScene(id); }

void SprayFeedBack::Start() {
  engine().Log("Start");
  engine().store().SetInt(keys::isFeedbackScene, feedBackScene ? 1 : 0);
  if (!feedBackScene) return;
  radius.Start(engine().store(), keys::radius, brush ? brush->radius : 0);
  hard.Start(engine().store(), keys::hard, brush ? brush->hardness : 0);
  // These calls also write both keys, so the next visit finds saved values even if no slider was
  // moved.
  UpdateHardValues();
  UpdateRadiusValues();
}

void SwapTest::Update() {
  Text* label = touchValue.Get();
  TouchController* touch = TouchController::Instance();
  if (!label || !touch) return;
  Vec2 d = touch->touch().deltaPosition;
  // The platform's default text form of a 2-vector: two decimals, in parentheses.
  char buf[96];
  // A movement of (3, -1.5) shows as "swapValue : (3.00, -1.50)".
  std::snprintf(buf, sizeof buf, "(%.2f, %.2f)", static_cast<double>(d.x), static_cast<double>(d.y));
  label->SetText(std::string("swapValue : ") + buf);
}

}  // namespace sf
