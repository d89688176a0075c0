// The shipped bonus surface (content/scenes/Level7.json): hidden until the level's flat tools
// have swept by, then paintable; once the picture is complete it stays in view but takes no more paint and no
// more rays.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "flow/game_manager.h"
#include "input/drag_one_way.h"
#include "platform/content/content.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/paint/painting.h"
#include "platform/physics/contacts.h"
#include "platform/store/store.h"
#include "platform/ui/widgets.h"

namespace sf {
namespace {

// The fish's bonus tag opens once the newspaper, whose brush reaches past the sheet, has
// swept by, and closes with the complete picture.
TEST(ShippedBonus, SwitchedOnAfterTheFlatToolsAndMadeUnpaintableByTheCompletePicture) {
  MemoryStore store;
  Engine engine(store);
  std::vector<ContentFault> faults;
  auto content = Content::Open(SF_SOURCE_DIR "/content", faults);
  ASSERT_TRUE(content);
  content->Install(engine);
  engine.Boot(engine.SceneIndex("Level7"));
  engine.RunFrames(2);
  Scene& s = *engine.activeScene();
  GameObject* bonus = s.Find("Sheet/Bonus");
  ASSERT_TRUE(bonus);
  EXPECT_FALSE(bonus->activeInHierarchy());

  s.Find("Canvas/Intro/Start")->GetComponent<Button>()->Press();
  engine.RunFrames(1);
  EXPECT_FALSE(bonus->activeInHierarchy());
  s.Find("Tools/NewsPaper")->GetComponent<DragOneWay>()->InvokeFinishMove();
  engine.RunFrames(1);
  EXPECT_TRUE(bonus->activeInHierarchy());
  EXPECT_TRUE(bonus->GetComponent<Paintable>()->enabled());
  EXPECT_TRUE(bonus->GetComponent<MeshCollider>()->enabled());

  s.Find("Game")->GetComponent<GameManager>()->InvokeOnCompletedPaint();
  EXPECT_TRUE(bonus->activeInHierarchy());
  EXPECT_FALSE(bonus->GetComponent<Paintable>()->enabled());
  EXPECT_FALSE(bonus->GetComponent<MeshCollider>()->enabled());
}

}  // namespace
}  // namespace sf
