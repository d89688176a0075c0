/*
 * Turns an amount into a filled fraction of the total, draws it and tests it against the
 * thresholds. SetCurrentValue jumps straight to an amount, while AddValue starts a routine that
 * moves counter toward the new currentValue frame by frame; both draw through SetBarValue. Setting
 * isStop blocks drawing and new fills.
 */
#include "flow/progress_bar.h"

#include <algorithm>
#include <limits>

#include "platform/core/engine.h"
#include "platform/reflect/reflect.h"

namespace sf {

SF_RECORD(DoThis) {
  t.Field("value", &DoThis::value);
  t.Field("whenGreaterThisValue", &DoThis::whenGreaterThisValue);
  t.Field("whenLessThisValue", &DoThis::whenLessThisValue);
}

SF_COMPONENT(Progress, Component) {
  t.Field("image", &Progress::image);
  t.Field("doHandler", &Progress::doHandler);
  t.Field("whenGameFinish", &Progress::whenGameFinish);
  t.Field("totalValue", &Progress::totalValue);
  t.Field("currentValue", &Progress::currentValue);
  t.Field("barValue", &Progress::barValue);
  t.Field("counter", &Progress::counter);
  t.Field("isStop", &Progress::isStop);
  t.Op("IsStop", &Progress::IsStop);
  t.Op("SetCurrentValue", &Progress::SetCurrentValue);
  t.Op("SetBarValue", &Progress::SetBarValue);
  t.Op("AddValue", &Progress::AddValue);
  t.Op("SubtractValue", &Progress::SubtractValue);
  t.Op("UpdateTotalValue", &Progress::UpdateTotalValue);
}

// The comparison is with the filled fraction, not the amount: with a totalValue of 10, an amount
// of 6 arrives as 0.6, which is above a threshold of 0.5.
void DoThis::InvokeReach(float current) const {
  if (current > value) whenGreaterThisValue.Invoke();
  if (current < value) whenLessThisValue.Invoke();
}

void Progress::SetCurrentValue(int32_t value) {
  // Stored even while isStop is set, although the bar is then not redrawn.
  currentValue = value;
  SetBarValue(static_cast<float>(value));
}

void Progress::SetBarValue(float value) {
  if (isStop) return;
  // A bar without a total has nothing to divide by: any amount above zero fills it.
  if (totalValue != 0) barValue = value / static_cast<float>(totalValue);
  else barValue = value > 0 ? 1.0f : 0.0f;
  if (Image* img = image.Get()) img->SetFillAmount(barValue);
  // By index: a listener may change the list while it runs.
  for (size_t i = 0; i < doHandler.size(); ++i) doHandler[i].InvokeReach(barValue);
}

void Progress::AddValue(int32_t value) {
  if (isStop) return;
  // One fill runs at a time. A fill cut off here loses no amount, because PlayBar adds it to
  // currentValue before its first wait; the next fill starts from that sum.
  StopAllRoutines();
  StartRoutine(PlayBar(value));
}

void Progress::SubtractValue(int32_t) {
  if (isStop) return;
  StopAllRoutines();
}

Routine Progress::PlayBar(int32_t value) {
  counter = static_cast<float>(currentValue);
  // Held at the int range rather than wrapping round.
  int64_t target = std::clamp<int64_t>(int64_t{currentValue} + value, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max());
  currentValue = static_cast<int32_t>(target);
  while (counter < static_cast<float>(currentValue)) {
    // The speed scales with the amount: adding 5 at 0.02 seconds a frame moves 0.1 each frame, so
    // about 50 frames.
    counter += engine().deltaTime() * static_cast<float>(value);
    SetBarValue(counter);
    co_await EndOfFrame{};
  }
  SetBarValue(counter);
}

}  // namespace sf
