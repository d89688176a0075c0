/*
 * Drives the painting tools on live scene objects and checks what each one takes from the layer it
 * is given. ToolScene boots an engine with an empty scene and makes inactive tools, adding a paint
 * sphere to those that hold one. The tests pass layers through SetTextureLayer and compare
 * snapshots of the sphere, then switch tools on and off directly and through registered
 * operations. StencilLevel adds a paper, a manager and a two-step recipe to show that the
 * stencil's finish animation opens the next step.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "painting/bowl_tool.h"
#include "painting/hand_tool.h"
#include "painting/news_paper_tool.h"
#include "painting/paper.h"
#include "painting/paper_manager.h"
#include "painting/scrapper_tool.h"
#include "painting/spray_tool.h"
#include "painting/stencil_tool.h"
#include "platform/core/engine.h"
#include "platform/reflect/reflect.h"
#include "platform/store/store.h"

namespace sf {
namespace {

const Color kTeal{0, 0.5f, 0.5f, 1};

// The order is radius, opacity, hardness, the same as in Sphere below. All three are floats, so
// the compiler won't notice a swap.
std::shared_ptr<PaintSoftValue> Soft(float radius, float opacity, float hardness) {
  auto v = std::make_shared<PaintSoftValue>();
  v->radius = radius;
  v->opacity = opacity;
  v->hardness = hardness;
  return v;
}

// One object per tool kind, each painting tool with a paint sphere of its own (radius 0.2,
// opacity 0.5, hardness 0.25, white), far from any sheet.
struct ToolScene {
  // The engine is constructed from this store, so the store must be declared first. Members are
  // built in this order and destroyed in reverse.
  MemoryStore store;
  Engine engine{store};
  Scene* scene = nullptr;

  ToolScene() {
    // The build list holds one scene whose builder adds nothing, so each test starts with just the
    // objects it makes. The active scene is fetched after Boot and a frame have run.
    engine.SetBuildList({{"tools", [](Scene&) {}}});
    engine.Boot();
    engine.Frame();
    scene = engine.activeScene();
  }

  template <class T>
  T* Make(const std::string& name) {
    GameObject* o = scene->CreateObject(name);
    T* tool = o->AddComponent<T>();
    // Decided at compile time by whether the tool type has the member at all, so one template
    // serves tools with and without a sphere.
    if constexpr (requires { tool->vyrPaintSphere; }) {
      auto* sphere = o->AddComponent<PaintSphere>();
      sphere->radius = 0.2f;
      sphere->opacity = 0.5f;
      sphere->hardness = 0.25f;
      tool->vyrPaintSphere = sphere;
    }
    // Tools start hidden, which lets the ActiveSelf tests see a real change from off to on.
    o->SetActive(false);
    return tool;
  }
};

struct Sphere {
  Color color;
  float radius, opacity, hardness;
  friend bool operator==(const Sphere&, const Sphere&) = default;
};
// Copies the four values, so a later comparison isn't affected by further changes to the
// component.
Sphere Read(const PaintSphere& s) { return {s.color, s.radius, s.opacity, s.hardness}; }
const Sphere kAuthored{Color::White(), 0.2f, 0.5f, 0.25f};

template <class Tool, class Layer>
void ExpectColorOnly(const char* kind) {
  ToolScene s;
  Tool* tool = s.Make<Tool>(kind);
  // Both passes use the same tool. Brush settings on the layer must not reach the sphere, so the
  // expected result is the same with and without them.
  for (bool withSoftValue : {true, false}) {
    Layer layer;
    layer.color = kTeal;
    if (withSoftValue) layer.paintSoftValue = Soft(3, 0.9f, 0.8f);
    // Puts the colour back to white, otherwise the second pass would find teal left from the first
    // and pass even if nothing was set.
    tool->vyrPaintSphere->SetColor(Color::White());
    PaintTool& returned = tool->SetTextureLayer(&layer);
    EXPECT_EQ(&returned, tool) << kind;
    EXPECT_EQ(Read(*tool->vyrPaintSphere), (Sphere{kTeal, 0.2f, 0.5f, 0.25f}))
        << kind << (withSoftValue ? " with" : " without") << " brush settings";
  }
}

TEST(PaintTools, HandScraperAndNewspaperTakeOnlyTheColor) {
  ExpectColorOnly<Hand, HandLayer>("Hand");
  ExpectColorOnly<Scrapper, ScrapperLayer>("Scrapper");
  ExpectColorOnly<NewsPaper, NewsPaperLayer>("NewsPaper");
}

TEST(PaintTools, SprayTakesColorAndBrushSettings) {
  ToolScene s;
  auto* spray = s.Make<Spray>("Spray");
  SprayLayer layer;
  layer.color = kTeal;
  layer.paintSoftValue = Soft(0.6f, 0.3f, 1.0f);
  EXPECT_EQ(&spray->SetTextureLayer(&layer), spray);
  EXPECT_EQ(Read(*spray->vyrPaintSphere), (Sphere{kTeal, 0.6f, 0.3f, 1.0f}));

  // A spray layer without brush settings (refused at load) leaves the brush as it was.
  layer.paintSoftValue.reset();
  // The colour changes too, so the check shows that the layer was applied and only the brush part
  // skipped: black arrives while 0.6, 0.3 and 1 stay.
  layer.color = Color::Black();
  spray->SetTextureLayer(&layer);
  EXPECT_EQ(Read(*spray->vyrPaintSphere), (Sphere{Color::Black(), 0.6f, 0.3f, 1.0f}));
}

TEST(PaintTools, BowlAndStencilTakeNothingFromTheirLayer) {
  ToolScene s;
  auto* hand = s.Make<Hand>("Hand");
  std::vector<PaintTool*> plain{s.Make<Bowl>("Bowl"), s.Make<Stencil>("Stencil")};
  SprayLayer layer;
  layer.color = kTeal;
  layer.paintSoftValue = Soft(1, 1, 1);
  // A spray layer with colour and settings gives these tools something they could take by mistake.
  for (PaintTool* tool : plain) {
    EXPECT_EQ(&tool->SetTextureLayer(&layer), tool);
  }
  EXPECT_EQ(Read(*hand->vyrPaintSphere), kAuthored) << "no paint sphere was touched";
}

TEST(PaintTools, ActiveSelfShowsByDefaultAndChains) {
  ToolScene s;
  auto* hand = s.Make<Hand>("Hand");
  EXPECT_EQ(&hand->ActiveSelf(), hand);
  EXPECT_TRUE(hand->gameObject().activeSelf());
  EXPECT_EQ(&hand->ActiveSelf(false), hand);
  EXPECT_FALSE(hand->gameObject().activeSelf());

  // Bound without an argument (an authored list or animation event), it shows as well.
  const TypeInfo* type = Registry::Get().Find<Bowl>();
  ASSERT_NE(type, nullptr);
  auto* bowl = s.Make<Bowl>("Bowl");
  const TypeInfo* owner = nullptr;
  // This lookup by name alone finds the form without an argument, although a Bool form has the
  // same name. The found owner type is needed again for CallOp.
  const OpInfo* show = type->FindOp("ActiveSelf", &owner);
  ASSERT_NE(show, nullptr);
  EXPECT_EQ(show->arg, ArgKind::None);
  CallOp(*bowl, *show, *owner, {});
  EXPECT_TRUE(bowl->gameObject().activeSelf());
  // Passing the argument kind picks the overload that takes a value.
  const OpInfo* set = type->FindOp("ActiveSelf", ArgKind::Bool, &owner);
  ASSERT_NE(set, nullptr);
  CallOp(*bowl, *set, *owner, ArgValue(false));
  EXPECT_FALSE(bowl->gameObject().activeSelf());
}

// ---- the stencil ends its step ----

struct StencilLevel : ToolScene {
  Paper* paper = nullptr;
  Stencil* stencil = nullptr;
  std::vector<std::string> journal;

  StencilLevel() {
    stencil = Make<Stencil>("Stencil");
    GameObject* tools = scene->CreateObject("Tools");
    auto* controller = tools->AddComponent<ToolController>();
    ToolList stencils;
    stencils.typeOfTool = TypeOfTool::stencil;
    stencils.tool.emplace_back(stencil);
    ToolList hands;
    hands.typeOfTool = TypeOfTool::hand;
    hands.tool.emplace_back(Make<Hand>("Hand"));
    // The controller finds a tool by its type, so both types used by the recipe below need a list
    // here. The hand exists to give the stencil's step a successor.
    controller->toolLists = {stencils, hands};
    auto recipe = std::make_shared<PaperTable>();
    recipe->toolTables = {std::make_shared<StencilTable>(), std::make_shared<HandTable>()};
    auto* manager = scene->CreateObject("PaperManager")->AddComponent<PaperManager>();
    manager->levelObjects.toolController = controller;
    manager->levelObjects.paperTable = recipe;
    paper = scene->CreateObject("Paper")->AddComponent<Paper>();
    // Each opened step leaves one "open" in the journal, so the order of steps and animation
    // relays can be read back.
    paper->openNextStep.AddListener(nullptr, "Note", [this] { journal.push_back("open"); });
    engine.Frame();
  }
};

TEST(Stencil, FinishAnimationRelaysThenEndsTheStep) {
  // Runs once with nobody listening to the finish and once with a listener, because ending the
  // step must not depend on an authored list.
  for (bool authoredList : {false, true}) {
    StencilLevel level;
    if (authoredList)
      level.stencil->onFinishAnim.AddListener(nullptr, "Note", [&] { level.journal.push_back("finish"); });
    level.stencil->onStartAnim.AddListener(nullptr, "Note", [&] { level.journal.push_back("start"); });

    level.stencil->NextLayer();  // no step open yet
    EXPECT_TRUE(level.journal.empty());
    level.paper->OpenStep(0);
    ASSERT_EQ(level.paper->levelObjects.activeTool.Get(), level.stencil);
    level.stencil->InvokeStartAnim();
    EXPECT_EQ(level.paper->currentStep, 0) << "the start only relays";
    // The listener hears the finish first and only then does the next step open. With a listener
    // the journal reads open, start, finish, open.
    level.stencil->InvokeFinishAnim();
    EXPECT_EQ(level.paper->currentStep, 1);
    std::vector<std::string> expected{"open", "start"};
    if (authoredList) expected.push_back("finish");
    expected.push_back("open");
    EXPECT_EQ(level.journal, expected);
  }
}

// There is no Paper in this scene, so there is no step to end, but listeners must still be called
// exactly once.
TEST(Stencil, WithoutASheetTheFinishOnlyRelays) {
  ToolScene s;
  auto* stencil = s.Make<Stencil>("Stencil");
  int finishes = 0;
  stencil->onFinishAnim.AddListener(nullptr, "Note", [&] { ++finishes; });
  stencil->InvokeFinishAnim();
  EXPECT_EQ(finishes, 1);
}

}  // namespace
}  // namespace sf
