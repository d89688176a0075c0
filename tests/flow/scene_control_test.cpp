// The level sequence: next and restart, the last-scene switch, opening levels by id and by
// name, the "passed" tests and the captions.
#include <gtest/gtest.h>

#include <climits>

#include "flow/scene_control.h"
#include "platform/core/engine.h"
#include "platform/store/store.h"
#include "platform/ui/widgets.h"

namespace sf {
namespace {

// `scenes` copies of one level scene: a SceneControl with `captions` labels and a marker.
struct Levels {
  // Declared before the engine, which is constructed from it and must be destroyed first.
  MemoryStore store;
  Engine engine{store};
  int32_t firstLevel = 1;
  int captions = 2;
  SceneControl* control = nullptr;
  GameObject* marker = nullptr;
  std::vector<Text*> labels;

  explicit Levels(int scenes, int32_t first = 1, int captionCount = 2) : firstLevel(first), captions(captionCount) {
    std::vector<SceneEntry> list;
    for (int i = 0; i < scenes; ++i)
      list.push_back({"level" + std::to_string(i), [this](Scene& s) {
                        // The builder runs again at every load, so the old labels are dropped and
                        // `control` and `marker` are replaced. References taken from an earlier
                        // scene must not be used after a load.
                        labels.clear();
                        control = s.CreateObject("Control")->AddComponent<SceneControl>();
                        control->firstLevel = firstLevel;
                        for (int k = 0; k < captions; ++k) {
                          labels.push_back(s.CreateObject("Caption")->AddComponent<Text>());
                          control->levelText.emplace_back(labels.back());
                        }
                        marker = s.CreateObject("Marker");
                      }});
    engine.SetBuildList(std::move(list));
  }
  void RunAt(int index) {
    engine.Boot(index);
    // The first frame is needed for the captions, which are not yet written when Boot returns.
    engine.Frame();
  }
  // Where a load request leads, once the frame ends.
  int AfterFrame() {
    // A load request takes effect at the end of the frame, so the index is read after it.
    engine.Frame();
    return engine.activeScene()->buildIndex();
  }
};

TEST(SceneControl, NextRestartAndTheLastSceneSwitch) {
  struct Case {
    int running, next, nextLoads;
    bool visible;
  };
  // Six scenes have indexes 0 to 5. At 5 there is no next scene, so nextLevelId stays at 5 while
  // NextLevel goes back to index 1. From 2 both lead to 3.
  for (Case k : {Case{5, 5, 1, false}, Case{2, 3, 3, true}, Case{1, 2, 2, true}}) {
    Levels levels(6);
    levels.RunAt(k.running);
    SceneControl& c = *levels.control;
    EXPECT_EQ(c.currentLevel(), k.running);
    EXPECT_EQ(c.nextLevelId(), k.next) << "running " << k.running;
    // Despite its name, the call hides the object in the last scene and shows it in the others.
    c.VisibleThisWhenLastScene(levels.marker);
    EXPECT_EQ(levels.marker->activeSelf(), k.visible) << "running " << k.running;
    // A missing object is accepted and ignored, as an unset binding would pass it.
    c.VisibleThisWhenLastScene(nullptr);
    c.NextLevel();
    EXPECT_EQ(levels.AfterFrame(), k.nextLoads) << "running " << k.running;
    levels.engine.Boot(k.running);
    // Goes through levels.control because `c` belongs to the scene that was replaced by the loads
    // above.
    levels.control->RestartGame();
    EXPECT_EQ(levels.AfterFrame(), k.running);
  }
}

TEST(SceneControl, AnAuthoredLastLevelEndsTheRoadBeforeTheScenesAfterIt) {
  // Six scenes: boot, levels 1 to 4, then a scene off the road (the tuning scene).
  struct Case {
    int running, next, nextLoads;
    bool visible;
  };
  // With lastLevel at 4, scene 4 counts as the last although index 5 exists. Scene 5 lies beyond
  // the end and is treated as last too: its next id is itself, and NextLevel leads to index 1.
  for (Case k : {Case{4, 4, 1, false}, Case{3, 4, 4, true}, Case{5, 5, 1, false}}) {
    Levels levels(6);
    levels.RunAt(k.running);
    // Set after the boot, because the builder creates a new control with the default value at each
    // load.
    levels.control->lastLevel = 4;
    SceneControl& c = *levels.control;
    EXPECT_EQ(c.nextLevelId(), k.next) << "running " << k.running;
    c.VisibleThisWhenLastScene(levels.marker);
    EXPECT_EQ(levels.marker->activeSelf(), k.visible) << "running " << k.running;
    c.NextLevel();
    EXPECT_EQ(levels.AfterFrame(), k.nextLoads) << "running " << k.running;
  }
}

TEST(SceneControl, PassedAndEqualCompareTheIdWithTheRunningScene) {
  Levels levels(6);
  levels.RunAt(4);
  SceneControl& c = *levels.control;
  struct Case {
    int32_t id;
    bool passed, equal;
  };
  // The id less one is what meets the running index. With scene 4 running, id 5 is the equal one
  // and ids up to 4 are passed. INT_MIN less one does not fit 32 bits, and a wrapped result would
  // wrongly count as not passed.
  for (Case k : {Case{3, true, false}, Case{4, true, false}, Case{5, false, true}, Case{6, false, false},
                 Case{INT_MIN, true, false}, Case{INT_MAX, false, false}}) {
    EXPECT_EQ(c.PassedLevel(k.id), k.passed) << k.id;
    EXPECT_EQ(c.EqualLevel(k.id), k.equal) << k.id;
  }
}

TEST(SceneControl, CaptionsShowTheLevelNumber) {
  struct Case {
    int32_t firstLevel;
    int running;
    const char* caption;
  };
  // The number is running - firstLevel + 1: 4 - 1 + 1 = 4, and 1 - 5 + 1 = -3, which is shown as
  // it is. With INT_MIN the result is 2147483649, past the 32-bit range, so the sum needs a wider
  // type.
  for (Case k : {Case{1, 4, "Level 4"}, Case{2, 2, "Level 1"}, Case{0, 0, "Level 1"}, Case{5, 1, "Level -3"},
                 Case{INT_MIN, 0, "Level 2147483649"}}) {
    Levels levels(6, k.firstLevel);
    levels.RunAt(k.running);
    for (Text* t : levels.labels) EXPECT_EQ(t->text, k.caption) << k.firstLevel << " at " << k.running;
  }
}

TEST(SceneControl, EmptyCaptionListWritesNothing) {
  Levels levels(3, 1, 0);
  // The check is that the first frame gets through with no caption to write to.
  levels.RunAt(1);
  EXPECT_TRUE(levels.control->levelText.empty());
}

TEST(SceneControl, OpenLevelMapsTheIdToABuildIndex) {
  struct Case {
    int32_t firstLevel, id;
    int loads;
  };
  // The index is id - firstLevel + 1, so id 1 with firstLevel 2 gives 0. Scene 3 is running and no
  // case leads to it, so a refused load could not pass for a correct one.
  for (Case k : {Case{1, 2, 2}, Case{2, 1, 0}, Case{1, 5, 5}}) {
    Levels levels(6, k.firstLevel);
    levels.RunAt(3);
    levels.control->OpenLevel(k.id);
    EXPECT_EQ(levels.AfterFrame(), k.loads) << k.firstLevel << "/" << k.id;
  }
}

TEST(SceneControl, OpeningOutsideTheBuildListIsRefusedAndTheSceneRuns) {
  Levels levels(4, -5);
  levels.RunAt(2);
  // Empties the log, so the count at the end covers the two refusals alone.
  levels.engine.TakeLog();
  levels.control->OpenLevel(INT_MAX);  // INT_MAX + 5 + 1: no wrap into a valid index
  EXPECT_EQ(levels.AfterFrame(), 2);
  levels.control->OpenLevel(std::string("nowhere"));
  EXPECT_EQ(levels.AfterFrame(), 2);
  // Each refused request leaves one log line and keeps the running scene.
  EXPECT_EQ(levels.engine.TakeLog().size(), 2u);
}

TEST(SceneControl, OpenLevelByName) {
  Levels levels(4);
  levels.RunAt(1);
  // Names are looked up in the build list, where "level3" is the fourth entry, index 3.
  levels.control->OpenLevel(std::string("level3"));
  EXPECT_EQ(levels.AfterFrame(), 3);
}

}  // namespace
}  // namespace sf
