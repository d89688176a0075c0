#pragma once
// The recipe of a level: a PaperTable lists one ToolTable per step, in step order, and every
// table owns the one layer of its step. The same table may stand in several places of the
// recipe; it then yields the same layer object each time.
#include <memory>
#include <string>
#include <vector>

#include "painting/spray_layer.h"
#include "painting/texture_layer.h"
#include "platform/reflect/asset.h"

namespace sf {

class ToolTable : public Asset {
 public:
  // The step's layer, owned by this table; never null.
  virtual TextureLayer* GetLayer() = 0;
};

class BowlTable : public ToolTable {
 public:
  BowlLayer bowlLayer;
  TextureLayer* GetLayer() override { return &bowlLayer; }
};

class HandTable : public ToolTable {
 public:
  HandLayer handLayer;
  TextureLayer* GetLayer() override { return &handLayer; }
};

class NewsPaperTable : public ToolTable {
 public:
  NewsPaperLayer newsPaperLayer;
  TextureLayer* GetLayer() override { return &newsPaperLayer; }
};

class ScrapperTable : public ToolTable {
 public:
  ScrapperLayer scrapperLayer;
  TextureLayer* GetLayer() override { return &scrapperLayer; }
};

// Every opening of a spray step starts from the full authored grid, also a second opening.
class SprayTable : public ToolTable {
 public:
  SprayLayer sprayLayer;
  TextureLayer* GetLayer() override { return &sprayLayer.Start(); }
};

class StencilTable : public ToolTable {
 public:
  StencilLayer stencilLayer;
  TextureLayer* GetLayer() override { return &stencilLayer; }
};

class PaperTable : public Asset {
 public:
  std::vector<std::shared_ptr<ToolTable>> toolTables;  // step i is toolTables[i]

  int32_t StepCount() const { return static_cast<int32_t>(toolTables.size()); }
  // The layer of step `step` (GetLayer, so a spray step restarts); null for an index outside
  // the recipe or a missing table, which abort the opening instead of crashing it.
  TextureLayer* GetStepLayer(int32_t step) const;
};

// Where an authoring tool offers each recipe asset, and the name it gives a new one.
struct RecipeMenuEntry {
  const char* type;
  const char* defaultName;
  const char* menuPath;
};
const std::vector<RecipeMenuEntry>& RecipeMenu();

}  // namespace sf
