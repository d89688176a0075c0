// The level menu: which levels open as the player gets further, locks, presses and refreshes.
#include "flow/level_data_controller.h"
#include "flow/level_ui.h"

#include <gtest/gtest.h>

#include "tests/flow/expect_registered.h"

#include "platform/core/registry.h"

#include "platform/core/engine.h"
#include "platform/store/store.h"

namespace sf {
namespace {

// A build list of 7 scenes (boot at 0, levels 1 to 6); every level scene holds the menu with
// buttons of ids 1 to 6 and firstLevel 1.
struct MenuRig {
  // Declared before the engine, which is constructed from it; members are initialised in
  // declaration order. It also outlives each Open, so flags carry over between boots.
  MemoryStore store;
  Engine engine{store};
  std::vector<LevelUI*> buttons;  // of the scene last built
  LevelDataController* panel = nullptr;

  // The empty boot scene takes index 0, so level ids and build indices are the same numbers in
  // these tests.
  MenuRig() {
    std::vector<SceneEntry> list{{"boot", [](Scene&) {}}};
    for (int i = 1; i <= 6; ++i) list.push_back({"level" + std::to_string(i), [this](Scene& s) { Build(s); }});
    engine.SetBuildList(std::move(list));
  }
  // Runs each time a level scene is built and replaces the pointers of the previous one, so tests
  // must read buttons and panel again after a load.
  void Build(Scene& s) {
    buttons.clear();
    auto* control = s.CreateObject("SceneControl")->AddComponent<SceneControl>();
    control->firstLevel = 1;
    GameObject* menu = s.CreateObject("Menu");
    panel = menu->AddComponent<LevelDataController>();
    for (int32_t id = 1; id <= 6; ++id) {
      GameObject* b = s.CreateObject("Level" + std::to_string(id), menu);
      b->AddComponent<Button>();
      auto* ui = b->AddComponent<LevelUI>();
      ui->id = id;
      ui->sceneControl = control;
      ui->lockObject = s.CreateObject("Lock", b);
      ui->levelText = s.CreateObject("Caption", b)->AddComponent<Text>();
      // UpdateLevelDatas works through this list, so the button is added to the panel as well as
      // being parented under it.
      panel->levelUIs.emplace_back(ui);
      buttons.push_back(ui);
    }
  }
  // Boots afresh at the given scene and runs its first frame. Repeated calls act like restarts of
  // the game with the same saved data.
  void Open(int buildIndex) {
    engine.Boot(buildIndex);
    engine.Frame();
  }
  // Reads the stored values directly, so a test can tell what was saved from what the buttons
  // show.
  std::vector<int32_t> Flags() const {
    std::vector<int32_t> out;
    for (int32_t id = 1; id <= 6; ++id) out.push_back(store.GetInt("Level" + std::to_string(id)));
    return out;
  }
  // Ids start at 1 and the vector at 0. The lock counts as shown while its object is active.
  bool Locked(int id) const { return buttons[static_cast<size_t>(id - 1)]->lockObject->activeSelf(); }
  Button* ButtonOf(int id) const { return buttons[static_cast<size_t>(id - 1)]->GetComponent<Button>(); }
};

TEST(LevelUI, LevelsOpenAsThePlayerGetsFurtherAndNeverClose) {
  MenuRig m;
  m.Open(3);
  // Being in level 3 opens ids 1 to 3 and leaves 4 to 6 closed.
  EXPECT_EQ(m.Flags(), (std::vector<int32_t>{1, 1, 1, 0, 0, 0}));
  for (int id = 1; id <= 6; ++id) {
    SCOPED_TRACE(id);
    EXPECT_EQ(m.Locked(id), id > 3);
    EXPECT_EQ(m.ButtonOf(id)->interactable, id <= 3);
    EXPECT_EQ(m.buttons[static_cast<size_t>(id - 1)]->levelText->text, std::to_string(id));
  }
  EXPECT_EQ(m.buttons[0]->nameOfLevel(), "Level1");
  EXPECT_FALSE(m.ButtonOf(4)->Press()) << "a locked level cannot be opened";
  // A load would only take effect at the end of a frame, so one must run before the scene index
  // proves anything.
  m.engine.Frame();
  EXPECT_EQ(m.engine.activeScene()->buildIndex(), 3);

  m.Open(5);
  EXPECT_EQ(m.Flags(), (std::vector<int32_t>{1, 1, 1, 1, 1, 0}));
  // Going back to level 2 lowers nothing: 3, 4 and 5 keep the flags they gained earlier.
  m.Open(2);
  EXPECT_EQ(m.Flags(), (std::vector<int32_t>{1, 1, 1, 1, 1, 0}));
  for (int id = 1; id <= 6; ++id) EXPECT_EQ(m.Locked(id), id == 6) << id;
}

TEST(LevelUI, PressingAnOpenButtonLoadsItsLevel) {
  MenuRig m;
  // Level 4 lies beyond the current level 2, so only this stored flag makes its button usable.
  m.store.SetInt("Level4", 1);
  m.Open(2);
  EXPECT_TRUE(m.ButtonOf(4)->Press());
  m.engine.Frame();
  EXPECT_EQ(m.engine.activeScene()->buildIndex(), 4);
}

TEST(LevelUI, RefreshRecomputesLoweredAndOddFlags) {
  MenuRig m;
  m.store.SetInt("Level6", 7);  // neither 0 nor 1: locked, and recomputed
  m.Open(5);
  EXPECT_TRUE(m.Locked(6));
  EXPECT_EQ(m.store.GetInt("Level6"), 0);

  // Writes the stored flag at once. The refresh below raises it again because level 2 is not
  // beyond the current level 5.
  m.buttons[1]->Avaible(false);
  EXPECT_EQ(m.store.GetInt("Level2"), 0);
  m.panel->UpdateLevelDatas();
  EXPECT_EQ(m.store.GetInt("Level2"), 1);

  // Opened by a refresh: usable from the next time the panel is enabled; the lock stays
  // until the panel is created again.
  m.buttons[5]->Avaible(true);
  m.buttons[4]->Avaible(false);
  GameObject& menu = m.panel->gameObject();
  // Switching the object off and on enables the panel again without creating it again, which
  // separates the two kinds of update.
  menu.SetActive(false);
  menu.SetActive(true);
  EXPECT_TRUE(m.ButtonOf(6)->interactable);
  EXPECT_TRUE(m.Locked(6));
  // Enabling reads the stored flag but does not recompute it: level 5 is the current level, and a
  // refresh would have reopened it.
  EXPECT_FALSE(m.ButtonOf(5)->interactable);
}

TEST(LevelUI, WithoutASceneControlTheStoredFlagStands) {
  MemoryStore store;
  Engine e(store);
  LevelUI* ui = nullptr;
  e.SetBuildList({{"level", [&](Scene& s) {
                     GameObject* b = s.CreateObject("Level2");
                     b->AddComponent<Button>();
                     ui = b->AddComponent<LevelUI>();
                     ui->id = 2;
                   }}});
  e.Boot();
  // With no control to compare levels against, no flag is written, not even a zero.
  EXPECT_FALSE(store.HasKey("Level2"));
  EXPECT_FALSE(ui->isAvaible());
  ui->OpenLevel();  // nothing to open it with
  EXPECT_FALSE(e.LoadPending());
}

TEST(LevelUI, RegisteredNames) {
  // This helper compares operations as an ordered list, so registration order counts here as well
  // as the names.
  ExpectRegistered("LevelUI", {"id", "lockObject", "levelText", "sceneControl"},
                   {{"Load", ArgKind::None}, {"Avaible", ArgKind::Bool}, {"OpenLevel", ArgKind::None}});
  ExpectRegistered("LevelDataController", {"levelUIs"}, {{"UpdateLevelDatas", ArgKind::None}});
}

}  // namespace
}  // namespace sf
