// The step slider: caption, glide toward the target, and the one completion announcement.
#include <gtest/gtest.h>

#include "flow/slider_controller.h"
#include "flow_scenes.h"

namespace sf {
namespace {

using flowtest::LevelOptions;
using flowtest::LevelRig;

// Level options with only the slider's maximum changed, which is the number of steps that
// completes it.
LevelOptions WithMax(float max) {
  LevelOptions o;
  o.sliderMax = max;
  return o;
}

TEST(StepSliderCaption, TargetSlashMaximum) {
  struct Case {
    int ups;          // SliderUp calls
    float fullAt;     // when > 0: SliderFull with this maximum, before the maximum below is set
    float max;
    const char* text;
  };
  for (Case k : {Case{0, 0, 6, "0/6"}, Case{2, 0, 5, "2/5"}, Case{7, 0, 5, "7/5"}, Case{0, 2.5f, 5, "2.5/5"},
                 Case{0, 0.1f, 1.5f, "0.1/1.5"}}) {
    // The controller works on loose objects here, with no scene or engine. That covers the
    // caption, while a glide needs a running scene.
    Slider slider;
    Text caption;
    SliderController steps;
    steps.slider = &slider;
    steps.fillText = &caption;
    for (int i = 0; i < k.ups; ++i) steps.SliderUp();
    // SliderFull copies the maximum of that moment as the target. With 2.5 then and 5 afterwards,
    // the caption reads "2.5/5".
    if (k.fullAt > 0) {
      slider.maxValue = k.fullAt;
      steps.SliderFull();
    }
    slider.maxValue = k.max;
    // The target is not capped by the maximum, so seven steps on a slider of five show "7/5".
    steps.UpdateSlider();
    EXPECT_EQ(caption.text, k.text);
  }
}

TEST(StepSliderCaption, DecimalTextOfFloats) {
  EXPECT_EQ(DecimalText(0), "0");
  // Negative zero loses its sign, or a caption could read "-0".
  EXPECT_EQ(DecimalText(-0.0f), "0");
  EXPECT_EQ(DecimalText(12), "12");
  EXPECT_EQ(DecimalText(-3), "-3");
  // 0.1f is not exactly one tenth. The text is the short decimal form, not the digits of the
  // stored value.
  EXPECT_EQ(DecimalText(0.1f), "0.1");
  EXPECT_EQ(DecimalText(2.75f), "2.75");
}

TEST(StepSlider, FullFromFourOfFiveGlidesAndAnnouncesOnce) {
  LevelRig rig(WithMax(5));
  rig.Start();
  auto& l = rig.level;
  for (int i = 0; i < 4; ++i) l.ui->sliderController.SliderUp();  // the record alone: no glide
  // Places the bar at 4 by hand, because the steps above moved only the target.
  l.slider->SetValue(4);
  l.ui->SliderFull();
  EXPECT_EQ(l.fillText->text, "5/5");
  // The first part of the glide runs inside the call, so the value has already moved before any
  // frame.
  EXPECT_GT(l.slider->value, 4.0f);
  EXPECT_LT(l.slider->value, 5.0f);  // the glide eases in, it does not jump
  rig.engine.RunFrames(10);
  EXPECT_EQ(l.slider->value, 5.0f);
  EXPECT_EQ(rig.journal.Count("game.onCompletePaint"), 1u);
  EXPECT_EQ(rig.journal.Count("ui.onCompletePaint"), 1u);
  EXPECT_TRUE(l.ui->sliderController.isFinish());

  // The slider is already finished, so filling it again adds no second announcement.
  l.ui->SliderFull();
  rig.engine.RunFrames(5);
  EXPECT_EQ(rig.journal.Count("game.onCompletePaint"), 1u);
}

TEST(StepSlider, GlideShrinksTheGapByTwiceTheFrameTimeAndSnapsAtTheEnd) {
  LevelRig rig(WithMax(5), 1, 0.25f);
  rig.Start();
  auto& l = rig.level;
  // The blend factor is twice the frame time, 2 x 0.25 = 0.5. The gap to 1 goes from 1 to 0.5,
  // 0.25, 0.125 and 0.0625, and since that is below 0.1 the next step sets the target itself.
  // Without this snap the value would only creep closer.
  l.ui->SliderUp();  // 0 -> 1: each blend halves the gap
  std::vector<float> seen{l.slider->value};
  for (int i = 0; i < 4; ++i) {
    rig.engine.Frame();
    seen.push_back(l.slider->value);
  }
  EXPECT_FLOAT_EQ(seen[0], 0.5f);
  EXPECT_FLOAT_EQ(seen[1], 0.75f);
  EXPECT_FLOAT_EQ(seen[2], 0.875f);
  EXPECT_FLOAT_EQ(seen[3], 0.9375f);
  EXPECT_FLOAT_EQ(seen[4], 1.0f);  // 0.9375 is within 0.1 of the target: the last step snaps
  EXPECT_EQ(rig.engine.activeScene()->RoutineCount(), 0u);
}

TEST(StepSlider, SlowFrameMovesStraightToTheTarget) {
  LevelRig rig(WithMax(5), 1, 0.5f);
  rig.Start();
  rig.level.ui->SliderUp();
  // At 0.5 seconds a frame the factor is 1, so the first blend inside the call covers the whole
  // gap.
  EXPECT_EQ(rig.level.slider->value, 1.0f);
}

TEST(StepSlider, ValueWithinATenthSnapsInsideTheCall) {
  LevelRig rig(WithMax(5));
  rig.Start();
  auto& l = rig.level;
  l.ui->sliderController.SliderUp();
  l.ui->sliderController.SliderUp();
  // The target will be 3, a gap of 0.05, so the call sets the value directly and leaves no routine
  // behind.
  l.slider->SetValue(2.95f);
  l.ui->SliderUp();
  EXPECT_EQ(l.slider->value, 3.0f);
  EXPECT_EQ(rig.engine.activeScene()->RoutineCount(), 0u);
}

TEST(StepSlider, TargetBelowTheValueIsTakenAtOnce) {
  LevelRig rig(WithMax(5));
  rig.Start();
  rig.level.slider->SetValue(4);
  rig.level.ui->SliderUp();
  // The slider glides upward only. From 4 to a target of 1 it jumps down at once.
  EXPECT_EQ(rig.level.slider->value, 1.0f);
}

TEST(StepSlider, EnoughStepsReachTheMaximumAndAnnounceOnce) {
  LevelRig rig(WithMax(2));
  rig.Start();
  rig.level.ui->SliderUp();
  rig.engine.RunFrames(10);
  // Reaching a target is not enough to announce. The first step lands on 1 of 2, and the
  // announcement waits for the maximum.
  EXPECT_EQ(rig.journal.Count("game.onCompletePaint"), 0u);
  rig.level.ui->SliderUp();
  rig.engine.RunFrames(10);
  EXPECT_EQ(rig.journal.Count("game.onCompletePaint"), 1u);
  rig.level.ui->SliderFull();
  rig.engine.RunFrames(10);
  EXPECT_EQ(rig.journal.Count("game.onCompletePaint"), 1u);
}

TEST(StepSlider, TargetAboveTheMaximumNeverAnnouncesAndKeepsGliding) {
  LevelRig rig(WithMax(2));
  rig.Start();
  for (int i = 0; i < 3; ++i) rig.level.ui->SliderUp();  // more steps than the slider holds
  // The target is 3 but the slider holds its value at 2, so the gap of 1 never closes. The routine
  // stays alive without landing, and the completion is never announced.
  rig.engine.RunFrames(40);
  EXPECT_EQ(rig.level.slider->value, 2.0f);
  EXPECT_EQ(rig.journal.Count("game.onCompletePaint"), 0u);
  EXPECT_EQ(rig.engine.activeScene()->RoutineCount(), 1u);
  EXPECT_EQ(rig.level.fillText->text, "3/2");
}

TEST(StepSlider, TwoQuickStepsRunOneGlideTowardTheLatestTarget) {
  LevelRig rig(WithMax(5));
  rig.Start();
  rig.level.ui->SliderUp();
  rig.level.ui->SliderUp();
  // The second step raises the target of the glide already running instead of starting another, so
  // 20 frames later the value is 2 and no routine is left.
  EXPECT_EQ(rig.engine.activeScene()->RoutineCount(), 1u);
  rig.engine.RunFrames(20);
  EXPECT_EQ(rig.level.slider->value, 2.0f);
  EXPECT_EQ(rig.engine.activeScene()->RoutineCount(), 0u);
}

TEST(StepSlider, WithoutGameHubTheGlideLandsSilently) {
  LevelOptions o = WithMax(1);
  o.gameManager = false;
  LevelRig rig(o);
  rig.Start();
  rig.level.ui->SliderFull();
  rig.engine.RunFrames(10);
  EXPECT_EQ(rig.level.slider->value, 1.0f);
  // The interface's own list stays silent as well, because the announcement depends on the game
  // hub being there.
  EXPECT_EQ(rig.journal.Count("ui.onCompletePaint"), 0u);
}

TEST(StepSlider, NoSliderAuthoredGlidesNothing) {
  LevelRig rig;
  rig.Start();
  rig.level.ui->sliderController.slider.Reset();
  rig.level.ui->SliderUp();
  // The step still counts without a slider. The maximum is then shown as 0, and no routine is
  // started because there is nothing to move.
  EXPECT_EQ(rig.level.fillText->text, "1/0");
  EXPECT_EQ(rig.engine.activeScene()->RoutineCount(), 0u);
}

}  // namespace
}  // namespace sf
