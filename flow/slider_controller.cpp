/*
 * Keeps a target apart from the slider's shown value: SliderUp and SliderFull change the target
 * and caption at once, and SliderAnimation then brings the slider after it. The routine reads the
 * target afresh each frame, so a step finished during a glide extends that glide.
 */
#include "flow/slider_controller.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "flow/game_manager.h"
#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/reflect/reflect.h"

namespace sf {

SF_RECORD(SliderController) { SliderController::Describe(t); }

void SliderController::Describe(TypeBuilder<SliderController>& t) {
  t.Field("slider", &SliderController::slider);
  t.Field("fillText", &SliderController::fillText);
  t.Field("targetValue", &SliderController::targetValue_);
  t.Field("isFinish", &SliderController::isFinish_);
}

std::string DecimalText(float v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  // The 1e15 bound keeps the cast within long long; larger whole numbers take the general path
  // below.
  if (v == std::floor(v) && std::fabs(v) < 1e15f) return std::to_string(static_cast<long long>(v));
  char buf[32];
  // Nine significant digits are enough to restore any finite float, so a match is found: 0.1f
  // stops at one digit, 2.5 at two.
  for (int precision = 1; precision <= 9; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(v));
    if (std::strtof(buf, nullptr) == v) break;
  }
  return buf;
}

float SliderController::maximum() const {
  const Slider* s = slider.Get();
  return s ? s->maxValue : 0.0f;
}

void SliderController::UpdateSlider() {
  if (Text* text = fillText.Get()) text->SetText(DecimalText(targetValue_) + "/" + DecimalText(maximum()));
}

void SliderController::SliderUp() {
  targetValue_ += 1;
  UpdateSlider();
}

void SliderController::SliderFull() {
  targetValue_ = maximum();
  UpdateSlider();
}

Routine SliderController::SliderAnimation() {
  for (;;) {
    // Fetched again after each wait, since the slider may be gone by the next frame.
    Slider* s = slider.Get();
    if (!s) co_return;  // nothing to glide
    if (!(s->GetValue() <= targetValue_ - 0.1f)) break;
    // At 0.02 seconds a frame the step is 0.04, so a gap of 1 shrinks to 0.96. The clamp keeps a
    // long frame from overshooting the target.
    float step = Clamp01(2.0f * s->engine().deltaTime());
    s->SetValue(LerpF(s->GetValue(), targetValue_, step));
    co_await EndOfFrame{};
  }
  Slider* s = slider.Get();
  if (!s) co_return;
  // The blend alone only nears the target; this exact landing lets the equality test below
  // succeed.
  s->SetValue(targetValue_);
  if (targetValue_ == s->maxValue && !isFinish_) {
    // Set before the announcement, so a listener that starts another glide cannot cause a second
    // one.
    isFinish_ = true;
    if (GameManager* gm = GameManager::Instance()) gm->InvokeOnCompletedPaint();
  }
}

}  // namespace sf
