#pragma once
// The hand, the scraper and the newspaper sheet: tools that paint in the step's colour with
// the size and softness authored on their own paint sphere; the layer's brush settings are
// not their business. One class, registered under each kind's name (Hand, Scrapper,
// NewsPaper) with the same fields, so scenes name the kind and the code has one body.
#include <memory>

#include "painting/paint_tool.h"
#include "painting/type_of_tool.h"
#include "platform/paint/painting.h"

namespace sf {

template <TypeOfTool Kind>
class ColorTool : public ColoredTool {
 public:
  static constexpr TypeOfTool kKind = Kind;

  Ref<PaintSphere> vyrPaintSphere;

  ColorTool& SetColors(Color color) override { return SetPaintColor(color); }
  ColorTool& SetPaintColor(Color color) override {
    if (PaintSphere* sphere = vyrPaintSphere.Get()) sphere->SetColor(color);
    return *this;
  }
  ColorTool& SetStepValues(const std::shared_ptr<PaintSoftValue>&) override { return *this; }
  ColorTool& SetTextureLayer(const TextureLayer* textureLayer) override {
    if (!textureLayer) return *this;
    SetColors(textureLayer->Color()).SetStepValues(textureLayer->PaintSoftValue());
    return *this;
  }
};

using Hand = ColorTool<TypeOfTool::hand>;
using Scrapper = ColorTool<TypeOfTool::scrapper>;
using NewsPaper = ColorTool<TypeOfTool::newsPaper>;

}  // namespace sf
