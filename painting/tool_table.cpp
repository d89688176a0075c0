/*
 * Registers the recipe assets and looks up their steps. A PaperTable lists one tool table per
 * step, and each concrete table holds the layer for its kind of tool. The check reports steps that
 * could not be opened properly, and GetStepLayer turns a step number into that table's layer.
 */
#include "painting/tool_table.h"

#include "platform/reflect/reflect.h"

namespace sf {

SF_ASSET_ABSTRACT(ToolTable, Asset) {}

SF_ASSET(BowlTable, ToolTable) { t.Field("bowlLayer", &BowlTable::bowlLayer); }
SF_ASSET(HandTable, ToolTable) { t.Field("handLayer", &HandTable::handLayer); }
SF_ASSET(NewsPaperTable, ToolTable) { t.Field("newsPaperLayer", &NewsPaperTable::newsPaperLayer); }
SF_ASSET(ScrapperTable, ToolTable) { t.Field("scrapperLayer", &ScrapperTable::scrapperLayer); }
SF_ASSET(SprayTable, ToolTable) { t.Field("sprayLayer", &SprayTable::sprayLayer); }
SF_ASSET(StencilTable, ToolTable) { t.Field("stencilLayer", &StencilTable::stencilLayer); }

SF_ASSET(PaperTable, Asset) {
  t.Field("toolTables", &PaperTable::toolTables);
  // Each Push has its Pop, so a fault carries the place it was found: a missing third table is
  // reported under toolTables, then 2.
  t.Check([](const PaperTable& recipe, ReadContext& ctx) {
    ctx.Push("toolTables");
    for (size_t i = 0; i < recipe.toolTables.size(); ++i) {
      const ToolTable* table = recipe.toolTables[i].get();
      ctx.Push(std::to_string(i));
      if (!table)
        ctx.Fault("a tool table", nullptr);
      else if (auto* spray = dynamic_cast<const SprayTable*>(table); spray && !spray->sprayLayer.paintSoftValue)
        ctx.Fault("a spray table whose sprayLayer names a PaintSoftValue (the spray can reads it when the step opens)",
                  table->path.empty() ? table->name : table->path);
      ctx.Pop();
    }
    ctx.Pop();
  });
}

// With three steps, 0 to 2 are valid; -1, 3 or an empty entry give null. The layer stays owned by
// its table, so callers must not delete it.
TextureLayer* PaperTable::GetStepLayer(int32_t step) const {
  if (step < 0 || step >= StepCount()) return nullptr;
  ToolTable* table = toolTables[static_cast<size_t>(step)].get();
  return table ? table->GetLayer() : nullptr;
}

const std::vector<RecipeMenuEntry>& RecipeMenu() {
  // Built on the first call and kept, so the returned reference stays valid afterwards.
  static const std::vector<RecipeMenuEntry> entries{
      {"PaintSoftValue", "New Soft Value ", "Paper/Create PaintSoft Value"},
      {"PaperTable", "Paper", "Paper/Create Paper"},
      {"BowlTable", "Bowl ", "Paper/Tools/Bowl"},
      {"HandTable", "Hand ", "Paper/Tools/Hand"},
      {"NewsPaperTable", "NewsPaper ", "Paper/Tools/NewsPaper"},
      {"ScrapperTable", "Scrapper ", "Paper/Tools/Scrapper"},
      {"SprayTable", "Spray ", "Paper/Tools/Spray"},
      {"StencilTable", "Stencil ", "Paper/Tools/Stencil"},
  };
  return entries;
}

}  // namespace sf
