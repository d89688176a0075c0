#pragma once
// The layer of a spray step and its coverage test. A step whose part the sheet can see ends
// when the part looks painted (kPaintedToEnd of it shows the step's colour), whatever the
// speed of the strokes; share mode also waits for the counted colour's share of the sheet to
// reach its authored threshold. Without a part to look at, grid mode (the default) counts
// the cells of the step's area that the paint cells have not cleared yet. Every test also
// says whether the coverage moved since the test before, which the sheet uses to show or
// hide the step's preview.
#include <optional>

#include "painting/texture_layer.h"

namespace sf {

class SprayLayer : public TextureLayer {
 public:
  sf::Color color;
  std::shared_ptr<sf::PaintSoftValue> paintSoftValue;  // the spray can needs one
  bool removeAllSymbol = false;
  bool isPainting = false;  // run time: the coverage moved between the latest two tests
  // GRID
  float pressTime = 0.3f;  // no test reads it; the paint cells keep their own threshold
  BoolGrid paintArea;      // true cells must be sprayed
  int32_t offset = 1;      // most true cells that may remain for the step to be full
  // PIXEL WORK
  float ratio = 0;         // share the counted colour must reach
  bool useRatio = false;   // share mode instead of grid mode
  // Run time, never reset: the first test of an opening compares with the last one before.
  int32_t gridSizeX = 0;    // columns of cells
  int32_t gridSizeY = 0;    // rows of cells
  int32_t counter = 0;      // true cells found by the latest count
  int32_t keepCounter = 0;  // counter as of the previous grid-mode test
  int32_t keepRatio = 0;    // tenths of the share as of the previous test
  // Share of the step's part that shows its colour, counted by the sheet before each test;
  // none when the sheet cannot see the part (no sheet, no mask), and then the cells decide.
  std::optional<float> paintedShare;
  int32_t keepPainted = 0;  // hundredths of paintedShare as of the previous test that had one

  // A part this much painted looks painted: the test ends the step, and the rest fills in.
  static constexpr float kPaintedToEnd = 0.97f;

  TypeOfTool Tool() const override { return TypeOfTool::spray; }
  sf::Color Color() const override { return color; }
  std::shared_ptr<sf::PaintSoftValue> PaintSoftValue() const override { return paintSoftValue; }
  bool RemoveAllSymbol() const override { return removeAllSymbol; }
  const BoolGrid* PaintArea() const override { return &paintArea; }
  bool IsFill(float currentPixel) override;
  bool IsPainting() const override { return isPainting; }
  // Reads answer the authored pressTime; writes still go to the stored value.
  using TextureLayer::PressTime;
  float PressTime() const override { return pressTime; }

  // Rebuilds the cells from the authored area, a fresh copy; the kept values stay.
  SprayLayer& Start();
  // The grid count alone, whatever the mode; moves only `counter`. The argument is unused.
  bool IsFillDedector(float unusedRatio);

  // Tenths of a share, truncated toward zero in single precision (0.37 gives 3). A share
  // that is not a number counts as 0 and huge values are held within the integer range.
  static int32_t ShareTenths(float share);

 private:
  int32_t CountCells();
};

}  // namespace sf
