#pragma once
// The step slider: counts the finished steps of the level's recipe under a "target/maximum"
// caption, glides to each new target, and announces the complete picture through the game hub
// the first time it lands on its maximum. The interface hub runs the glide.
#include <string>

#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/ui/widgets.h"

namespace sf {

template <class T>
class TypeBuilder;

class SliderController {
 public:
  Ref<Slider> slider;  // authored
  Ref<Text> fillText;  // authored caption

  void UpdateSlider();
  void SliderUp();
  void SliderFull();
  // One blend per frame toward the target; run on the interface hub.
  Routine SliderAnimation();

  float targetValue() const { return targetValue_; }
  bool isFinish() const { return isFinish_; }
  // The slider's maximum; 0 when no slider is authored.
  float maximum() const;

  static void Describe(TypeBuilder<SliderController>& t);

 private:
  float targetValue_ = 0;
  bool isFinish_ = false;  // the completion is announced once per slider
};

// Decimal form of a float as the captions show it: whole numbers without a decimal point
// (2 reads "2"), others in the shortest form that reads back as the same float (2.5).
std::string DecimalText(float v);

}  // namespace sf
