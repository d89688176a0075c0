// The interface hub: its first frame, the earn check, the earned-money label, the wallet
// forwarding and its own end sequences.
#include <gtest/gtest.h>

#include "flow/keys.h"
#include "flow_scenes.h"

namespace sf {
namespace {

using flowtest::LevelOptions;
using flowtest::LevelRig;
using Lines = std::vector<std::string>;

// Drives a UIManager inside a scripted level and checks what it leaves in three places: the saved
// coins under keys::coin, the label texts, and the journal of event names in firing order. AddCoin
// puts coins in the pending currentCoint, and a win or a direct save folds them into the store.
// StartCheckProgress joins the two hubs: it waits for isEarn, then runs the game's end lists
// before the interface's. The scene needs a frame before its labels and a fresh store's coin key
// can be read.
TEST(UIManager, FirstFrameStartsTheWallet) {
  LevelOptions o;
  o.totalLabels = 2;
  LevelRig rig(o);
  rig.engine.Boot();
  EXPECT_FALSE(rig.store.HasKey(keys::coin));
  rig.engine.Frame();
  EXPECT_EQ(rig.store.GetInt(keys::coin), 0);
  EXPECT_TRUE(rig.store.HasKey(keys::coin));
  EXPECT_EQ(rig.level.totalLabels[0]->text, "$0");
  EXPECT_EQ(rig.level.totalLabels[1]->text, "$0");
  EXPECT_EQ(rig.level.pendingLabel->text, "0");
  EXPECT_EQ(UIManager::Instance(), rig.level.ui);
}

// Without the refusal, spending -50 would raise the saved 100 to 150. The 40 pending coins are
// there so that a wrong change to the pending side shows as well.
TEST(UIManager, NegativeCoinAmountsAreRefusedWithOneLogLine) {
  LevelRig rig;
  rig.Start();
  rig.store.SetInt(keys::coin, 100);
  rig.level.ui->AddCoin(40);
  // Drops whatever was logged so far, so the three lines counted below come from the three refused
  // calls.
  rig.engine.TakeLog();
  rig.level.ui->SpendCoin(-50);
  rig.level.ui->AddCoin(-5);
  rig.level.ui->MultiCoin(-1);
  EXPECT_EQ(rig.store.GetInt(keys::coin), 100);
  EXPECT_EQ(rig.level.ui->coinController.currentCoint, 40);
  // The refused -5 must not become the earned amount either, so the check has to come before the
  // hub records the value.
  EXPECT_EQ(rig.level.ui->earnMoneyValue, 40);
  const std::vector<std::string> log = rig.engine.TakeLog();
  // ASSERT rather than EXPECT, because the lines below index log[0] to log[2] and would read past
  // the end of a shorter log.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_NE(log[0].find("UIManager.SpendCoin refused a negative amount (-50)"), std::string::npos) << log[0];
  EXPECT_NE(log[1].find("UIManager.AddCoin refused"), std::string::npos) << log[1];
  EXPECT_NE(log[2].find("UIManager.MultiCoin refused"), std::string::npos) << log[2];
}

// With isEarn already raised the check needs no frame: the win and the save are done when
// StartCheckProgress returns, and no routine stays behind. The journal fixes the order, game lists
// before interface lists.
TEST(UIManager, EarnCheckAfterTheMoneyWasTakenWinsInsideTheCall) {
  LevelRig rig;
  rig.Start();
  rig.journal.Clear();
  rig.level.ui->AddCoin(80);
  rig.level.ui->isEarn = true;
  rig.level.ui->StartCheckProgress();
  EXPECT_EQ(rig.journal.lines, (Lines{"game.defaultEnd", "game.win", "ui.defaultEnd", "ui.win"}));
  EXPECT_EQ(rig.store.GetInt(keys::coin), 80);
  EXPECT_EQ(rig.engine.activeScene()->RoutineCount(), 0u);
}

// Two calls start two independent routines; the hub does not merge them. A maintainer who makes
// the second call a no-op changes how often the end lists run.
TEST(UIManager, EarnChecksWaitForTheScreenAndWinAtTheEndOfThatFrame) {
  LevelRig rig;
  rig.Start();
  rig.journal.Clear();
  rig.level.ui->AddCoin(30);
  rig.level.ui->StartCheckProgress();
  rig.level.ui->StartCheckProgress();
  rig.engine.RunFrames(3);
  EXPECT_TRUE(rig.journal.lines.empty());
  EXPECT_EQ(rig.engine.activeScene()->RoutineCount(), 2u);

  rig.level.ui->isEarn = true;  // the bidding screen closes
  rig.engine.Frame();
  EXPECT_EQ(rig.journal.Count("ui.win"), 2u);  // both checks win; the end lists run twice
  // Equal first and last times show that both wins land in the one frame after the flag rises, not
  // one per frame.
  EXPECT_EQ(rig.journal.times.front(), rig.journal.times.back());
  EXPECT_EQ(rig.store.GetInt(keys::coin), 30);  // the second save adds nothing
  EXPECT_EQ(rig.engine.activeScene()->RoutineCount(), 0u);
}

// The waiting routine looks at isEarn when a frame runs, so a flag raised and cleared between two
// frames is lost. InvokeStartGame on this hub runs the interface's start list and leaves the game
// hub's list alone.
TEST(UIManager, StartingPlayClearsTheEarnFlagAndARunningCheckKeepsWaiting) {
  LevelRig rig;
  rig.Start();
  rig.level.ui->StartCheckProgress();
  rig.level.ui->isEarn = true;
  rig.level.ui->InvokeStartGame();  // within the same frame: the check never sees the flag
  EXPECT_FALSE(rig.level.ui->isEarn);
  EXPECT_EQ(rig.journal.Count("ui.onStartGame"), 1u);
  EXPECT_EQ(rig.journal.Count("game.onStartGame"), 0u);
  rig.engine.RunFrames(3);
  EXPECT_EQ(rig.journal.Count("ui.win"), 0u);
  EXPECT_EQ(rig.engine.activeScene()->RoutineCount(), 1u);
}

// The check gives up instead of waiting: no end list runs, the routine is gone, and the 10 coins
// stay pending, unsaved.
TEST(UIManager, EarnCheckWithoutGameHubEndsWithoutEffect) {
  LevelOptions o;
  o.gameManager = false;
  LevelRig rig(o);
  rig.Start();
  rig.level.ui->AddCoin(10);
  rig.level.ui->isEarn = true;
  rig.level.ui->StartCheckProgress();
  EXPECT_TRUE(rig.journal.lines.empty());
  EXPECT_EQ(rig.level.ui->coinController.currentCoint, 10);
  EXPECT_EQ(rig.engine.activeScene()->RoutineCount(), 0u);
}

// Blanking the label leaves earnMoneyValue at 250, which is what lets UpdateEarnMoney draw "$250"
// again without being given the amount.
TEST(UIManager, EarnedMoneyLabel) {
  LevelRig rig;
  rig.Start();
  UIManager& ui = *rig.level.ui;
  EXPECT_EQ(&ui.SetEarnMoney(250), &ui);
  EXPECT_EQ(rig.level.earnLabel->text, "$250");
  EXPECT_EQ(ui.earnMoneyValue, 250);
  ui.DisableMoneyValue();
  EXPECT_EQ(rig.level.earnLabel->text, "");
  EXPECT_EQ(ui.earnMoneyValue, 250);
  ui.UpdateEarnMoney();
  EXPECT_EQ(rig.level.earnLabel->text, "$250");
}

TEST(UIManager, AddingAndMultiplyingPendingCoins) {
  LevelRig rig;
  rig.Start();
  UIManager& ui = *rig.level.ui;
  ui.AddCoin(100);
  ui.AddCoin(50);
  EXPECT_EQ(ui.coinController.currentCoint, 150);
  EXPECT_EQ(ui.earnMoneyValue, 50);  // the last amount, not the sum
  EXPECT_EQ(rig.level.pendingLabel->text, "150");
  // Set apart from both earlier figures to show what MultiCoin works on: 120 pending times 2 is
  // 240, while doubling the earned amount of 50 would give 100.
  ui.coinController.currentCoint = 120;
  ui.MultiCoin(2);
  EXPECT_EQ(ui.coinController.currentCoint, 240);
  EXPECT_EQ(ui.earnMoneyValue, 50);
  EXPECT_EQ(rig.level.pendingLabel->text, "240");
  EXPECT_EQ(rig.level.totalLabels[0]->text, "$0");  // pending coins never touch the "$" labels
}

TEST(UIManager, SpendingAndSavingRedrawTheLabelsTheyName) {
  LevelRig rig;
  // Stored before the level starts, so the first frame finds the key and keeps the 300.
  rig.store.SetInt(keys::coin, 300);
  rig.Start();
  UIManager& ui = *rig.level.ui;
  // Writing the field draws nothing. The pending label reads "7" after the spend because SpendCoin
  // redraws it along with the totals, 300 - 120 = 180.
  ui.coinController.currentCoint = 7;
  ui.SpendCoin(120);
  EXPECT_EQ(rig.store.GetInt(keys::coin), 180);
  EXPECT_EQ(rig.level.totalLabels[0]->text, "$180");
  EXPECT_EQ(rig.level.pendingLabel->text, "7");
  ui.SaveCoin();
  EXPECT_EQ(rig.store.GetInt(keys::coin), 187);
  EXPECT_EQ(rig.level.totalLabels[0]->text, "$187");
  // A change made directly in the store reaches the label when WriteTotalCoint runs, not by
  // itself.
  rig.store.SetInt(keys::coin, 5);
  ui.WriteTotalCoint();
  EXPECT_EQ(rig.level.totalLabels[0]->text, "$5");
}

TEST(UIManager, OwnEndSequencesRunTheInterfaceListsThenSave) {
  LevelRig rig;
  rig.Start();
  rig.journal.Clear();
  rig.level.ui->AddCoin(4);
  rig.level.ui->InvokeWin();
  EXPECT_EQ(rig.journal.lines, (Lines{"ui.defaultEnd", "ui.win"}));
  EXPECT_EQ(rig.store.GetInt(keys::coin), 4);
  rig.level.ui->AddCoin(6);
  // The lose is queued first but has the longer delay, so the win at half a second runs before it.
  // The 6 pending coins are added once, 4 + 6 = 10, although two sequences run.
  rig.level.ui->InvokeLose(1.0f);
  rig.level.ui->InvokeWin(0.5f);
  rig.engine.RunSeconds(1.0);
  EXPECT_EQ(rig.journal.lines, (Lines{"ui.defaultEnd", "ui.win", "ui.defaultEnd", "ui.win", "ui.defaultEnd", "ui.lose"}));
  EXPECT_EQ(rig.store.GetInt(keys::coin), 10);
}

TEST(UIManager, SecondHubInOneSceneRemovesItself) {
  MemoryStore store;
  Engine engine(store);
  UIManager* first = nullptr;
  GameObject* other = nullptr;
  engine.SetBuildList({{"level", [&](Scene& s) {
                          first = s.CreateObject("A")->AddComponent<UIManager>();
                          other = s.CreateObject("B");
                          other->AddComponent<UIManager>();
                        }}});
  engine.Boot();
  engine.Frame();
  EXPECT_EQ(UIManager::Instance(), first);
  // The object is still usable after the frame, so the extra hub removes its component and leaves
  // the GameObject in place.
  EXPECT_EQ(other->GetComponent<UIManager>(), nullptr);
}

TEST(UIManager, ShopNotificationsStartEmptyWithEveryHub) {
  LevelRig rig({}, 2);
  rig.Start();
  // This reference belongs to the first level's hub. After the level change the test goes through
  // rig.level.ui again instead of using it.
  UpgradeEvents& upgrade = rig.level.ui->events.upgrade;
  for (auto* n : {&upgrade.onChangeBackground, &upgrade.onChangeGround, &upgrade.onChangeTable})
    EXPECT_EQ(n->RuntimeCount(), 0u);
  upgrade.onChangeGround.AddListener(rig.level.control, "ChangeFromShop", [](std::shared_ptr<Material>) {});
  upgrade.onChangeGround.AddListener(rig.level.gm, "ChangeFromShop", [](std::shared_ptr<Material>) {});
  // Both listeners share one method name, so removal has to match the target as well: of the two,
  // the game hub's stays.
  upgrade.onChangeGround.RemoveListener(rig.level.control, "ChangeFromShop");
  EXPECT_EQ(upgrade.onChangeGround.RuntimeCount(), 1u);

  rig.level.control->NextLevel();
  rig.engine.Frame();
  EXPECT_EQ(rig.level.ui->events.upgrade.onChangeGround.RuntimeCount(), 0u);
}

// The road of one won level through both hubs, with the bidding screen played by the test.
TEST(UIManager, RoadOfAWonLevel) {
  LevelOptions o;
  o.sliderMax = 3;
  LevelRig rig(o, 3);
  rig.store.SetInt(keys::coin, 20);
  rig.Start(1);
  UIManager& ui = *rig.level.ui;
  // What the bidding screen does once the picture is complete and the player accepts 300.
  ui.events.game.onCompletePaint.AddListener(nullptr, "Accept", [&] {
    rig.store.SetInt(keys::levelId, rig.level.control->nextLevelId());
    ui.SetEarnMoney(300);
    ui.AddCoin(300);
    // Raised before the check starts, so the win can run inside StartCheckProgress, after the 300
    // coins are pending.
    ui.isEarn = true;
    ui.StartCheckProgress();
  });
  rig.level.gm->InvokeStartGame();
  ui.SliderUp();
  ui.SliderUp();
  ui.SliderFull();
  // Further frames must not repeat the win: it is counted once, and the saved coins are 20 + 300 =
  // 320.
  rig.engine.RunFrames(20);
  EXPECT_EQ(rig.journal.Count("game.onCompletePaint"), 1u);
  EXPECT_EQ(rig.journal.Count("ui.win"), 1u);
  EXPECT_EQ(rig.store.GetInt(keys::coin), 320);
  EXPECT_EQ(rig.store.GetInt(keys::levelId), 2);
  EXPECT_EQ(rig.level.earnLabel->text, "$300");
  EXPECT_EQ(rig.level.fillText->text, "3/3");
}

}  // namespace
}  // namespace sf
