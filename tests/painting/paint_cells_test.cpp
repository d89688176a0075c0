/*
 * Runs painting components in small engines whose scenes are built in code. In the cell tests a
 * detector is moved onto a cell, the cube gathers contact time frame by frame, and past a tenth of
 * a second it clears its grid cell in the paper's open spray layer, which the tests read back
 * through the recipe. Opening a step starts both the cells and the contact time afresh. The later
 * tests cover switching a bonus surface on and off, and the order in which a newspaper's enabling
 * resets its mesh and calls listeners.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "painting/news_paper_open_anim.h"
#include "painting/paint_cell.h"
#include "painting/paper.h"
#include "painting/paper_bonus.h"
#include "painting/paper_manager.h"
#include "platform/physics/contacts.h"
#include "platform/core/engine.h"
#include "platform/store/store.h"

namespace sf {
namespace {

// A 3 x 2 spray area with every cell to paint.
std::shared_ptr<SprayTable> FullArea() {
  // Each call builds a new table, so two steps of one recipe never share cells.
  auto t = std::make_shared<SprayTable>();
  t->sprayLayer.paintSoftValue = std::make_shared<PaintSoftValue>();
  t->sprayLayer.paintArea = BoolGrid(3, 2, true);
  return t;
}

// A sheet whose recipe is given, one paint cell over grid cell (2, 1) with its info on a
// separate object, and a detector ball that the tests move in and out of the cell. Frames
// last 0.03 s. No tool controller: the steps run without tools, which is all the cells need.
struct CellLevel {
  // The engine holds on to this store, and members are built in declaration order, so the store
  // has to come first.
  MemoryStore store;
  Engine engine{store, std::make_unique<FixedClock>(0.03f)};
  std::shared_ptr<PaperTable> recipe = std::make_shared<PaperTable>();
  // These pointers are filled while the scene is built and are not owned here.
  Paper* paper = nullptr;
  PaintCube* cube = nullptr;
  PaintCubeInfo* info = nullptr;
  MeshDisplay* display = nullptr;
  GameObject* detector = nullptr;

  explicit CellLevel(std::vector<std::shared_ptr<ToolTable>> steps, GridLocation location = {2, 1}) {
    recipe->toolTables = std::move(steps);
    // The scene builder captures this, so a level has to stay where it was constructed.
    engine.SetBuildList({{"level", [this, location](Scene& s) {
                            auto* manager = s.CreateObject("PaperManager")->AddComponent<PaperManager>();
                            manager->levelObjects.paperTable = recipe;
                            paper = s.CreateObject("Paper")->AddComponent<Paper>();
                            info = s.CreateObject("CellInfo")->AddComponent<PaintCubeInfo>();
                            info->location = location;
                            GameObject* cell = s.CreateObject("Cell");
                            cell->AddComponent<BoxCollider>();
                            display = cell->AddComponent<MeshDisplay>();
                            cube = cell->AddComponent<PaintCube>();
                            // Set before the first frame, because that is when the cube takes its
                            // location from the info.
                            cube->info = info;
                            detector = s.CreateObject("Detector");
                            detector->AddComponent<SphereCollider>()->radius = 0.1f;
                            // Far from the cell, so no contact starts until a test moves the
                            // detector to the origin.
                            detector->SetPosition({10, 0, 0});
                          }}});
    engine.Boot();
    engine.Frame();
  }

  // `stays` contact frames after the entering one, then the detector leaves.
  void Contact(int stays) {
    detector->SetPosition({0, 0, 0});
    // The entering frame adds no time, hence the extra one: Contact(2) runs three frames and
    // gathers 0.06 s. The frame after moving away lets the contact end, so the next call enters
    // anew.
    engine.RunFrames(1 + stays);
    detector->SetPosition({10, 0, 0});
    engine.Frame();
  }
  // The cast is unchecked, so the step asked for must be a spray step.
  const SprayLayer& Layer(size_t step) const {
    return static_cast<const SprayTable&>(*recipe->toolTables[step]).sprayLayer;
  }
  // A mark is a cell turned false. Row 1, column 2 is the default location {2, 1}, so this does
  // not fit a level built with another one. The step must have been opened, as the cells are
  // dereferenced without a test.
  bool Marked(size_t step = 0) const { return !Layer(step).cells()->At(1, 2); }
  int TrueCells(size_t step = 0) const { return Layer(step).cells()->CountTrue(); }
};

TEST(PaintCube, FirstFrameTakesTheLocationAndHidesTheCell) {
  CellLevel level({FullArea()}, {1, 0});
  EXPECT_EQ(level.cube->location, (GridLocation{1, 0}));
  EXPECT_EQ(level.cube->meshRenderer.Get(), level.display);
  EXPECT_FALSE(level.display->visible());
  EXPECT_EQ(DumpState(*level.cube)["location"], (Json{{"x", 1}, {"y", 0}}));
}

TEST(PaintCube, MarksOnTheContactFrameThatReachesATenth) {
  CellLevel level({FullArea()});
  level.paper->OpenStep(0);
  level.detector->SetPosition({0, 0, 0});
  level.engine.Frame();  // entering: stays count from the next frame
  // Three stays make 0.09 s, still short of a tenth; the fourth makes 0.12 s.
  for (int frame = 1; frame <= 4; ++frame) {
    level.engine.Frame();
    EXPECT_EQ(level.Marked(), frame == 4) << "after " << frame << " contact frames";
  }
  EXPECT_NEAR(level.cube->pressTime, 0.12f, 1e-6f);
  EXPECT_EQ(level.TrueCells(), 5) << "only the cell's own cell";
}

TEST(PaintCube, ContactTimeAddsUpOverSeparateContacts) {
  CellLevel level({FullArea()});
  level.paper->OpenStep(0);
  level.Contact(2);
  EXPECT_FALSE(level.Marked());
  EXPECT_NEAR(level.cube->pressTime, 0.06f, 1e-6f) << "leaving keeps the time gathered";
  level.detector->SetPosition({0, 0, 0});
  // One entering frame and one stay bring the 0.06 s from the first contact to 0.09 s.
  level.engine.RunFrames(2);  // entering, then 0.09 s
  EXPECT_FALSE(level.Marked());
  level.engine.Frame();
  EXPECT_TRUE(level.Marked());
}

TEST(PaintCube, EveryOpeningStartsTheContactTimeOver) {
  CellLevel level({FullArea(), FullArea()});
  level.paper->OpenStep(0);
  level.Contact(4);
  ASSERT_TRUE(level.Marked(0));
  level.paper->NextStep();
  EXPECT_EQ(level.cube->pressTime, 0);
  // Had the 0.12 s from the first step been carried over, this contact would mark at once.
  level.Contact(3);
  EXPECT_FALSE(level.Marked(1)) << "0.09 s in the new step";
  // One more stay makes 0.12 s within the new step.
  level.Contact(1);
  EXPECT_TRUE(level.Marked(1));
}

TEST(PaintCube, OtherLayersTakeNoMarks) {
  for (auto step : std::vector<std::shared_ptr<ToolTable>>{
           std::make_shared<HandTable>(), std::make_shared<ScrapperTable>(), std::make_shared<NewsPaperTable>(),
           std::make_shared<BowlTable>(), std::make_shared<StencilTable>()}) {
    CellLevel level({FullArea(), step});
    level.paper->OpenStep(0);
    level.paper->NextStep();
    // Makes sure the step under test is the open one; otherwise the contact would go to the spray
    // step.
    ASSERT_EQ(level.paper->currentStep, 1);
    // Cells given to the layer by hand must come through the contact untouched.
    level.paper->textureLayer()->ReplaceCells(CellArray(2, 3, true));
    // Six stays make 0.18 s, well past the time at which a spray layer takes its mark.
    level.Contact(6);
    ASSERT_TRUE(level.paper->textureLayer()->cells().has_value());
    EXPECT_EQ(level.paper->textureLayer()->cells()->CountTrue(), 6) << TypeOfToolName(step->GetLayer()->Tool());
    EXPECT_EQ(level.TrueCells(0), 6) << "the spray step's cells stay as they were";
  }
}

TEST(PaintCube, LocationsOutsideTheGridChangeNothing) {
  // One step past each side of the 3 x 2 grid, then the extremes. In a flat row-by-row index x = 3
  // in row 0 would land on the first cell of row 1, so each axis needs its own bound.
  for (GridLocation outside : {GridLocation{3, 0}, GridLocation{0, 2}, GridLocation{-1, 0}, GridLocation{0, -1},
                               GridLocation{INT32_MAX, INT32_MIN}}) {
    CellLevel level({FullArea()}, outside);
    level.paper->OpenStep(0);
    level.Contact(6);
    EXPECT_EQ(level.TrueCells(), 6) << outside.x << ", " << outside.y;
  }
}

TEST(PaintCube, BeforeTheFirstOpeningContactOnlyGathersTime) {
  CellLevel level({FullArea()});
  level.Contact(6);
  EXPECT_NEAR(level.cube->pressTime, 0.18f, 1e-6f);
  EXPECT_EQ(level.paper->textureLayer(), nullptr);
  // Opening discards the 0.18 s gathered so far, so the earlier contact leaves no mark in the new
  // cells.
  level.paper->OpenStep(0);
  EXPECT_EQ(level.cube->pressTime, 0);
  EXPECT_EQ(level.TrueCells(), 6);
}

TEST(PaintCube, CellWithoutInfoMarksNothing) {
  CellLevel level({FullArea()}, {0, 0});
  // A fresh cell whose first frame finds no info (one authored without it).
  GameObject* bare = level.engine.activeScene()->CreateObject("BareCell");
  bare->AddComponent<BoxCollider>();
  auto* cube = bare->AddComponent<PaintCube>();
  // The fixture's own cell also sits at {0, 0} and would mark it. With it inactive, a mark could
  // only come from the bare cube.
  level.cube->gameObject().SetActive(false);
  // Gives the bare cube its first frame, in which it finds no info, before the step opens.
  level.engine.Frame();
  level.paper->OpenStep(0);
  level.Contact(6);
  // Shows that the contact did reach the bare cube for long enough, so the unchanged count is not
  // due to a missed contact.
  EXPECT_GT(cube->pressTime, 0.1f);
  EXPECT_EQ(level.TrueCells(), 6) << "cell (0, 0) was not marked by default";
}

// ---- bonus surface ----

struct BonusScene {
  MemoryStore store;
  Engine engine{store};
  PaperBonus* bonus = nullptr;
  Paintable* surface = nullptr;
  BoxCollider* collider = nullptr;
  MeshDisplay* display = nullptr;

  BonusScene() {
    // Surface, collider, display and bonus share one object, so deactivating it would take all of
    // them out of the scene at once.
    engine.SetBuildList({{"level", [this](Scene& s) {
                            GameObject* o = s.CreateObject("Bonus");
                            surface = o->AddComponent<Paintable>();
                            collider = o->AddComponent<BoxCollider>();
                            display = o->AddComponent<MeshDisplay>();
                            bonus = o->AddComponent<PaperBonus>();
                            bonus->VYRPaintable = surface;
                            bonus->meshCollider = collider;
                          }}});
    engine.Boot();
    engine.Frame();
  }
};

TEST(PaperBonus, NonPaintableStopsPaintAndContactsButStaysInView) {
  BonusScene s;
  // Checks the starting state, without which the refusal below would prove nothing.
  ASSERT_TRUE(s.surface->TakesPaint());
  s.bonus->NonPaintable();
  EXPECT_FALSE(s.surface->TakesPaint());
  EXPECT_FALSE(s.collider->enabled());
  // Paint and contacts are switched off on their own components; the object stays active, which
  // keeps the mesh in view.
  EXPECT_TRUE(s.bonus->gameObject().activeSelf());
  EXPECT_TRUE(s.display->visible());
}

TEST(PaperBonus, PaintableShowsTheSurface) {
  BonusScene s;
  s.bonus->Paintable();
  EXPECT_TRUE(s.bonus->gameObject().activeSelf()) << "already active: nothing changes";
  EXPECT_TRUE(s.surface->TakesPaint());
  // The second half starts from a hidden object, where the call has to activate it again.
  s.bonus->gameObject().SetActive(false);
  s.bonus->Paintable();
  EXPECT_TRUE(s.bonus->gameObject().activeSelf());
  EXPECT_TRUE(s.surface->TakesPaint());
}

// ---- newspaper opening ----

TEST(OpenNewspaperAnim, EnableFlattensTheMeshThenRelays) {
  MemoryStore store;
  Engine engine{store};
  OpenNewspaperAnim* opening = nullptr;
  BlendShapeMesh* mesh = nullptr;
  engine.SetBuildList({{"level", [&](Scene& s) {
                          GameObject* o = s.CreateObject("NewsPaper");
                          mesh = o->AddComponent<BlendShapeMesh>();
                          // Both weights start above zero, so the reset of shape 0 shows and so
                          // would a wrong reset of shape 1.
                          mesh->weights = {100, 40};
                          opening = o->AddComponent<OpenNewspaperAnim>();
                          opening->skinnedMesh = mesh;
                          // Starts inactive so that the listeners can be added before the first
                          // enabling.
                          o->SetActive(false);
                        }}});
  engine.Boot();
  std::vector<std::string> journal;
  opening->onEnable.AddListener(nullptr, "Note", [&] {
    // The weight is read inside the listener, so the entry proves that the mesh was flattened
    // before the event was passed on.
    journal.push_back("enable at weight " + std::to_string(static_cast<int>(mesh->GetBlendShapeWeight(0))));
  });
  opening->onStart.AddListener(nullptr, "Note", [&] { journal.push_back("start"); });
  opening->onEnd.AddListener(nullptr, "Note", [&] { journal.push_back("end"); });

  opening->gameObject().SetActive(true);
  EXPECT_EQ(mesh->GetBlendShapeWeight(1), 40) << "only shape 0 is reset";
  opening->InvokeOnStart();
  // Raised again so that the second enabling has something to flatten; without the reset the last
  // entry would read 100.
  mesh->SetBlendShapeWeight(0, 100);
  opening->InvokeOnEnd();
  opening->gameObject().SetActive(false);
  opening->gameObject().SetActive(true);
  EXPECT_EQ(journal, (std::vector<std::string>{"enable at weight 0", "start", "end", "enable at weight 0"}));

  // Lists nobody authored, and no mesh, are fine.
  OpenNewspaperAnim* bare = engine.activeScene()->CreateObject("Bare")->AddComponent<OpenNewspaperAnim>();
  bare->InvokeOnStart();
  bare->InvokeOnEnd();
}

}  // namespace
}  // namespace sf
