#pragma once
// A general fill bar: amounts are added with a fill that takes about one second, and every
// redraw tests the authored thresholds. Scenes drive it through bindings.
#include <cstdint>
#include <vector>

#include "platform/core/events.h"
#include "platform/core/object.h"
#include "platform/ui/widgets.h"

namespace sf {

// A threshold with the lists fired when an update lies above or below it (neither at equal).
struct DoThis {
  float value = 0;
  EventList<> whenGreaterThisValue;
  EventList<> whenLessThisValue;

  void InvokeReach(float currentValue) const;
};

class Progress : public Component {
 public:
  Ref<Image> image;
  std::vector<DoThis> doHandler;  // tested in list order at every redraw
  DoThis whenGameFinish;          // for checking the bar when the game ends; nothing fires it
  int32_t totalValue = 0;
  int32_t currentValue = 0;
  float barValue = 0;
  float counter = 0;
  bool isStop = false;

  void IsStop(bool stop) { isStop = stop; }
  void SetCurrentValue(int32_t value);
  void SetBarValue(float value);
  void AddValue(int32_t value);
  void SubtractValue(int32_t value);
  void UpdateTotalValue(int32_t value) { totalValue = value; }
  Routine PlayBar(int32_t value);
};

}  // namespace sf
