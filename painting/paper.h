#pragma once
// The sheet the player paints. It runs the level's recipe one step at a time: opening a step
// hands the step's tool its layer, limits the paint to the step's mask, shows the step's
// preview and points the counted colour at the step's colour. A spray step ends by the
// sheet's own coverage test every 1.5 s; the other kinds are ended from outside (drags, the
// stencil, authored lists) through NextStep. After the last step the step slider fills.
#include <cstdint>
#include <memory>

#include "painting/level_objects.h"
#include "painting/symbol_controller.h"
#include "platform/ui/animation.h"
#include "platform/core/events.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/core/singleton.h"

namespace sf {

class GameManager;
class TouchController;
class TextureLayer;

// A layer's kind and run-time values (cells, counters, isPainting, press time) as dumps show
// them; null for none.
Json DescribeLayer(const TextureLayer* layer);

class Paper : public Component, public Singleton<Paper> {
 public:
  static constexpr float kTestInterval = 1.5f;  // seconds between coverage tests
  static constexpr float kClearDelay = 1.0f;    // symbols' destroy animations before going on

  LevelObjects levelObjects;  // copied from the PaperManager on the first frame
  Ref<SymbolController> symbolBowl;
  Ref<SymbolController> symbolStencil;
  Ref<Animator> finishAnim;  // authored switched off
  float ratio = 0;           // authored; nothing reads it
  int32_t lengthStep = 0;    // steps of the recipe
  int32_t currentStep = 0;   // the open step, from 0
  EventList<> openNextStep;  // raised at the beginning of every opening

  // The layer of the open step; null until step 0 opens. The sheet keeps it alive.
  TextureLayer* textureLayer() const { return textureLayer_.get(); }
  void SetTextureLayer(std::shared_ptr<TextureLayer> layer) { textureLayer_ = std::move(layer); }
  // Runs the open layer's coverage test with the counted colour's share (which moves the
  // layer's kept values); false with no step open.
  bool isFill();

  // Opens step `stepId`. An index outside the recipe (or a missing table) is ignored as a
  // whole: no list runs and the open step stays.
  void OpenStep(int32_t stepId);
  // Ends the open step: opens the next one or, after the last, fills the step slider; a step
  // whose layer removes all symbols clears them first and goes on 1 s later. Ignored with no
  // step open and while such a delayed opening or fill is pending, so that a second request
  // cannot skip a step.
  void NextStep();
  // For authored lists with a float: NextStep when the open layer is full.
  void NextStep(float pressTime);
  void OpenNextStep();
  void SliderFull();
  void TouchBegan();
  void OpenFinishAnim();
  // The periodic coverage test, from the first frame for the life of the sheet.
  Routine CheckNextStep();

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

 private:
  std::shared_ptr<TextureLayer> textureLayer_;  // shares ownership with its table
  Ref<TouchController> touchListened_;
  Ref<GameManager> gameListened_;
};

}  // namespace sf
