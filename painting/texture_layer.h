#pragma once
// What one recipe step needs: the kind of tool, the mask texture that limits the paint, the
// preview picture, the colour, the brush settings and, for spray steps, the coverage test.
// A layer lives inside its table asset; its run-time values (cells, press time, counters)
// last as long as the loaded asset.
#include <memory>
#include <optional>

#include "painting/cell_array.h"
#include "painting/paint_soft_value.h"
#include "painting/type_of_tool.h"
#include "platform/paint/texture_ref.h"
#include "platform/paint/grid.h"
#include "platform/core/math.h"

namespace sf {

class TextureLayer {
 public:
  virtual ~TextureLayer() = default;

  TypeOfTool tool = TypeOfTool::spray;  // not authored; only the base Tool() reads it
  // Decoded only while their step is open: a level's pictures are large and its steps many.
  PictureRef texture;                   // mask texture of the step
  PictureRef virtualPicture;            // preview picture; sprite displays take its path

  // Virtual operations, in slot order.
  virtual sf::Color Color() const { return sf::Color::Black(); }
  virtual std::shared_ptr<sf::PaintSoftValue> PaintSoftValue() const { return nullptr; }
  virtual bool RemoveAllSymbol() const { return false; }
  virtual TypeOfTool Tool() const { return tool; }
  virtual const BoolGrid* PaintArea() const { return nullptr; }
  // Runs the step's coverage test with the counted colour's share; false unless a kind says.
  virtual bool IsFill(float currentPixel);
  virtual bool IsPainting() const { return false; }
  virtual float PressTime() const { return storedPressTime_; }
  virtual void PressTime(float value) { storedPressTime_ = value; }

  const PictureRef& Texture() const { return texture; }
  const PictureRef& VirtualPicture() const { return virtualPicture; }

  // None until a spray layer starts.
  const std::optional<CellArray>& cells() const { return cells_; }
  void ReplaceCells(std::optional<CellArray> cells) { cells_ = std::move(cells); }

  // True when the kind's name is "spray".
  bool isSpray() const;
  // Spray layers only: cells[x, y] = boolean, x the row and y the column. Anything else, an
  // index outside the array or cells not built yet changes nothing.
  void SetCells(int32_t x, int32_t y, bool boolean);

 protected:
  std::optional<CellArray> cells_;

 private:
  float storedPressTime_ = 0;
};

// Scraper, hand and newspaper steps paint in the layer's colour; their tools ignore the
// brush settings, so paintSoftValue may stay empty. One class, registered under each kind's
// name (ScrapperLayer, HandLayer, NewsPaperLayer) with the same fields.
template <TypeOfTool Kind>
class ColorLayer : public TextureLayer {
 public:
  sf::Color color;
  std::shared_ptr<sf::PaintSoftValue> paintSoftValue;

  TypeOfTool Tool() const override { return Kind; }
  sf::Color Color() const override { return color; }
  std::shared_ptr<sf::PaintSoftValue> PaintSoftValue() const override { return paintSoftValue; }
};

using ScrapperLayer = ColorLayer<TypeOfTool::scrapper>;
using HandLayer = ColorLayer<TypeOfTool::hand>;
using NewsPaperLayer = ColorLayer<TypeOfTool::newsPaper>;

// Bowl and stencil steps take nothing from their layer and end by other means than coverage.
class BowlLayer : public TextureLayer {
 public:
  TypeOfTool Tool() const override { return TypeOfTool::bowl; }
};

class StencilLayer : public TextureLayer {
 public:
  TypeOfTool Tool() const override { return TypeOfTool::stencil; }
};

}  // namespace sf

// Layer kinds are value records with a base.
#define SF_LAYER_RECORD_(T, BASE, ABSTRACT) SF_TYPE_AS_(T, T, #T, BASE, ::sf::TypeKind::Record, ABSTRACT)
