/*
 * Checks the painting recipe's data from registration to loading. Table-driven tests compare the
 * type registry, the layer defaults and the answers that spray, scrapper, hand, newsPaper, bowl
 * and stencil layers give through the TextureLayer interface. A SprayTable rebuilds its layer's
 * cells from the authored paintArea at each GetLayer, and a PaperTable maps step numbers to the
 * layers of its tables. The last tests read JSON fields through the registry, first in memory with
 * a FakeReadContext and then as whole asset files with a ContentFixture, and compare the fault
 * texts.
 */
#include <gtest/gtest.h>

#include "tests/content/content_fixture.h"

#include "painting/tool_table.h"
#include "tests/platform/fake_read_context.h"

namespace sf {
namespace {

using testing::FakeReadContext;
using testing::ReadAssetFields;

TEST(Recipe, EveryTypeIsRegisteredUnderItsNameAndBase) {
  // One expected registry entry. The rows are data, so a new table or layer type needs just one
  // more row here.
  struct Row {
    const char* name;
    TypeKind kind;
    const char* base;  // "" for none
    bool abstract;
  };
  for (const Row& r : std::initializer_list<Row>{
           {"PaintSoftValue", TypeKind::Asset, "", false},
           {"PaperTable", TypeKind::Asset, "", false},
           {"ToolTable", TypeKind::Asset, "", true},
           {"BowlTable", TypeKind::Asset, "ToolTable", false},
           {"HandTable", TypeKind::Asset, "ToolTable", false},
           {"NewsPaperTable", TypeKind::Asset, "ToolTable", false},
           {"ScrapperTable", TypeKind::Asset, "ToolTable", false},
           {"SprayTable", TypeKind::Asset, "ToolTable", false},
           {"StencilTable", TypeKind::Asset, "ToolTable", false},
           {"TextureLayer", TypeKind::Record, "", true},
           {"SprayLayer", TypeKind::Record, "TextureLayer", false},
           {"ScrapperLayer", TypeKind::Record, "TextureLayer", false},
           {"HandLayer", TypeKind::Record, "TextureLayer", false},
           {"NewsPaperLayer", TypeKind::Record, "TextureLayer", false},
           {"BowlLayer", TypeKind::Record, "TextureLayer", false},
           {"StencilLayer", TypeKind::Record, "TextureLayer", false},
       }) {
    // The lookup goes by the name string that authored files use, so a renamed type breaks
    // existing content as well as this test.
    const TypeInfo* t = Registry::Get().Find(r.name);
    // An ASSERT, because the next lines dereference the pointer.
    ASSERT_NE(t, nullptr) << r.name;
    EXPECT_EQ(t->kind, r.kind) << r.name;
    EXPECT_EQ(t->abstract, r.abstract) << r.name;
    // A base counts only when it has the same kind as the type itself. A base of another kind, or
    // none at all, turns into the empty string that the table uses for "none".
    EXPECT_EQ(t->base && t->base->kind == r.kind ? t->base->name : std::string(), r.base) << r.name;
  }
  // The spray layer's authored fields, base ones first, in the recipe's order.
  std::vector<std::string> names;
  for (auto& [owner, f] : Registry::Get().Find("SprayLayer")->AllFields()) names.push_back(f->name);
  // The whole list is compared, so adding, removing or reordering a field of either SprayLayer or
  // its base shows up here. The first two names are the ones shared through the base.
  EXPECT_EQ(names, (std::vector<std::string>{"texture", "virtualPicture", "color", "paintSoftValue",
                                             "removeAllSymbol", "pressTime", "paintArea", "offset",
                                             "ratio", "useRatio"}));
}

// Authored JSON may leave fields out, and a field left out keeps the value checked here. Changing
// a default therefore changes the behaviour of content that never mentions the field.
TEST(Recipe, DefaultsOfAFreshSprayLayer) {
  SprayLayer l;
  EXPECT_EQ(l.Tool(), TypeOfTool::spray);
  EXPECT_FALSE(l.removeAllSymbol);
  EXPECT_FLOAT_EQ(l.pressTime, 0.3f);
  EXPECT_EQ(l.offset, 1);
  EXPECT_EQ(l.ratio, 0.0f);
  EXPECT_FALSE(l.useRatio);
  EXPECT_EQ(l.paintArea.width(), 3);
  EXPECT_EQ(l.paintArea.height(), 3);
  // The cells are working state, absent until Start builds them from paintArea. An absent array is
  // different from an array with no true cells.
  EXPECT_FALSE(l.cells().has_value());
  PaintSoftValue v;
  EXPECT_EQ(v.opacity + v.radius + v.hardness, 0.0f);
}

// Layers of every kind, answering through the base interface.
struct KindRow {
  const char* name;
  // Builds a fresh layer and hands its ownership to the caller. Bowl and stencil rows ignore both
  // arguments, as those layers have no colour or brush to fill.
  std::function<std::unique_ptr<TextureLayer>(Color, std::shared_ptr<PaintSoftValue>)> make;
  TypeOfTool tool;
  bool colored;  // answers its colour and brush settings
};

std::vector<KindRow> Kinds() {
  // Generic over the concrete layer type, because the fields are set on that type before it is
  // narrowed to TextureLayer. It takes ownership of the raw pointer, so callers pass a plain new
  // expression.
  auto colored = [](auto* l, Color c, std::shared_ptr<PaintSoftValue> v) {
    l->color = c;
    l->paintSoftValue = std::move(v);
    return std::unique_ptr<TextureLayer>(l);
  };
  return {
      {"spray", [=](Color c, auto v) { return colored(new SprayLayer, c, v); }, TypeOfTool::spray, true},
      {"scrapper", [=](Color c, auto v) { return colored(new ScrapperLayer, c, v); }, TypeOfTool::scrapper, true},
      {"hand", [=](Color c, auto v) { return colored(new HandLayer, c, v); }, TypeOfTool::hand, true},
      {"newsPaper", [=](Color c, auto v) { return colored(new NewsPaperLayer, c, v); }, TypeOfTool::newsPaper, true},
      {"bowl", [](Color, auto) { return std::unique_ptr<TextureLayer>(new BowlLayer); }, TypeOfTool::bowl, false},
      {"stencil", [](Color, auto) { return std::unique_ptr<TextureLayer>(new StencilLayer); }, TypeOfTool::stencil,
       false},
  };
}

TEST(Recipe, EachKindAnswersItsToolColorAndBrush) {
  const Color red{1, 0, 0, 1};
  // Colored layers must return this very object, which the test checks by comparing pointers. A
  // copy with equal settings would fail.
  auto soft = std::make_shared<PaintSoftValue>();
  for (const KindRow& k : Kinds()) {
    auto layer = k.make(red, soft);
    EXPECT_EQ(layer->Tool(), k.tool) << k.name;
    // The row's name doubles as the expected text of the enum value, so the spelling in Kinds,
    // such as "newsPaper", matters.
    EXPECT_EQ(std::string(TypeOfToolName(layer->Tool())), k.name);
    EXPECT_EQ(layer->isSpray(), k.tool == TypeOfTool::spray) << k.name;
    // A layer without a colour of its own answers black instead of failing, and its brush settings
    // are null. Callers that use the brush have to allow for that null.
    EXPECT_EQ(layer->Color(), k.colored ? red : Color::Black()) << k.name;
    EXPECT_EQ(layer->PaintSoftValue(), k.colored ? soft : nullptr) << k.name;
    // Spray layers answer the remaining questions from their own fields and cells, so the base
    // answers below don't apply to them.
    if (k.tool == TypeOfTool::spray) continue;
    // Only a spray layer removes symbols, has an area or a coverage test.
    EXPECT_FALSE(layer->RemoveAllSymbol()) << k.name;
    EXPECT_EQ(layer->PaintArea(), nullptr) << k.name;
    // The base answer is false whatever the share, including the ends of the 0 to 1 range and a
    // negative number.
    for (float share : {0.0f, 0.5f, 1.0f, -3.0f})
      EXPECT_FALSE(layer->IsFill(share)) << k.name << " " << share;
    EXPECT_FALSE(layer->IsPainting()) << k.name;
  }
}

TEST(Recipe, SetCellsChangesOnlyASprayLayersBuiltCells) {
  for (const KindRow& k : Kinds()) {
    if (k.tool == TypeOfTool::spray) continue;
    auto layer = k.make({}, nullptr);
    // Without cells the call must do nothing, and in particular must not create an array.
    layer->SetCells(0, 0, false);
    EXPECT_FALSE(layer->cells().has_value()) << k.name;
    // Even cells put there by hand are not a non-spray layer's to clear.
    layer->ReplaceCells(CellArray(1, 1, true));
    // The array was made with a true cell at (0, 0). It stays true because the base SetCells
    // ignores the call, not because the index is out of range.
    layer->SetCells(0, 0, false);
    EXPECT_TRUE(layer->cells()->At(0, 0)) << k.name;
  }
  SprayLayer spray;
  spray.SetCells(0, 0, false);  // not started: no cells, nothing happens
  EXPECT_FALSE(spray.cells().has_value());

  // BoolGrid takes width before height, while SetCells and At take row before column. Here rows
  // run 0 to 1 and columns 0 to 2, six cells in total.
  spray.paintArea = BoolGrid(3, 2, true);  // 3 columns, 2 rows
  // Start copies the grid into the working cells, so paintArea has to be set before it.
  spray.Start();
  spray.SetCells(1, 2, false);  // row 1, column 2
  EXPECT_FALSE(spray.cells()->At(1, 2));
  // Six true cells less the one cleared leaves five.
  EXPECT_EQ(spray.cells()->CountTrue(), 5);
  // Each axis must be checked by itself. With only a flat index of row * 3 + column, (0, 3) would
  // give 3, which is the valid cell (1, 0), and the count would drop to four.
  for (auto [row, column] : {std::pair{2, 0}, {0, 3}, {-1, 0}, {0, -1}}) spray.SetCells(row, column, false);
  EXPECT_EQ(spray.cells()->CountTrue(), 5) << "indexes outside the array change nothing";
}

// PressTime is both a setter and a getter on the interface. A spray layer ignores the setter and
// answers from its authored field, while a hand layer starts at zero and returns what was last
// set.
TEST(Recipe, PressTimeReadsTheAuthoredValueOnASprayLayer) {
  SprayLayer spray;
  spray.PressTime(2.0f);
  EXPECT_FLOAT_EQ(spray.PressTime(), 0.3f);
  spray.pressTime = 0.8f;
  EXPECT_FLOAT_EQ(spray.PressTime(), 0.8f);
  HandLayer hand;
  EXPECT_EQ(hand.PressTime(), 0.0f);
  hand.PressTime(2.0f);
  EXPECT_EQ(hand.PressTime(), 2.0f);
}

// GetLayer hands out a pointer to the layer inside the table, not a copy, and restarts it each
// time. The pointer is valid only as long as the table lives, and fetching again discards painting
// progress.
TEST(Recipe, SprayTableRestartsTheSameLayerAtEveryFetch) {
  SprayTable table;
  table.sprayLayer.paintArea = BoolGrid(2, 2, true);
  table.sprayLayer.paintArea.Set(1, 1, false);
  TextureLayer* first = table.GetLayer();
  EXPECT_EQ(first, &table.sprayLayer);
  // Three of the four cells start true. Clearing (0, 0) and (0, 1) leaves only (1, 0), hence the
  // count of one below.
  first->SetCells(0, 0, false);
  first->SetCells(0, 1, false);
  EXPECT_EQ(table.sprayLayer.cells()->CountTrue(), 1);
  TextureLayer* second = table.GetLayer();
  EXPECT_EQ(second, first);
  // After the second fetch the cells match the authored grid again, with the two cleared cells
  // restored.
  EXPECT_EQ(*table.sprayLayer.cells(), CellArray::FromGrid(table.sprayLayer.paintArea));
  EXPECT_EQ(table.sprayLayer.paintArea.CountTrue(), 3) << "the authored grid is never written";
}

TEST(Recipe, ARecipeListingATableTwiceYieldsOneLayer) {
  auto hand = std::make_shared<HandTable>();
  auto spray = std::make_shared<SprayTable>();
  PaperTable recipe;
  recipe.toolTables = {hand, spray, hand, spray};
  // Steps are counted by list entry, not by distinct table, so two tables listed twice make four
  // steps.
  EXPECT_EQ(recipe.StepCount(), 4);
  EXPECT_EQ(recipe.GetStepLayer(0), recipe.GetStepLayer(2));
  EXPECT_EQ(recipe.GetStepLayer(1), recipe.GetStepLayer(3));
  EXPECT_EQ(recipe.GetStepLayer(1), &spray->sprayLayer);
  // Steps outside the recipe, or a missing table, give no layer instead of a crash.
  recipe.toolTables.push_back(nullptr);
  // Index 4 is within the list but holds null. Index 5 is one past the end and -1 is before the
  // start, so these calls cover three separate checks.
  EXPECT_EQ(recipe.GetStepLayer(4), nullptr);
  EXPECT_EQ(recipe.GetStepLayer(5), nullptr);
  EXPECT_EQ(recipe.GetStepLayer(-1), nullptr);
}

TEST(Recipe, LoadsFromAuthoredFieldsThroughTheRegistry) {
  FakeReadContext ctx;
  auto mask = std::make_shared<const Texture>(4, 4, Rgba8{255, 255, 255, 255});
  ctx.textures["textures/mask1.png"] = mask;
  ctx.textures["textures/preview1.png"] = std::make_shared<const Texture>(2, 2);
  auto soft = std::make_shared<PaintSoftValue>();
  // Assets are read from the bottom up. The settings are filled and put in the context under their
  // path before a table that names this path is read.
  ASSERT_TRUE(ReadAssetFields(*soft, Json::parse(R"({"opacity": 0.5, "radius": 0.2, "hardness": 0.9})"), ctx));
  EXPECT_FLOAT_EQ(soft->radius, 0.2f);
  ctx.assets["assets/soft.json"] = soft;

  auto spray = std::make_shared<SprayTable>();
  // The fault text is streamed only when the assertion fails, so front() isn't called on an empty
  // list after a good read.
  ASSERT_TRUE(ReadAssetFields(*spray, Json::parse(R"({"sprayLayer": {
      "texture": "textures/mask1.png", "virtualPicture": "textures/preview1.png",
      "color": [0, 0, 1], "paintSoftValue": "assets/soft.json", "removeAllSymbol": true,
      "paintArea": {"width": 2, "height": 1, "cells": ["10"]}, "offset": 0, "useRatio": false}})"), ctx))
      << ctx.faults.front();
  const SprayLayer& l = spray->sprayLayer;
  EXPECT_EQ(l.Texture().path, "textures/mask1.png");
  // The layer shares the context's texture object instead of holding a copy of its pixels.
  EXPECT_EQ(l.Texture().Pixels(), mask);
  EXPECT_EQ(l.VirtualPicture().path, "textures/preview1.png");
  // Three authored numbers are enough for a colour, and alpha then becomes 1.
  EXPECT_EQ(l.Color(), (Color{0, 0, 1, 1}));
  EXPECT_EQ(l.PaintSoftValue(), soft);
  EXPECT_TRUE(l.RemoveAllSymbol());
  EXPECT_EQ(l.offset, 0);
  // A row of the grid is a string with one character per column, so "10" sets column 0 and leaves
  // column 1 unset.
  EXPECT_TRUE(l.paintArea.Get(0, 0));
  ctx.assets["assets/spray.json"] = spray;

  auto bowl = std::make_shared<BowlTable>();
  ASSERT_TRUE(ReadAssetFields(*bowl, Json::parse(R"({"bowlLayer": {}})"), ctx));
  ctx.assets["assets/bowl.json"] = bowl;

  PaperTable recipe;
  // Each path resolves to the object stored in the context, so naming the spray twice gives the
  // same table, and steps 0 and 2 share one layer.
  ASSERT_TRUE(ReadAssetFields(recipe, Json::parse(R"({"toolTables": ["assets/spray.json", "assets/bowl.json", "assets/spray.json"]})"), ctx));
  EXPECT_EQ(recipe.StepCount(), 3);
  EXPECT_EQ(recipe.GetStepLayer(1)->Tool(), TypeOfTool::bowl);
  EXPECT_EQ(recipe.GetStepLayer(0), recipe.GetStepLayer(2));
}

// Every fault begins with the path to the offending value, down to list indexes, followed by what
// was expected there. Authors find their mistake by that path, so its form is part of the
// contract.
TEST(Recipe, AuthoredFaultsNameTheField) {
  struct Row {
    const char* asset;
    const char* fields;
    const char* fault;  // start of the first fault line
  };
  for (const Row& r : std::initializer_list<Row>{
           {"SprayTable", R"({"sprayLayer": {"texture": "textures/missing.png"}})", "/sprayLayer/texture: expected an existing texture"},
           {"SprayTable", R"({"sprayLayer": {"virtualPicture": 3}})", "/sprayLayer/virtualPicture: expected a PNG file path or null"},
           {"SprayTable", R"({"sprayLayer": {"texture": ""}})", "/sprayLayer/texture: expected an existing texture, found \"\""},
           {"SprayTable", R"({"sprayLayer": {"tool": "hand"}})", "/sprayLayer/tool: expected a field of SprayLayer"},
           {"SprayTable", R"({"sprayLayer": {"paintArea": {"width": 2, "height": 1, "cells": ["1"]}}})", "/sprayLayer/paintArea/cells/0: expected a row of 2"},
           {"HandTable", R"({"handLayer": {"offset": 1}})", "/handLayer/offset: expected a field of HandLayer"},
           {"BowlTable", R"({"bowlLayer": {"color": [1, 0, 0]}})", "/bowlLayer/color: expected a field of BowlLayer"},
           {"PaperTable", R"({"toolTables": ["assets/soft.json"]})", "/toolTables/0: expected an asset of type ToolTable"},
       }) {
    FakeReadContext ctx;
    ctx.assets["assets/soft.json"] = std::make_shared<PaintSoftValue>();
    const TypeInfo* type = Registry::Get().Find(r.asset);
    // The object is created through its registered type, so one loop serves each asset type in the
    // table.
    std::shared_ptr<Asset> asset = type->createAsset();
    EXPECT_FALSE(ReadAssetFields(*asset, Json::parse(r.fields), ctx)) << r.fields;
    ASSERT_FALSE(ctx.faults.empty()) << r.fields;
    // rfind with start position 0 can match only at the beginning, which makes this a prefix test.
    // The rest of the line may change without breaking the row.
    EXPECT_EQ(ctx.faults[0].rfind(r.fault, 0), 0u) << ctx.faults[0];
  }
}

// The loader checks what no single field can: every step names a table, and every spray
// step's layer names its brush settings.
TEST(Recipe, LoaderRefusesMissingTablesAndSpraysWithoutBrush) {
  contenttest::ContentFixture fx;
  // Empty fields are enough here, since the loader asks whether brush settings are named and not
  // what they hold.
  fx.Put("assets/brush.json", R"({"format":1,"type":"PaintSoftValue","fields":{}})");
  fx.Put("assets/with.json",
         R"({"format":1,"type":"SprayTable","fields":{"sprayLayer":{"paintSoftValue":"assets/brush.json"}}})");
  fx.Put("assets/without.json", R"({"format":1,"type":"SprayTable","fields":{"sprayLayer":{}}})");
  fx.Put("assets/hand.json", R"({"format":1,"type":"HandTable","fields":{}})");
  // The list entries sit on the file's second line, which is where the ":2:" in the expected
  // faults comes from. The hand table at index 1 names no brush and still passes, because the rule
  // applies to spray tables.
  fx.Put("assets/bad.json", R"({"format":1,"type":"PaperTable","fields":{"toolTables":[
    "assets/with.json", "assets/hand.json", null, "assets/without.json"]}})");
  fx.Put("assets/good.json", R"({"format":1,"type":"PaperTable","fields":{"toolTables":["assets/with.json"]}})");
  // Exact equality also proves that loading goes on after the first fault, reports both in list
  // order, and adds no others.
  EXPECT_EQ(fx.LoadFaults<PaperTable>("assets/bad.json"),
            (std::vector<std::string>{
                "assets/bad.json:2: /fields/toolTables/2: expected a tool table, found null",
                "assets/bad.json:2: /fields/toolTables/3: expected a spray table whose sprayLayer names a "
                "PaintSoftValue (the spray can reads it when the step opens), found \"assets/without.json\""}));
  EXPECT_TRUE(fx.LoadFaults<PaperTable>("assets/good.json").empty());
}

}  // namespace
}  // namespace sf
