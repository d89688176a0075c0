#pragma once
// The level's shared painting objects, authored once on the PaperManager and copied into the
// sheet: the tools, the recipe, the paint mask, the preview display and the colour counter
// with its counted colour. Every field but activeTool refers to something shared, so copies
// share them.
#include <memory>

#include "painting/paint_tool.h"
#include "painting/texture_layer.h"
#include "painting/tool_controller.h"
#include "painting/tool_table.h"
#include "platform/paint/painting.h"
#include "platform/ui/display.h"

namespace sf {

struct LevelObjects {
  Ref<ToolController> toolController;
  std::shared_ptr<PaperTable> paperTable;
  Ref<PaintMask> vyrMask;
  Ref<SpriteDisplay> virtualTexture;
  Ref<ColorCounter> colorCounter;  // carried along; nothing here asks it
  Ref<CountedColor> colorLayer;
  Ref<PaintTool> activeTool;  // run time: the tool of the open step

  // Number of steps of the recipe; 0 without one.
  int32_t StepCount() const { return paperTable ? paperTable->StepCount() : 0; }

  // The step slider's maximum becomes the number of steps, and its caption follows.
  void Start();
  // Points the mask, the preview and the counted colour at the step's layer, and shows the
  // preview.
  LevelObjects& UpdateValues(const TextureLayer& layer);
  // The same in two halves, so a step's large pictures need not be decoded at once: the mask,
  // then the preview and the counted colour.
  LevelObjects& UpdateMask(const TextureLayer& layer);
  LevelObjects& UpdatePreview(const TextureLayer& layer);
  // Hides the previous step's tool, then gives the next tool of the layer's kind the layer
  // and shows it. Without a tool of that kind the step runs with no tool.
  LevelObjects& ActiveNextTool(const TextureLayer& layer);
  // The first touch hides the preview.
  LevelObjects& StartTouch();
};

}  // namespace sf
