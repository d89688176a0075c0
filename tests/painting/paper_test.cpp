/*
 * Plays the painting part of a level in a small scene built in code, and in one case from authored
 * JSON. A test lists recipe steps, builds a rig from them, starts the game and then moves on by
 * running frames, painting the sheet or asking for the next step. The sheet opens each step with a
 * tool, mask, preview and counted colour, while the slider target follows the progress. Spray
 * steps are ended by a test that runs every 1.5 s; the other kinds wait for an explicit request.
 * Checks read the scene, the log and the recorded opening times.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "flow/game_manager.h"
#include "flow/ui_manager.h"
#include "input/touch_controller.h"
#include "painting/bowl_tool.h"
#include "painting/hand_tool.h"
#include "painting/news_paper_open_anim.h"
#include "painting/news_paper_tool.h"
#include "painting/paper.h"
#include "painting/paper_manager.h"
#include "painting/scrapper_tool.h"
#include "painting/spray_tool.h"
#include "painting/stencil_tool.h"
#include "platform/core/engine.h"
#include "platform/store/store.h"
#include "platform/ui/widgets.h"
#include "tests/content/content_fixture.h"

namespace sf {
namespace {

// The sheet has 16 x 16 = 256 texels, which the painted shares below are worked out from: 8 rows
// are exactly half.
constexpr int kSheetSide = 16;
const Color kRed{1, 0, 0, 1};
const Color kGreen{0, 1, 0, 1};
const Color kBlue{0, 0, 1, 1};

// All textures are opaque white, so a mask made here covers the whole sheet, and the path is what
// tells one step's texture from another's.
TextureRef MakeTexture(const std::string& path) {
  return {path, std::make_shared<const Texture>(kSheetSide, kSheetSide, Rgba8{255, 255, 255, 255})};
}

// ---- recipe steps ----

void Pictures(TextureLayer& layer, const std::string& name) {
  // The step name ends up in both paths, so a test can tell which step is open: "s0" gives
  // masks/s0.png and previews/s0.png.
  layer.texture = MakeTexture("masks/" + name + ".png");
  layer.virtualPicture = MakeTexture("previews/" + name + ".png");
}

// A grid-mode spray step over a 3 x 2 area whose first `trueCells` cells must be sprayed.
std::shared_ptr<SprayTable> GridSpray(const std::string& name, int trueCells, Color color = kRed,
                                      bool removeAllSymbol = false) {
  auto t = std::make_shared<SprayTable>();
  t->name = name;
  SprayLayer& l = t->sprayLayer;
  Pictures(l, name);
  l.color = color;
  l.paintSoftValue = std::make_shared<PaintSoftValue>();
  // These differ from the values the rig gives its own spheres, so a test can see whether a tool
  // took its brush from the layer.
  l.paintSoftValue->radius = 0.4f;
  l.paintSoftValue->opacity = 0.7f;
  l.paintSoftValue->hardness = 0.9f;
  l.paintArea = BoolGrid(3, 2);
  // Cells are filled row by row: 4 gives the three cells of row 0 and then column 0 of row 1. With
  // 0 no cell is left to spray, so only the paint on the sheet decides when the step is full.
  for (int i = 0; i < trueCells; ++i) l.paintArea.Set(i % 3, i / 3, true);
  l.removeAllSymbol = removeAllSymbol;
  return t;
}

std::shared_ptr<SprayTable> ShareSpray(const std::string& name, float ratio, Color color = kRed,
                                       bool removeAllSymbol = false) {
  // All six cells stay set, but the layer is switched to be judged by the share of its colour on
  // the sheet instead of by the grid.
  auto t = GridSpray(name, 6, color, removeAllSymbol);
  t->sprayLayer.useRatio = true;
  t->sprayLayer.ratio = ratio;
  return t;
}

// No brush settings are given here, only a colour, so the hand is expected to keep the sphere
// radius it already has.
std::shared_ptr<ToolTable> HandStep(const std::string& name, Color color = kGreen) {
  auto t = std::make_shared<HandTable>();
  t->name = name;
  Pictures(t->handLayer, name);
  t->handLayer.color = color;
  return t;
}
std::shared_ptr<ToolTable> ScrapperStep(const std::string& name) {
  auto t = std::make_shared<ScrapperTable>();
  Pictures(t->scrapperLayer, name);
  t->scrapperLayer.color = kBlue;
  return t;
}
std::shared_ptr<ToolTable> NewsPaperStep(const std::string& name) {
  auto t = std::make_shared<NewsPaperTable>();
  Pictures(t->newsPaperLayer, name);
  t->newsPaperLayer.color = kBlue;
  return t;
}
// Neither this step nor the stencil one sets a colour; the recipe walk expects black to be counted
// for the bowl.
std::shared_ptr<ToolTable> BowlStep(const std::string& name) {
  auto t = std::make_shared<BowlTable>();
  Pictures(t->bowlLayer, name);
  return t;
}
std::shared_ptr<ToolTable> StencilStep(const std::string& name) {
  auto t = std::make_shared<StencilTable>();
  Pictures(t->stencilLayer, name);
  return t;
}

// ---- the level scene ----

struct RigOptions {
  std::vector<std::shared_ptr<ToolTable>> steps;
  // Tools per kind, placed below the tool controller.
  std::map<TypeOfTool, int> tools{{TypeOfTool::spray, 1}, {TypeOfTool::hand, 1}, {TypeOfTool::scrapper, 1},
                                  {TypeOfTool::newsPaper, 1}, {TypeOfTool::bowl, 1}, {TypeOfTool::stencil, 1}};
  // When false, the rig's ui, slider and caption stay null, and Target() must not be called.
  bool uiManager = true;
  int symbolsPerHolder = 2;
};

// A level scene built as the game lays one out: both hubs, the touch controller, the paper
// manager with the level's painting objects, the sheet with its symbol holders and finish
// animation, and a tool controller with the tools. Tools sit far from the sheet so that their
// paint spheres never reach it.
struct PaperRig {
  // Declared before the engine, which is constructed with it, so that it also outlives the engine
  // when the rig is destroyed.
  MemoryStore store;
  // Each frame advances 0.25 s, so a 1.5 s tick is six frames. Quarters are exact in binary, which
  // lets tests compare time differences for equality.
  Engine engine{store, std::make_unique<FixedClock>(0.25f)};
  RigOptions options;
  std::shared_ptr<PaperTable> recipe = std::make_shared<PaperTable>();

  // These pointers do not own anything: Build fills them with objects of the scene while the
  // constructor starts the engine, and they are good only as long as that scene is.
  GameManager* gm = nullptr;
  UIManager* ui = nullptr;
  Slider* slider = nullptr;
  Text* caption = nullptr;
  TouchController* touch = nullptr;
  PaperManager* manager = nullptr;
  Paper* paper = nullptr;
  ToolController* controller = nullptr;
  Paintable* sheet = nullptr;
  PaintMask* mask = nullptr;
  SpriteDisplay* preview = nullptr;
  CountedColor* counted = nullptr;
  SymbolController* bowlSymbols = nullptr;
  SymbolController* stencilSymbols = nullptr;
  Animator* finishAnim = nullptr;
  std::map<TypeOfTool, std::vector<PaintTool*>> tools;

  int completePaints = 0;
  std::vector<double> openings;  // game time of every opening (openNextStep)

  // The recipe must be complete before the engine boots, because Build hands it to the paper
  // manager. The build callback and the listeners capture this, so a rig has to stay where it was
  // constructed.
  explicit PaperRig(RigOptions o) : options(std::move(o)) {
    recipe->name = "Paper";
    recipe->toolTables = options.steps;
    engine.SetBuildList({{"level", [this](Scene& s) { Build(s); }}});
    engine.Boot();
    engine.Frame();  // first frames: the sheet copies the objects and sizes the slider
  }

  // Makes a holder whose symbols all start hidden with their animators off. Tests show some of
  // them with OpenBowlSymbol and later take an enabled animator as the sign that a symbol was
  // cleared.
  SymbolController* Holder(Scene& s, const std::string& name) {
    auto* holder = s.CreateObject(name)->AddComponent<SymbolController>();
    for (int i = 0; i < options.symbolsPerHolder; ++i) {
      GameObject* o = s.CreateObject(name + std::to_string(i));
      auto* anim = o->AddComponent<Animator>();
      anim->SetEnabled(false);
      auto* symbol = o->AddComponent<SymbolTool>();
      symbol->animator = anim;
      o->SetActive(false);
      holder->symbolTools.push_back(symbol);
    }
    return holder;
  }

  PaintTool* AddTool(Scene& s, GameObject* parent, TypeOfTool kind, int i) {
    GameObject* o = s.CreateObject(std::string(TypeOfToolName(kind)) + std::to_string(i), parent);
    o->SetLocalPosition({0, 0, 50});
    PaintTool* tool = nullptr;
    // Puts a sphere on the tool's own object and returns the tool with its exact type, so that one
    // helper serves all four sphere tools and the result still converts to PaintTool*.
    auto withSphere = [&](auto* t) {
      auto* sphere = o->AddComponent<PaintSphere>();
      // Unlike the 0.4 of the spray layers, so a hand that still has 0.05 after opening is known
      // to have kept its own brush.
      sphere->radius = 0.05f;
      t->vyrPaintSphere = sphere;
      return t;
    };
    switch (kind) {
      case TypeOfTool::spray: tool = withSphere(o->AddComponent<Spray>()); break;
      case TypeOfTool::hand: tool = withSphere(o->AddComponent<Hand>()); break;
      case TypeOfTool::scrapper: tool = withSphere(o->AddComponent<Scrapper>()); break;
      case TypeOfTool::newsPaper: tool = withSphere(o->AddComponent<NewsPaper>()); break;
      case TypeOfTool::bowl: tool = o->AddComponent<Bowl>(); break;
      case TypeOfTool::stencil: tool = o->AddComponent<Stencil>(); break;
      // There is no brush tool to build, so asking for one in the options would put a null entry
      // into its list.
      case TypeOfTool::brush: break;
    }
    // Tools start hidden, so one that is active later was shown by the sheet or by an event list,
    // not by the set-up.
    o->SetActive(false);
    return tool;
  }

  void Build(Scene& s) {
    gm = s.CreateObject("Game")->AddComponent<GameManager>();
    // Counts the completions instead of noting just one, so that tests can tell a picture
    // completed once from one completed twice.
    gm->gameEvents.onCompletePaint.AddListener(nullptr, "Note", [this] { ++completePaints; });
    if (options.uiManager) {
      GameObject* canvas = s.CreateObject("Canvas");
      ui = canvas->AddComponent<UIManager>();
      GameObject* bar = s.CreateObject("Steps", canvas);
      slider = bar->AddComponent<Slider>();
      caption = s.CreateObject("Caption", bar)->AddComponent<Text>();
      ui->sliderController.slider = slider;
      ui->sliderController.fillText = caption;
    }
    touch = s.CreateObject("Touch")->AddComponent<TouchController>();

    GameObject* sheetObject = s.CreateObject("Sheet");
    sheet = sheetObject->AddComponent<Paintable>();
    sheet->resolution = {kSheetSide, kSheetSide};
    mask = sheetObject->AddComponent<PaintMask>();
    mask->paintable = sheet;
    auto* colorCounter = sheetObject->AddComponent<ColorCounter>();
    colorCounter->paintable = sheet;
    counted = sheetObject->AddComponent<CountedColor>();
    counted->counter = colorCounter;
    preview = s.CreateObject("Preview")->AddComponent<SpriteDisplay>();

    GameObject* toolRoot = s.CreateObject("Tools");
    controller = toolRoot->AddComponent<ToolController>();
    for (auto [kind, count] : options.tools) {
      ToolList list;
      list.ToolName = TypeOfToolName(kind);
      list.typeOfTool = kind;
      for (int i = 0; i < count; ++i) {
        PaintTool* t = AddTool(s, toolRoot, kind, i);
        list.tool.emplace_back(t);
        // Kept in the same order as the controller's list, so tools[kind][i] is the tool at index
        // i there.
        tools[kind].push_back(t);
      }
      controller->toolLists.push_back(list);
    }

    manager = s.CreateObject("PaperManager")->AddComponent<PaperManager>();
    // Only the manager gets these references. The sheet is expected to copy them on its first
    // frame, which is why the constructor runs a frame before a test looks at the sheet.
    manager->levelObjects.toolController = controller;
    manager->levelObjects.paperTable = recipe;
    manager->levelObjects.vyrMask = mask;
    manager->levelObjects.virtualTexture = preview;
    manager->levelObjects.colorCounter = colorCounter;
    manager->levelObjects.colorLayer = counted;

    GameObject* paperObject = s.CreateObject("Paper");
    bowlSymbols = Holder(s, "BowlSymbols");
    stencilSymbols = Holder(s, "StencilSymbols");
    finishAnim = paperObject->AddComponent<Animator>();
    // Off from the start, so finding it enabled shows that the picture has completed.
    finishAnim->SetEnabled(false);
    paper = paperObject->AddComponent<Paper>();
    paper->symbolBowl = bowlSymbols;
    paper->symbolStencil = stencilSymbols;
    paper->finishAnim = finishAnim;
    // One entry per opening, including a repeated opening of the same step, which currentStep
    // alone would not reveal.
    paper->openNextStep.AddListener(nullptr, "Note", [this] { openings.push_back(engine.time()); });
  }

  // The start button's press; the sheet opens step 0.
  void StartGame() { gm->InvokeStartGame(); }
  // Runs one frame with a single touch and then clears the touches without running another, so the
  // next frame started by the test sees no finger.
  void Press(TouchPhase phase) {
    engine.input().SetTouches({Touch{phase, {100, 100}, {}}});
    engine.Frame();
    engine.input().SetTouches({});
  }
  // Paints the whole sheet in one colour, as a player covering every part would.
  void PaintAll(Color c) { sheet->surface().Fill(ToRgba8(PaintColor{c.r, c.g, c.b, c.a})); }
  PaintTool* Active() const { return paper->levelObjects.activeTool.Get(); }
  // Null when no step is open or when the open layer is not a spray layer, so check it before use.
  SprayLayer* OpenSpray() const { return dynamic_cast<SprayLayer*>(paper->textureLayer()); }
  // Where the slider is heading, not the value it shows: it jumps as soon as a step is opened or
  // ended, while the slider still has to glide there. It needs the interface hub.
  float Target() const { return ui->sliderController.targetValue(); }
  bool PreviewShown() const { return preview->gameObject().activeSelf(); }
  // Empties the engine's log and keeps just the lines that begin with "Paint". Each line is
  // therefore answered once, and tests also call this merely to throw away what was logged so far.
  std::vector<std::string> PaintLines() {
    std::vector<std::string> out;
    for (std::string& line : engine.TakeLog())
      if (line.rfind("Paint", 0) == 0) out.push_back(line);
    return out;
  }
  // Runs frames until the open step changes (or `seconds` pass); answers the time taken.
  double RunUntilStepChanges(double seconds) {
    // If no step opens, the answer is about the full limit. Callers therefore pass 2.0 and require
    // at most 1.5, which a run without an opening fails. The small tolerance in the loop keeps
    // rounding from adding a frame.
    const double start = engine.time();
    const size_t before = openings.size();
    while (openings.size() == before && engine.time() - start < seconds - 1e-9) engine.Frame();
    return engine.time() - start;
  }
};

RigOptions Recipe(std::vector<std::shared_ptr<ToolTable>> steps) {
  RigOptions o;
  o.steps = std::move(steps);
  return o;
}

// ---- the road of one level ----

TEST(Paper, FirstFrameSizesTheSliderAndWaitsForTheStart) {
  PaperRig rig(Recipe({GridSpray("s0", 4), HandStep("h1"), BowlStep("b2"), StencilStep("t3")}));
  EXPECT_EQ(rig.paper->lengthStep, 4);
  EXPECT_EQ(rig.slider->maxValue, 4);
  EXPECT_EQ(rig.caption->text, "0/4");
  EXPECT_EQ(rig.paper->levelObjects.paperTable, rig.recipe) << "the record was copied from the manager";
  EXPECT_EQ(rig.paper->textureLayer(), nullptr);
  // Twenty frames, longer than three tick periods, so a test that was already running would have
  // logged something.
  rig.engine.RunSeconds(5);
  EXPECT_TRUE(rig.PaintLines().empty()) << "no test runs before a step is open";
  EXPECT_TRUE(rig.openings.empty());
}

TEST(Paper, RecipeWalksThroughEveryKindAndCompletesOnce) {
  PaperRig rig(Recipe({GridSpray("s0", 4), HandStep("h1", kGreen), BowlStep("b2"), StencilStep("t3")}));
  rig.StartGame();

  // Step 0: the spray takes the layer's colour and brush settings and is shown.
  ASSERT_NE(rig.OpenSpray(), nullptr);
  EXPECT_EQ(rig.paper->currentStep, 0);
  // Lists hand out their first tool first, so step 0 gets index 0.
  PaintTool* spray = rig.tools[TypeOfTool::spray][0];
  EXPECT_EQ(rig.Active(), spray);
  EXPECT_TRUE(spray->gameObject().activeSelf());
  PaintSphere* sphere = static_cast<Spray*>(spray)->vyrPaintSphere.Get();
  EXPECT_EQ(sphere->color, kRed);
  EXPECT_FLOAT_EQ(sphere->radius, 0.4f);
  EXPECT_FLOAT_EQ(sphere->opacity, 0.7f);
  EXPECT_FLOAT_EQ(sphere->hardness, 0.9f);
  EXPECT_EQ(rig.mask->texture.path, "masks/s0.png");
  EXPECT_TRUE(rig.sheet->surface().hasMask());
  EXPECT_EQ(rig.preview->sprite.path, "previews/s0.png");
  EXPECT_TRUE(rig.PreviewShown());
  EXPECT_EQ(rig.counted->color, kRed);
  // The target is the number of steps already finished, so it is still 0 here and becomes 1 when
  // step 1 opens.
  EXPECT_EQ(rig.Target(), 0) << "opening step 0 does not move the slider";

  // The first touch hides the preview.
  rig.Press(TouchPhase::Began);
  EXPECT_FALSE(rig.PreviewShown());

  // The cells alone no longer end it: the part must look painted. Once it does, the next
  // tick ends the step.
  for (int c = 0; c < 3; ++c) rig.OpenSpray()->SetCells(0, c, false);
  // Row 0 is now cleared and one of the four cells is left. Two tick periods pass over a sheet
  // that is still white.
  rig.engine.RunSeconds(3.0);
  EXPECT_EQ(rig.paper->currentStep, 0) << "cleared cells over an unpainted part";
  rig.PaintAll(kRed);
  EXPECT_EQ(rig.paper->currentStep, 0) << "only the periodic test ends a spray step";
  // The next tick can be at most one period of 1.5 s away, wherever in the period the paint was
  // put on.
  EXPECT_LE(rig.RunUntilStepChanges(2.0), 1.5);
  EXPECT_FALSE(rig.PaintLines().empty());

  // Step 1: the hand takes the colour and keeps its own brush; the spray is hidden.
  EXPECT_EQ(rig.paper->currentStep, 1);
  EXPECT_FALSE(spray->gameObject().activeSelf());
  auto* hand = static_cast<Hand*>(rig.tools[TypeOfTool::hand][0]);
  EXPECT_EQ(rig.Active(), hand);
  EXPECT_EQ(hand->vyrPaintSphere->color, kGreen);
  EXPECT_FLOAT_EQ(hand->vyrPaintSphere->radius, 0.05f);
  EXPECT_EQ(rig.counted->color, kGreen);
  EXPECT_TRUE(rig.PreviewShown()) << "every opening shows its preview";
  EXPECT_EQ(rig.Target(), 1);
  Json state = DumpState(*rig.paper);
  EXPECT_EQ(state["currentStep"], 1);
  EXPECT_EQ(state["lengthStep"], 4);
  EXPECT_EQ(state["textureLayer"], "hand");
  EXPECT_EQ(state["activeTool"], DescribeObject(&hand->gameObject()));
  // Four tick periods; a hand step neither ends nor logs in them, because it waits for an explicit
  // request.
  rig.engine.RunSeconds(6);
  EXPECT_EQ(rig.paper->currentStep, 1) << "ticks never end a hand step";
  EXPECT_TRUE(rig.PaintLines().empty()) << "ticks on other layers do nothing";

  // Step 2: a drag arriving ends the hand step; the bowl counts black.
  rig.paper->NextStep();
  EXPECT_EQ(rig.paper->currentStep, 2);
  EXPECT_EQ(rig.Active(), rig.tools[TypeOfTool::bowl][0]);
  EXPECT_EQ(rig.counted->color, Color::Black());
  EXPECT_EQ(rig.Target(), 2);

  // Step 3, the last: the stencil's finish animation ends it and the slider fills.
  rig.paper->NextStep();
  auto* stencil = static_cast<Stencil*>(rig.tools[TypeOfTool::stencil][0]);
  EXPECT_EQ(rig.Active(), stencil);
  EXPECT_EQ(rig.Target(), 3);
  // Running the stencil's finish leads to the sheet's end of step. No step follows, so the target
  // goes from 3 to the full 4 instead of opening anything.
  stencil->InvokeFinishAnim();
  EXPECT_EQ(rig.paper->currentStep, 3) << "the last step has no next one to open";
  EXPECT_EQ(rig.Target(), 4);
  EXPECT_EQ(rig.caption->text, "4/4");
  EXPECT_EQ(rig.completePaints, 0) << "complete only once the glide lands";
  rig.engine.RunSeconds(5);
  EXPECT_EQ(rig.completePaints, 1);
  EXPECT_TRUE(rig.finishAnim->enabled());
  EXPECT_FALSE(rig.controller->gameObject().activeSelf());
  // The tool hangs below the controller, so switching off the controller hides it whatever its own
  // flag says.
  EXPECT_FALSE(stencil->gameObject().activeInHierarchy());

  // Later end requests repeat the fill; the picture completes once.
  rig.paper->NextStep();
  rig.engine.RunSeconds(3);
  EXPECT_EQ(rig.completePaints, 1);
  EXPECT_EQ(rig.Target(), 4);
}

TEST(Paper, SliderTargetRisesOncePerLaterStepAndFillsAtTheEnd) {
  for (int n : {1, 2, 5}) {
    std::vector<std::shared_ptr<ToolTable>> steps;
    // Hand steps are not ended by ticks, so each NextStep call below accounts for exactly one
    // change of the target.
    for (int i = 0; i < n; ++i) steps.push_back(HandStep("h" + std::to_string(i)));
    PaperRig rig(Recipe(steps));
    rig.StartGame();
    std::vector<float> targets{rig.Target()};
    for (int i = 0; i < n; ++i) {
      rig.paper->NextStep();
      targets.push_back(rig.Target());
    }
    std::vector<float> expected;
    for (int i = 0; i < n; ++i) expected.push_back(static_cast<float>(i));
    // The last request has no step to open and fills the slider instead. For two steps the targets
    // run 0, 1, 2: the start, the second opening, the fill.
    expected.push_back(static_cast<float>(n));
    EXPECT_EQ(targets, expected) << n << " steps";
  }
}

// ---- the periodic test ----

// Whole-game tests see the open layer through the sheet's dump: its kind, live cells (rows
// as authored grids are written), counters, isPainting as the log line says, press time.
TEST(Paper, DumpsShowTheOpenLayersRunTimeValues) {
  PaperRig rig(Recipe({GridSpray("s0", 5), HandStep("h1")}));
  EXPECT_EQ(DumpState(*rig.paper)["currentLayer"], Json(nullptr));
  rig.StartGame();
  // The periodic routine first sees the new layer at the end of this frame, so the 1.5 s below
  // reach exactly its first tick.
  rig.engine.Frame();
  rig.PaintLines();
  // Five cells are authored as "111" and "110". Clearing row 0, column 0 leaves "011" and "110",
  // hence a counter of 4.
  rig.OpenSpray()->SetCells(0, 0, false);
  rig.engine.RunSeconds(1.5);
  rig.PaintLines();
  Json layer = DumpState(*rig.paper)["currentLayer"];
  EXPECT_EQ(layer["tool"], "spray");
  EXPECT_EQ(layer["cells"], Json::array({"011", "110"}));
  EXPECT_EQ(layer["counter"], 4);
  EXPECT_EQ(layer["keepCounter"], 4);
  EXPECT_EQ(layer["keepRatio"], 0);
  EXPECT_FLOAT_EQ(layer["pressTime"].get<float>(), 0.3f);
  // The coverage moved at this test (none kept before); the next tick's line says so.
  EXPECT_EQ(layer["isPainting"], true);
  // A tick logs what the previous test found and then tests again. The line is therefore PaintTrue
  // for the earlier change, while the dump already holds the new result, false.
  rig.engine.RunSeconds(1.5);
  EXPECT_EQ(rig.PaintLines(), std::vector<std::string>{"PaintTrue"});
  EXPECT_EQ(DumpState(*rig.paper)["currentLayer"]["isPainting"], false);
}

TEST(Paper, SprayTicksLogAndToggleThePreviewByTheLastChange) {
  PaperRig rig(Recipe({GridSpray("s0", 5), HandStep("h1")}));
  rig.StartGame();
  rig.engine.Frame();  // the routine sees the layer at this frame's end; ticks count from here
  rig.PaintLines();
  // Hides the preview, so that its return at the first tick can be seen. The extra frame shifts
  // each 1.5 s run below by 0.25 s, and each still holds one tick.
  rig.Press(TouchPhase::Began);
  ASSERT_FALSE(rig.PreviewShown());

  // Each tick reads what the previous test saw: the first test of a fresh layer compares
  // 5 cells with none kept, the next sees no change, the one after sees a cell cleared.
  rig.engine.RunSeconds(1.5);
  EXPECT_EQ(rig.PaintLines(), std::vector<std::string>{"PaintFalse"});
  EXPECT_TRUE(rig.PreviewShown());
  rig.engine.RunSeconds(1.5);
  EXPECT_EQ(rig.PaintLines(), std::vector<std::string>{"PaintTrue"});
  EXPECT_FALSE(rig.PreviewShown());
  // Cleared after the second tick. The third still logs PaintFalse from the test before and only
  // then notices that 5 cells became 4, so PaintTrue comes with the fourth.
  rig.OpenSpray()->SetCells(0, 0, false);
  rig.engine.RunSeconds(1.5);
  EXPECT_EQ(rig.PaintLines(), std::vector<std::string>{"PaintFalse"});
  EXPECT_TRUE(rig.PreviewShown());
  rig.engine.RunSeconds(1.5);
  EXPECT_EQ(rig.PaintLines(), std::vector<std::string>{"PaintTrue"});
  EXPECT_FALSE(rig.PreviewShown());
  EXPECT_EQ(rig.paper->currentStep, 0);
}

// Paints the first `rows` rows of the sheet red, as strokes across it would.
void PaintRows(PaperRig& rig, int rows) {
  // Works on a copy and puts the whole texture back, so paint already on the other rows is kept.
  Texture t = rig.sheet->GetTexture();
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < kSheetSide; ++x) t.Set(x, y, Rgba8{255, 0, 0, 255});
  rig.sheet->surface().SetTexture(std::move(t));
}

TEST(Paper, ThePreviewComesBackWithOnlyWhatIsLeftToPaint) {
  PaperRig rig(Recipe({GridSpray("s0", 6), HandStep("h1")}));
  rig.StartGame();
  rig.engine.Frame();
  rig.Press(TouchPhase::Began);
  PaintRows(rig, 8);
  // Each tick shows what the test before it saw: the first saw the paint move, the second
  // saw it stand still.
  rig.engine.RunSeconds(3.0);
  // Hidden at the second tick, which acts on the movement that the first tick found.
  EXPECT_FALSE(rig.PreviewShown());
  EXPECT_FLOAT_EQ(DumpState(*rig.paper)["paintedShare"].get<float>(), 0.5f);
  rig.engine.RunSeconds(1.5);  // it stood still since: the preview is back
  ASSERT_TRUE(rig.PreviewShown());
  const Texture* left = rig.preview->sprite.get();
  ASSERT_NE(left, nullptr);
  // Row 2 is among the painted rows 0 to 7 and row 12 is not. The texture is cut down to the
  // unpainted part, yet it keeps the path of the authored preview.
  EXPECT_EQ(left->At(3, 2), Rgba8{}) << "painted: nothing shown";
  EXPECT_EQ(left->At(3, 12), (Rgba8{255, 255, 255, 255})) << "still to paint: the preview";
  EXPECT_EQ(rig.preview->sprite.path, "previews/s0.png");
}

TEST(Paper, AnEndedSprayPartFillsInWithinAFewFrames) {
  PaperRig rig(Recipe({GridSpray("s0", 6), HandStep("h1")}));
  rig.StartGame();
  // 250 of the 256 texels: past the share that looks painted, not the whole part.
  Texture t = rig.sheet->GetTexture();
  // Fills rows 0 to 14, which is 240 texels, and ten more in row 15. The texel at (15, 15) stays
  // white and shows later whether the fill reached the rest. The six grid cells are never cleared:
  // the paint alone ends the step.
  for (int i = 0; i < 250; ++i) t.Set(i % kSheetSide, i / kSheetSide, Rgba8{255, 0, 0, 255});
  rig.sheet->surface().SetTexture(std::move(t));
  rig.RunUntilStepChanges(2.0);
  ASSERT_EQ(rig.paper->currentStep, 1);
  const double endedAt = rig.engine.time();
  // The step has already changed, but the fill takes some frames, so the last corner is not red
  // yet.
  EXPECT_NE(rig.sheet->GetTexture().At(15, 15), (Rgba8{255, 0, 0, 255}));
  while (DumpState(*rig.paper)["filling"].get<bool>() && rig.engine.time() - endedAt < 1) rig.engine.Frame();
  EXPECT_LE(rig.engine.time() - endedAt, Paper::kFillDuration + 1e-6);
  EXPECT_EQ(rig.sheet->GetTexture().At(15, 15), (Rgba8{255, 0, 0, 255}));
  const Json parts = DumpState(*rig.paper)["endedParts"];
  ASSERT_EQ(parts.size(), 1u);
  // The share is recorded at the moment the step ended, 250 / 256 or about 0.977, and once more
  // after the fill, when it is whole.
  EXPECT_FLOAT_EQ(parts[0]["atEnd"].get<float>(), 250.0f / 256.0f);
  EXPECT_EQ(parts[0]["afterFill"], 1.0);
}

TEST(Paper, ShareModeSprayEndsAtTheTickAfterTheShareIsReached) {
  PaperRig rig(Recipe({ShareSpray("s0", 0.5f, kRed), HandStep("h1")}));
  rig.StartGame();
  // Three tick periods with no red on the sheet, so the share stays below the 0.5 asked for.
  rig.engine.RunSeconds(4.5);
  EXPECT_EQ(rig.paper->currentStep, 0) << "a white sheet has no red share";
  rig.sheet->surface().Fill(Rgba8{255, 0, 0, 255});
  ASSERT_FLOAT_EQ(rig.counted->ratio(), 1.0f);
  EXPECT_LE(rig.RunUntilStepChanges(2.0), 1.5);
  EXPECT_EQ(rig.paper->currentStep, 1);
}

TEST(Paper, TicksKeepTheirPhaseAcrossOpenings) {
  // The ticks count from the first opening, so a full spray step opened 1 s later ends
  // half a second after it opens.
  PaperRig rig(Recipe({HandStep("h0"), GridSpray("s1", 0), HandStep("h2")}));
  // Painted before the start, so the spray step with no cells is already full when it opens and
  // only waits for a tick.
  rig.PaintAll(kRed);
  rig.StartGame();
  rig.engine.RunSeconds(1.0);
  rig.paper->NextStep();
  ASSERT_EQ(rig.paper->currentStep, 1);
  const double waited = rig.RunUntilStepChanges(2.0);
  EXPECT_EQ(rig.paper->currentStep, 2);
  // The step opens 1.0 s after the start and the tick is due near 1.5 s. The bounds leave one
  // frame of play on either side and rule out a new 1.5 s count from this opening.
  EXPECT_GT(waited, 0.25);
  EXPECT_LE(waited, 0.75);
}

TEST(Paper, TicksNeverEndOtherKinds) {
  for (auto step : {HandStep("h"), ScrapperStep("c"), NewsPaperStep("n"), BowlStep("b"), StencilStep("t")}) {
    PaperRig rig(Recipe({step}));
    rig.StartGame();
    // Five tick periods, so a tick that acted on any of these kinds would have had several
    // chances.
    rig.engine.RunSeconds(7.5);
    EXPECT_EQ(rig.Target(), 0) << TypeOfToolName(step->GetLayer()->Tool());
    EXPECT_TRUE(rig.PaintLines().empty());
    EXPECT_EQ(rig.completePaints, 0);
  }
}

TEST(Paper, TicksGoOnAfterTheLastSprayStepAndCompleteOnce) {
  PaperRig rig(Recipe({HandStep("h0"), GridSpray("s1", 0)}));
  rig.PaintAll(kRed);
  rig.StartGame();
  rig.paper->NextStep();
  rig.engine.RunSeconds(1.75);  // the ticks count from the frame after the start
  EXPECT_EQ(rig.Target(), 2) << "the full last step asked for the fill";
  rig.engine.RunSeconds(6);
  // Ticks fall 1.75, 3.25, 4.75, 6.25 and 7.75 s after the start, which makes five lines. Each
  // finds the last step full again, yet there is still one completion and no further opening.
  EXPECT_EQ(rig.PaintLines().size(), 5u) << "the ticks go on";
  EXPECT_EQ(rig.completePaints, 1);
  EXPECT_EQ(rig.openings.size(), 2u);
}

// ---- symbols cleared before the next step ----

TEST(Paper, ClearingSymbolsOpensTheNextStepOneSecondLater) {
  PaperRig rig(Recipe({GridSpray("s0", 0, kRed, /*removeAllSymbol=*/true), HandStep("h1"), HandStep("h2")}));
  // Shows one of the two bowl symbols and both stencil symbols. The second bowl symbol stays
  // hidden, to check that clearing passes over it.
  rig.bowlSymbols->OpenBowlSymbol(nullptr);
  rig.stencilSymbols->OpenBowlSymbol(nullptr);
  rig.stencilSymbols->OpenBowlSymbol(nullptr);
  rig.PaintAll(kRed);
  rig.StartGame();

  double clearedAt = -1;
  while (clearedAt < 0 && rig.engine.time() < 3) {
    rig.engine.Frame();
    // The clear starts the animators of the shown symbols, so the first frame that finds this one
    // enabled is the moment the one-second wait begins.
    if (rig.bowlSymbols->symbolTools[0]->animator->enabled()) clearedAt = rig.engine.time();
  }
  ASSERT_GE(clearedAt, 0) << "the full layer's tick clears the symbols";
  EXPECT_TRUE(rig.stencilSymbols->symbolTools[0]->animator->enabled());
  EXPECT_TRUE(rig.stencilSymbols->symbolTools[1]->animator->enabled());
  EXPECT_FALSE(rig.bowlSymbols->symbolTools[1]->animator->enabled()) << "a hidden symbol stays hidden";
  EXPECT_EQ(rig.paper->currentStep, 0);
  EXPECT_EQ(rig.Target(), 0) << "no rise before the opening";

  // A second end request while the opening is pending must not skip a step.
  rig.paper->NextStep();
  // Three frames of the wait; the fourth, below, completes the second. A request that restarted
  // the wait or opened at once would fail one of the checks on either side.
  rig.engine.RunSeconds(0.75);
  EXPECT_EQ(rig.paper->currentStep, 0);
  rig.engine.Frame();
  EXPECT_EQ(rig.paper->currentStep, 1);
  EXPECT_DOUBLE_EQ(rig.openings.back() - clearedAt, 1.0);
  EXPECT_EQ(rig.Target(), 1);
  rig.engine.RunSeconds(3);
  EXPECT_EQ(rig.paper->currentStep, 1);
  // Two openings, steps 0 and 1, show that the extra request was dropped and not saved up for step
  // 2.
  EXPECT_EQ(rig.openings.size(), 2u);
}

TEST(Paper, OneStepRecipeFillsAtOnceOrAfterTheClear) {
  struct Row {
    bool removeAllSymbol;
    double fillDelay;
  };
  for (Row r : {Row{false, 0.0}, Row{true, 1.0}}) {
    // A share of 0 on a red sheet is reached from the outset, so the first tick ends the step.
    PaperRig rig(Recipe({ShareSpray("s0", 0.0f, kRed, r.removeAllSymbol)}));
    rig.PaintAll(kRed);
    rig.StartGame();
    EXPECT_EQ(rig.Target(), 0);
    double endedAt = -1, filledAt = -1;
    while (filledAt < 0 && rig.engine.time() < 5) {
      rig.engine.Frame();
      // The first Paint line marks the tick that ends the step. It is looked for before the target
      // within the same frame, so an immediate fill measures as a delay of 0. The one-second wait
      // applies even though no symbol was shown in this test.
      if (endedAt < 0 && rig.PaintLines().size() == 1) endedAt = rig.engine.time();
      if (rig.Target() == 1) filledAt = rig.engine.time();
    }
    ASSERT_GE(filledAt, 0);
    EXPECT_DOUBLE_EQ(filledAt - endedAt, r.fillDelay) << "remove " << r.removeAllSymbol;
    EXPECT_EQ(rig.openings.size(), 1u);
  }
}

// ---- tools ----

TEST(Paper, ThreeToolsServeFourStepsOfAKind) {
  RigOptions o = Recipe({HandStep("h0"), HandStep("h1"), HandStep("h2"), HandStep("h3")});
  o.tools[TypeOfTool::hand] = 3;
  PaperRig rig(o);
  const auto& hands = rig.tools[TypeOfTool::hand];
  // Counts the third hand's enables through a newspaper-style opening on its object.
  int enables = 0;
  auto* opening = hands[2]->gameObject().AddComponent<OpenNewspaperAnim>();
  opening->onEnable.AddListener(nullptr, "Note", [&] { ++enables; });

  rig.StartGame();
  std::vector<PaintTool*> served{rig.Active()};
  for (int i = 0; i < 3; ++i) {
    rig.paper->NextStep();
    served.push_back(rig.Active());
  }
  // The fourth step finds no fourth hand and is given the last one again.
  EXPECT_EQ(served, (std::vector<PaintTool*>{hands[0], hands[1], hands[2], hands[2]}));
  EXPECT_FALSE(hands[0]->gameObject().activeSelf());
  EXPECT_FALSE(hands[1]->gameObject().activeSelf());
  EXPECT_TRUE(hands[2]->gameObject().activeSelf());
  // The third hand serves steps 2 and 3. It is enabled twice only if it is switched off in
  // between, which lets whatever listens to its enabling run for both steps.
  EXPECT_EQ(enables, 2) << "a tool serving two steps in a row is hidden and shown again";
}

TEST(ToolList, HandsOutFirstThenNextThenTheLastAgain) {
  struct Row {
    int tools;
    int32_t counter;
    std::vector<int32_t> indices;
  };
  // The first answer is index 0 whatever the counter holds; later ones follow the counter, kept
  // within the list. From -2 the counts -2, -1, 0, 1, 2 give 0, 0, 0, 1, 2. Starting at INT32_MAX
  // the second answer must be the last index, 1, so the counter may not wrap to a negative.
  for (const Row& r : std::initializer_list<Row>{{3, 0, {0, 1, 2, 2, 2}},
                                                 {3, 5, {0, 2, 2}},
                                                 {1, 0, {0, 0, 0}},
                                                 {3, -2, {0, 0, 0, 1, 2}},
                                                 {2, INT32_MAX, {0, 1, 1}}}) {
    ToolList list;
    // The entries are empty references; only the indices matter here.
    list.tool.resize(static_cast<size_t>(r.tools));
    list.counter = r.counter;
    std::vector<int32_t> got;
    for (size_t i = 0; i < r.indices.size(); ++i) got.push_back(list.getCounter());
    EXPECT_EQ(got, r.indices) << r.tools << " tools, counter " << r.counter;
  }
  ToolList empty;
  EXPECT_EQ(empty.getTool(), nullptr);
  EXPECT_EQ(empty.getTool(), nullptr) << "a list without tools hands out none";
}

TEST(ToolController, FirstListOfTheKindServes) {
  PaperRig rig(Recipe({HandStep("h0")}));
  ToolList second;
  second.typeOfTool = TypeOfTool::hand;
  // A bowl under the hand kind, so a lookup that took the later list would answer a visibly
  // different tool.
  second.tool.emplace_back(rig.tools[TypeOfTool::bowl][0]);
  rig.controller->toolLists.push_back(second);
  EXPECT_EQ(rig.controller->GetTool(TypeOfTool::hand), rig.tools[TypeOfTool::hand][0]);
  EXPECT_EQ(rig.controller->GetTool(TypeOfTool::brush), nullptr);
}

// ---- faults and limits ----

TEST(Paper, OpeningOutsideTheRecipeIsIgnored) {
  PaperRig rig(Recipe({HandStep("h0"), nullptr, BowlStep("b2")}));
  rig.StartGame();
  TextureLayer* open = rig.paper->textureLayer();
  // Before the recipe, its null entry, the first index past its three entries, and the largest
  // index. Each must leave the open step, its layer and its tool as they were.
  for (int32_t bad : {-1, 1, 3, INT32_MAX}) {
    rig.paper->OpenStep(bad);
    EXPECT_EQ(rig.paper->currentStep, 0) << bad;
    EXPECT_EQ(rig.paper->textureLayer(), open) << bad;
  }
  EXPECT_EQ(rig.openings.size(), 1u) << "an ignored opening raises no list";
  EXPECT_EQ(rig.Active(), rig.tools[TypeOfTool::hand][0]);
  EXPECT_EQ(rig.Target(), 0);
}

TEST(Paper, NextStepBeforeTheStartDoesNothing) {
  PaperRig rig(Recipe({HandStep("h0"), HandStep("h1")}));
  rig.paper->NextStep();
  // The form with a press time has to hold back before the start as well.
  rig.paper->NextStep(0.5f);
  rig.engine.RunSeconds(2);
  EXPECT_TRUE(rig.openings.empty());
  EXPECT_EQ(rig.Target(), 0);
}

TEST(Paper, NextStepWithPressTimeOnlyEndsAFullStep) {
  PaperRig rig(Recipe({GridSpray("s0", 3), HandStep("h1"), HandStep("h2")}));
  rig.StartGame();
  // The part is unpainted, so this request is refused; the same call succeeds below once the sheet
  // is red. The form without an argument does not ask whether the step is full.
  rig.paper->NextStep(0.3f);
  EXPECT_EQ(rig.paper->currentStep, 0);
  rig.PaintAll(kRed);
  rig.paper->NextStep(0.3f);
  EXPECT_EQ(rig.paper->currentStep, 1);
  rig.paper->NextStep(0.3f);
  EXPECT_EQ(rig.paper->currentStep, 1) << "a hand layer is never full";
}

TEST(Paper, StepOfAKindWithoutToolsRunsWithoutATool) {
  RigOptions o = Recipe({HandStep("h0"), BowlStep("b1"), HandStep("h2")});
  // Removes the whole list for the kind, so the controller has nothing to hand out when the bowl
  // step opens.
  o.tools.erase(TypeOfTool::bowl);
  PaperRig rig(o);
  rig.StartGame();
  PaintTool* hand = rig.Active();
  rig.paper->NextStep();
  EXPECT_EQ(rig.paper->currentStep, 1);
  EXPECT_EQ(rig.Active(), nullptr);
  EXPECT_FALSE(hand->gameObject().activeSelf()) << "the previous tool is still hidden";
  EXPECT_EQ(rig.preview->sprite.path, "previews/b1.png");
  rig.paper->NextStep();
  // The hand list has a single tool, which serves the third step again.
  EXPECT_EQ(rig.Active(), hand);
}

TEST(Paper, WithoutInterfaceHubTheSliderRequestsAreSkipped) {
  RigOptions o = Recipe({HandStep("h0"), GridSpray("s1", 0, kRed, true)});
  // The rig's ui is null here, so the test looks at the steps and the completion count and leaves
  // Target() alone.
  o.uiManager = false;
  PaperRig rig(o);
  rig.StartGame();
  rig.paper->NextStep();
  EXPECT_EQ(rig.paper->currentStep, 1);
  rig.engine.RunSeconds(4);
  EXPECT_EQ(rig.completePaints, 0);
}

TEST(Paper, SecondSheetAndManagerRemoveThemselves) {
  PaperRig rig(Recipe({HandStep("h0")}));
  GameObject* extra = rig.engine.activeScene()->CreateObject("Extra");
  auto* paper = extra->AddComponent<Paper>();
  auto* manager = extra->AddComponent<PaperManager>();
  EXPECT_EQ(Paper::Instance(), rig.paper);
  EXPECT_EQ(PaperManager::Instance(), rig.manager);
  // The returned pointers are not followed, since the second components are gone; what is left is
  // asked of the object itself.
  EXPECT_EQ(extra->GetComponent<Paper>(), nullptr);
  EXPECT_EQ(extra->GetComponent<PaperManager>(), nullptr);
  (void)paper;
  (void)manager;
  rig.StartGame();
  EXPECT_EQ(rig.openings.size(), 1u) << "only the first sheet answers the start";
}

TEST(Paper, DisabledSheetIgnoresStartAndTouches) {
  PaperRig rig(Recipe({HandStep("h0"), HandStep("h1")}));
  rig.paper->gameObject().SetActive(false);
  rig.StartGame();
  EXPECT_TRUE(rig.openings.empty());
  rig.paper->gameObject().SetActive(true);
  // Opens step 0 directly, because the start was missed while the sheet was off. This also shows
  // the preview, without which the touch below would have nothing to hide.
  rig.paper->OpenStep(0);
  rig.Press(TouchPhase::Began);
  EXPECT_FALSE(rig.PreviewShown()) << "enabled again, the sheet listens again";
  // Raises the start list once more and reopens step 0. That makes two openings; a listener added
  // twice by the off and on again would make three.
  rig.gm->gameEvents.onStartGame.Invoke();
  EXPECT_EQ(rig.openings.size(), 2u) << "one listener each, not two";
}

// ---- as authored ----

TEST(Paper, AuthoredLevelLoadsAndRuns) {
  // Builds the level from JSON files, so references between objects are given as scene paths such
  // as "Tools/Hand" and event lists as target, type and operation.
  contenttest::ContentFixture fx;
  fx.Put("assets/hand.json", R"({"format": 1, "type": "HandTable", "fields": {"handLayer": {"color": [0, 1, 0]}}})");
  fx.Put("assets/stencil.json", R"({"format": 1, "type": "StencilTable", "fields": {"stencilLayer": {}}})");
  fx.Put("assets/paper.json", R"({"format": 1, "type": "PaperTable", "fields": {
    "toolTables": ["assets/hand.json", "assets/stencil.json"]}})");
  fx.Put("scenes/s.json", R"({"format": 1, "objects": [
    {"name": "Game", "components": [{"type": "GameManager"}]},
    {"name": "Touch", "components": [{"type": "TouchController"}]},
    {"name": "Sheet", "components": [{"type": "Paintable"}, {"type": "PaintMask"}, {"type": "ColorCounter"},
                                     {"type": "CountedColor"}]},
    {"name": "Preview", "components": [{"type": "SpriteDisplay"}]},
    {"name": "PaperManager", "components": [{"type": "PaperManager", "fields": {"levelObjects": {
        "toolController": "Tools", "paperTable": "assets/paper.json", "vyrMask": "Sheet",
        "virtualTexture": "Preview", "colorCounter": "Sheet", "colorLayer": "Sheet"}}}]},
    {"name": "Paper", "components": [{"type": "Paper", "fields": {"ratio": 0.5,
        "openNextStep": [{"target": "Tools/Stencil", "type": "Stencil", "op": "ActiveSelf"}]}}]},
    {"name": "Next", "components": [{"type": "Button", "fields": {
        "onClick": [{"target": "Paper", "type": "Paper", "op": "NextStep"}]}}]},
    {"name": "Tools", "components": [{"type": "ToolController", "fields": {"toolLists": [
        {"ToolName": "Hands", "typeOfTool": "hand", "tool": ["Tools/Hand"]},
        {"ToolName": "Stencils", "typeOfTool": "stencil", "tool": ["Tools/Stencil"]}]}}],
     "children": [
       {"name": "Hand", "active": false, "components": [{"type": "PaintSphere"},
          {"type": "Hand", "fields": {"vyrPaintSphere": "Tools/Hand", "offset": [0, 1, 0]}}]},
       {"name": "Stencil", "active": false, "components": [{"type": "Stencil", "fields": {
          "onFinishAnim": [{"target": "Tools/Hand", "type": "Hand", "op": "ActiveSelf", "arg": false}]}}]}]}
  ]})");
  // The content must be installed before the engine boots, because the level comes from it.
  fx.Open().Install(fx.engine);
  fx.engine.Boot();
  fx.engine.Frame();
  // The message is evaluated only on failure, so taking the first log entry is no problem when the
  // log is empty.
  ASSERT_TRUE(fx.engine.log().empty()) << fx.engine.log()[0];
  Scene& s = *fx.engine.activeScene();
  Paper* paper = Paper::Instance();
  ASSERT_NE(paper, nullptr);
  EXPECT_EQ(paper->lengthStep, 2);
  auto* hand = s.Find("Tools/Hand")->GetComponent<Hand>();
  auto* stencil = s.Find("Tools/Stencil")->GetComponent<Stencil>();

  GameManager::Instance()->InvokeStartGame();
  EXPECT_EQ(paper->levelObjects.activeTool.Get(), hand);
  // The authored colour has three numbers; the alpha is filled in as 1.
  EXPECT_EQ(hand->vyrPaintSphere->color, (Color{0, 1, 0, 1}));
  EXPECT_TRUE(stencil->gameObject().activeSelf()) << "the authored opening list ran";
  // Undoes what the opening list did during step 0, so the stencil is hidden again before its own
  // step.
  stencil->gameObject().SetActive(false);

  // The button's authored click list calls NextStep, so the step changes without the test touching
  // the sheet.
  s.Find("Next")->GetComponent<Button>()->Press();
  EXPECT_EQ(paper->currentStep, 1);
  EXPECT_EQ(paper->levelObjects.activeTool.Get(), stencil);
  // Opening step 1 put the hand away, so it is shown again to give the finish list something to
  // switch off.
  hand->gameObject().SetActive(true);
  stencil->InvokeFinishAnim();
  EXPECT_FALSE(hand->gameObject().activeSelf()) << "the authored finish list ran";
}

}  // namespace
}  // namespace sf
