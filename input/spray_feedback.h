#pragma once
// The spray tuning scene: two sliders for the spray's radius and hardness, each value shown
// with one decimal and saved at once; StartGame leaves for a scene by build index. In other
// scenes the same component, with its flag off, only records that they are not the tuning
// scene. SwapTest shows the finger's movement; ShowFillArea only holds a label.
#include <cstdint>
#include <string>

#include "platform/core/object.h"
#include "platform/store/store.h"
#include "platform/ui/widgets.h"

namespace sf {

struct SprayFeedbackSetting {
  Ref<Slider> slider;
  float value = 0;
  Ref<Text> valueText;

  // The slider takes the saved float under `dataName` (0 when missing).
  void Start(Store& store, const std::string& dataName);
  void ChangeValue();
};

// `value` to the nearest tenth with at least one digit before the point: 0.0, 12.3, 0.4.
std::string FormatTenths(float value);

class SprayFeedBack : public Component {
 public:
  SprayFeedbackSetting radius;
  SprayFeedbackSetting hard;
  bool feedBackScene = false;

  void UpdateRadiusValues();
  void UpdateHardValues();
  void StartGame(int32_t id);

  void Start() override;
};

class SwapTest : public Component {
 public:
  Ref<Text> touchValue;
  void Update() override;
};

class ShowFillArea : public Component {
 public:
  Ref<Text> show;
};

class TEstMeshPro : public Component {};

}  // namespace sf
