#include "painting/spray_layer.h"

#include <cmath>

#include "platform/reflect/reflect.h"
#include "platform/paint/grid.h"

namespace sf {

SF_LAYER_RECORD_(SprayLayer, TextureLayer, false) {
  t.Field("color", &SprayLayer::color);
  t.Field("paintSoftValue", &SprayLayer::paintSoftValue);
  t.Field("removeAllSymbol", &SprayLayer::removeAllSymbol);
  t.Field("pressTime", &SprayLayer::pressTime);
  t.Field("paintArea", &SprayLayer::paintArea);
  t.Field("offset", &SprayLayer::offset);
  t.Field("ratio", &SprayLayer::ratio);
  t.Field("useRatio", &SprayLayer::useRatio);
}

namespace {

// A scaled share truncated toward zero; not a number counts as 0 and huge values are held
// within the integer range (converting a float outside it is undefined).
int32_t Truncated(float t) {
  if (std::isnan(t)) return 0;
  if (t >= 2147483520.0f) return 2147483520;
  if (t <= -2147483520.0f) return -2147483520;
  return static_cast<int32_t>(t);
}

}  // namespace

int32_t SprayLayer::ShareTenths(float share) { return Truncated(share * 10.0f); }

SprayLayer& SprayLayer::Start() {
  cells_ = CellArray::FromGrid(paintArea);
  gridSizeX = cells_->columns();
  gridSizeY = cells_->rows();
  return *this;
}

int32_t SprayLayer::CountCells() {
  // Clipped to the cells actually there, in case they were replaced after Start.
  counter = cells_ ? cells_->CountTrue(gridSizeY, gridSizeX) : 0;
  return counter;
}

bool SprayLayer::IsFill(float currentPixel) {
  int32_t tenths = ShareTenths(currentPixel);
  // The painted share moves the preview too: a fast stroke clears no cells and a small part
  // barely moves the sheet's tenths.
  bool paintMoved = false;
  if (paintedShare) {
    const int32_t hundredths = Truncated(*paintedShare * 100.0f);
    paintMoved = hundredths != keepPainted;
    keepPainted = hundredths;
  }
  const bool looksPainted = !paintedShare || *paintedShare >= kPaintedToEnd;
  if (useRatio) {
    isPainting = tenths != keepRatio || paintMoved;
    keepRatio = tenths;
    return currentPixel >= ratio && looksPainted;  // a share that is not a number is never full
  }
  CountCells();
  isPainting = counter != keepCounter || tenths != keepRatio || paintMoved;
  keepCounter = counter;
  keepRatio = tenths;
  // A negative offset keeps the step open for its authored lists to end.
  if (offset < 0) return false;
  return paintedShare ? looksPainted : counter <= offset;
}

bool SprayLayer::IsFillDedector(float) { return CountCells() <= offset; }

}  // namespace sf
