// Buttons whose click lists press each other: the loader reports the loop, and at run time
// the nesting limit of event lists stops the chain with one log line naming the list.
#include <gtest/gtest.h>

#include "platform/ui/widgets.h"
#include "tests/content/content_fixture.h"

namespace sf {
namespace {

using contenttest::ContentFixture;

// A presses itself; B and C press each other (and B also does something harmless first);
// D presses B, which leads into a loop that does not come back to D.
const char* const kScene = R"({"format": 1, "objects": [
  {"name": "A", "components": [{"type": "Button", "fields": {"onClick": [{"target": "A", "type": "Button", "op": "Press"}]}}]},
  {"name": "B", "components": [{"type": "Button", "fields": {"onClick": [
    {"target": "B", "type": "Button", "op": "SetInteractable", "arg": true}, {"target": "C", "type": "Button", "op": "Press"}]}}]},
  {"name": "C", "components": [{"type": "Button", "fields": {"onClick": [{"target": "B", "type": "Button", "op": "Press"}]}}]},
  {"name": "D", "components": [{"type": "Button", "fields": {"onClick": [{"target": "B", "type": "Button", "op": "Press"}]}}]},
  {"name": "E", "components": [{"type": "Button", "fields": {"onClick": [
    {"target": "E", "type": "Button", "op": "SetInteractable", "arg": false}]}}]}
]})";

TEST(ClickLoops, TheLoaderReportsEachButtonOnALoop) {
  ContentFixture f;
  f.Put("scenes/s.json", kScene);
  std::vector<std::string> faults = f.Build();
  ASSERT_EQ(faults.size(), 3u) << ::testing::PrintToString(faults);
  EXPECT_NE(faults[0].find("/objects/0/components/0/fields/onClick/0: expected a click list that does not lead "
                           "back to its own button, found Button.Press of its own button"),
            std::string::npos)
      << faults[0];
  EXPECT_NE(faults[1].find("/objects/1/components/0/fields/onClick/1: expected a click list that does not lead "
                           "back to its own button, found presses of \"C\" that come back to \"B\""),
            std::string::npos)
      << faults[1];
  EXPECT_NE(faults[2].find("/objects/2/components/0/fields/onClick/0:"), std::string::npos) << faults[2];
}

// A loop the loader cannot see: B's click list gets a run-time entry that presses A.
const char* const kHiddenLoop = R"({"format": 1, "objects": [
  {"name": "A", "components": [{"type": "Button", "fields": {"onClick": [{"target": "B", "type": "Button", "op": "Press"}]}}]},
  {"name": "B", "components": [{"type": "Button", "fields": {"onClick": []}}]},
  {"name": "E", "components": [{"type": "Button", "fields": {"onClick": [
    {"target": "E", "type": "Button", "op": "SetInteractable", "arg": false}]}}]}
]})";

TEST(ClickLoops, ARunawayChainStopsWithOneLineNamingTheList) {
  ContentFixture f;
  f.Put("scenes/s.json", kHiddenLoop);
  ASSERT_TRUE(f.Build().empty());
  Button* a = f.scene->Find("A")->GetComponent<Button>();
  Button* b = f.scene->Find("B")->GetComponent<Button>();
  int presses = 0;
  b->onClick.AddListener(nullptr, "again", [a, &presses] {
    ++presses;
    a->Press();
  });
  f.engine.TakeLog();
  EXPECT_TRUE(a->Press());  // returns instead of overflowing the stack
  std::vector<std::string> log = f.engine.TakeLog();
  ASSERT_EQ(log.size(), 1u) << ::testing::PrintToString(log);
  EXPECT_EQ(log[0],
            "event lists nested more than 64 deep: stopped the chain at 'A' Button.onClick (does a listener lead "
            "back into its own list?)");
  EXPECT_EQ(presses, 32);
  // The limit is per chain: an ordinary press afterwards runs in full.
  Button* e = f.scene->Find("E")->GetComponent<Button>();
  EXPECT_TRUE(e->Press());
  EXPECT_FALSE(e->interactable);
  EXPECT_TRUE(f.engine.TakeLog().empty());
}

}  // namespace
}  // namespace sf
