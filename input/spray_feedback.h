#pragma once
// The spray tuning scene: two sliders for the spray's radius and hardness, each value shown
// with one decimal, saved at once and put on the spray's brush, so the next spray step paints
// with them; StartGame leaves for a scene by build index. In other scenes the same component,
// with its flag off, only records that they are not the tuning scene. SwapTest shows the
// finger's movement; ShowFillArea only holds a label.
#include <cstdint>
#include <memory>
#include <string>

#include "painting/paint_soft_value.h"

#include "platform/core/object.h"
#include "platform/store/store.h"
#include "platform/ui/widgets.h"

namespace sf {

struct SprayFeedbackSetting {
  Ref<Slider> slider;
  float value = 0;
  Ref<Text> valueText;

  // The slider takes the saved float under `dataName` (`missing` when there is none).
  void Start(Store& store, const std::string& dataName, float missing = 0);
  void ChangeValue();
};

// `value` to the nearest tenth with at least one digit before the point: 0.0, 12.3, 0.4.
std::string FormatTenths(float value);

class SprayFeedBack : public Component {
 public:
  SprayFeedbackSetting radius;
  SprayFeedbackSetting hard;
  bool feedBackScene = false;
  // The brush the sliders tune (its radius and hardness); none: the values are only saved.
  // Without saved values the sliders start from the brush's own, not from 0, so a first visit
  // leaves the spray as it was.
  std::shared_ptr<PaintSoftValue> brush;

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
