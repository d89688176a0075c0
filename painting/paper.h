#pragma once
// The sheet the player paints. It runs the level's recipe one step at a time: opening a step
// hands the step's tool its layer, limits the paint to the step's mask, shows the step's
// preview and points the counted colour at the step's colour. A spray step ends by the
// sheet's own coverage test every 1.5 s; the other kinds are ended from outside (drags, the
// stencil, authored lists) through NextStep. After the last step the step slider fills.
// When a spray step ends, what is left of its part fills in over kFillDuration, so no
// finished picture keeps a strip of the preview's colour.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "painting/level_objects.h"
#include "painting/part_coverage.h"
#include "painting/symbol_controller.h"
#include "platform/ui/animation.h"
#include "platform/core/events.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/core/singleton.h"
#include "platform/paint/fill_in.h"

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
  static constexpr float kFillDuration = 0.25f; // an ended spray part's rest fades in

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

  // The open spray step's part as the sheet sees it: the share that shows the step's colour;
  // none when no spray step with a mask is open on a sheet.
  std::optional<float> PaintedShare() const;
  // Every spray part ended so far: its step, its painted share when it ended, when its fill
  // was done and now.
  struct EndedPart {
    int32_t step = 0;
    double endedAt = 0;  // game time
    float atEnd = 0;
    std::optional<double> filledAt;  // none while its fill runs
    float afterFill = 0;
    PartCoverage part;
    Rgba8 color;
  };
  const std::vector<EndedPart>& endedParts() const { return endedParts_; }
  float ShareNow(const EndedPart& ended) const;
  bool filling() const { return !fills_.empty(); }

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;

 private:
  struct Fill {
    Ref<Paintable> sheet;
    FillIn fill;
    size_t part;  // index in endedParts_
  };
  void Filled(EndedPart& part);
  Paintable* Sheet() const;
  int Tolerance() const;
  // Where the open spray step's part lies, from its mask; nothing for other kinds.
  void SeePart(const TextureLayer& layer, const Texture* mask);
  // The open spray part ends: its share is kept and its rest starts filling in.
  void FinishPart();
  // The preview cut down to what is still to paint of the open part.
  void ShowRemaining(SpriteDisplay& preview);
  // Frees the last cut's pixels before another picture is made for the display, while its
  // texture lives on (empty) until the display shows the new one: the renderer knows a
  // picture by its address, and a new picture made at a freed one's address would be taken
  // for it. Emptied only when nothing but `display` shares it. Answers the texture to hold
  // for that time.
  std::shared_ptr<Texture> LetGoOfTheCut(const SpriteDisplay* display);

  std::shared_ptr<TextureLayer> textureLayer_;  // shares ownership with its table
  // The open spray step's part, while the sheet can see it; ended once its step ended.
  std::optional<PartCoverage> openPart_;
  std::vector<uint8_t> openAllowance_;
  Rgba8 openColor_;
  bool partEnded_ = false;
  std::shared_ptr<const Texture> openPicture_;  // the open part's preview, decoded while it is open
  // The preview as last cut, and the share it was cut at. Ours, so emptied (not const) before
  // the next picture is made: see LetGoOfTheCut.
  std::shared_ptr<Texture> remaining_;
  std::optional<float> remainingFor_;
  std::vector<EndedPart> endedParts_;
  std::vector<Fill> fills_;
  Ref<TouchController> touchListened_;
  Ref<GameManager> gameListened_;
};

}  // namespace sf
