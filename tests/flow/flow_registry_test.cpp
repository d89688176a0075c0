// What scenes can author and bind: every flow type with its fields in order and its
// operations, by the names the scene files use.
#include <gtest/gtest.h>

#include <utility>

#include "platform/core/registry.h"

namespace sf {
namespace {

// One row per type. Fields must match in full and in order; operations are matched by name and
// argument kind, so their order in a row does not matter.
struct Expected {
  const char* type;
  TypeKind kind;
  std::vector<std::string> fields;
  std::vector<std::pair<std::string, ArgKind>> ops;
};

const std::vector<Expected>& Table() {
  using A = ArgKind;
  // Built on the first call and shared by both tests. Names must match the registered spelling
  // exactly, odd ones such as "currentCoint" included. An operation that takes several argument
  // kinds needs a row entry for each, as InvokeWin has for None and Float. A type with no authored
  // fields still gets a row with empty lists.
  static const std::vector<Expected> table{
      {"Loading", TypeKind::Component, {"levelId", "currentLevel", "isTest"}, {}},
      {"SceneControl",
       TypeKind::Component,
       {"levelText", "firstLevel", "image", "lastLevel"},
       {{"RestartGame", A::None},
        {"NextLevel", A::None},
        {"InvokeNextLevel", A::Float},
        {"VisibleThisWhenLastScene", A::Object},
        {"OpenLevel", A::Int},
        {"OpenLevel", A::String},
        {"PassedLevel", A::Int},
        {"EqualLevel", A::Int}}},
      {"EndGameEvents", TypeKind::Record, {"defaultEnd", "win", "lose"}, {}},
      {"GameEvents", TypeKind::Record, {"onLoadScene", "onStartGame", "onCompletePaint", "endEvents"}, {}},
      {"UIEvents", TypeKind::Record, {"game", "upgrade"}, {}},
      {"UpgradeEvents", TypeKind::Record, {}, {}},
      {"TriggerEvent", TypeKind::Record, {"onEnter", "onStay", "onExit"}, {}},
      {"GameManager",
       TypeKind::Component,
       {"gameEvents", "currentLevel", "isStartPlay"},
       {{"InvokeLoadScene", A::None},
        {"InvokeStartGame", A::None},
        {"InvokeOnCompletedPaint", A::None},
        {"InvokeWin", A::None},
        {"InvokeWin", A::Float},
        {"InvokeLose", A::None},
        {"InvokeLose", A::Float},
        {"HapticLightImpact", A::None},
        {"HapticHeavyImpact", A::None}}},
      {"UIManager",
       TypeKind::Component,
       {"coinController", "sliderController", "bannerAds", "events", "sceneControl", "earnMoneyText", "earnMoneyValue", "isEarn",
        "onStepDone", "onPurchase"},
       {{"InvokeLoadScene", A::None},
        {"InvokeStartGame", A::None},
        {"InvokeWin", A::None},
        {"InvokeWin", A::Float},
        {"InvokeLose", A::None},
        {"InvokeLose", A::Float},
        {"StartCheckProgress", A::None},
        {"SetEarnMoney", A::Int},
        {"UpdateEarnMoney", A::None},
        {"DisableMoneyValue", A::None},
        {"AddCoin", A::Int},
        {"MultiCoin", A::Int},
        {"SpendCoin", A::Int},
        {"WriteTotalCoint", A::None},
        {"SaveCoin", A::None},
        {"SliderUp", A::None},
        {"SliderFull", A::None}}},
      {"CoinController", TypeKind::Record, {"totalCoin", "currentCoint", "totalCoinTexts", "currentCoinText", "currentCoinPrefix"}, {}},
      {"SliderController", TypeKind::Record, {"slider", "fillText", "targetValue", "isFinish"}, {}},
      {"StartButton", TypeKind::Component, {"button"}, {}},
      {"Dedector", TypeKind::Component, {"onEnter"}, {{"InvokeOnEnter", A::None}}},
      {"Trigger", TypeKind::Component, {"onEnter"}, {{"InvokeOnEnter", A::None}}},
      {"Coin", TypeKind::Component, {"whenGetCoin"}, {}},
      {"MotionSwitch", TypeKind::Component, {"label"}, {{"Reduce", A::None}, {"Restore", A::None}, {"Toggle", A::None}}},
  };
  return table;
}

TEST(FlowRegistry, EveryTypeWithItsFieldsAndOperations) {
  for (const Expected& e : Table()) {
    const TypeInfo* t = Registry::Get().Find(e.type);
    // Stops the whole test at the first type not found, since the checks below use the pointer;
    // the later rows are then not looked at.
    ASSERT_NE(t, nullptr) << e.type;
    EXPECT_EQ(t->kind, e.kind) << e.type;
    std::vector<std::string> fields;
    for (auto& [owner, f] : t->AllFields()) fields.push_back(f->name);
    // Compares whole vectors, so an added, missing or moved field fails. A change to a type's
    // authored fields therefore needs the same change in its row.
    EXPECT_EQ(fields, e.fields) << e.type;
    // The lookups find missing operations and the count below finds extra ones. SceneControl lists
    // eight: with a ninth registered, each lookup would still succeed, but 9 against 8 would fail.
    for (auto& [name, arg] : e.ops) EXPECT_NE(t->FindOp(name, arg), nullptr) << e.type << "." << name;
    EXPECT_EQ(t->AllOps().size(), e.ops.size()) << e.type;
  }
}

TEST(FlowRegistry, TriggerIsADedectorAndComponentsCanBeMade) {
  const TypeInfo* trigger = Registry::Get().Find("Trigger");
  const TypeInfo* dedector = Registry::Get().Find("Dedector");
  ASSERT_TRUE(trigger && dedector);
  // The relation is asked from Trigger towards Dedector. Their rows in the table list the same
  // field and operation.
  EXPECT_TRUE(trigger->IsA(*dedector));
  for (const Expected& e : Table()) {
    // Records are passed over, as only components are expected to have a factory. The factory is
    // tested for being set and is not called, so no component is made here.
    if (e.kind == TypeKind::Component) {
      EXPECT_TRUE(Registry::Get().Find(e.type)->createComponent) << e.type;
    }
  }
}

}  // namespace
}  // namespace sf
