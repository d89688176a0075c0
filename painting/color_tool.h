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
class ColourTool : public ColoredTool {
 public:
  static constexpr TypeOfTool kKind = Kind;

  Ref<PaintSphere> vyrPaintSphere;

  ColourTool& SetColors(Color color) override { return SetPaintColor(color); }
  ColourTool& SetPaintColor(Color color) override {
    if (PaintSphere* sphere = vyrPaintSphere.Get()) sphere->SetColor(color);
    return *this;
  }
  ColourTool& SetStepValues(const std::shared_ptr<PaintSoftValue>&) override { return *this; }
  ColourTool& SetTextureLayer(const TextureLayer* textureLayer) override {
    if (!textureLayer) return *this;
    SetColors(textureLayer->Color()).SetStepValues(textureLayer->PaintSoftValue());
    return *this;
  }
};

using Hand = ColourTool<TypeOfTool::hand>;
using Scrapper = ColourTool<TypeOfTool::scrapper>;
using NewsPaper = ColourTool<TypeOfTool::newsPaper>;

}  // namespace sf
