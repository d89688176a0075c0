// A picture written anew under its path (the browser's page writes a look that came after the
// start over the stand-in the game began with) is read again: by the materials already read
// that show it, by the next scene (not the copy the last scene left), and by the renderer's
// next ask. One that cannot be read anew keeps what it had.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/content/content.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/paint/texture.h"
#include "platform/store/store.h"
#include "platform/ui/display.h"
#include "tests/temp_dir.h"

namespace sf {
namespace {

std::string PngOf(int width, int height) {
  TempDir dir("sf-refresh");
  Texture t(width, height);
  std::string error;
  EXPECT_TRUE(SavePng(dir.File("p.png"), t, &error)) << error;
  std::ifstream in(dir.File("p.png"), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The width of the look's picture on the wall of the scene on show; 0 for none.
int WallWidth(Engine& engine) {
  Scene* s = engine.activeScene();
  GameObject* wall = s ? s->Find("Wall") : nullptr;
  auto* shown = wall ? wall->GetComponent<MeshRenderer>() : nullptr;
  if (!shown || shown->materials.size() != 1 || !shown->materials[0]->texture) return 0;
  return shown->materials[0]->texture.get()->width();
}

TEST(ContentRefresh, APictureWrittenAnewIsReadAgainWhereverItShows) {
  auto files = std::make_shared<MemoryFiles>();
  files->Put("build.json", R"({"format": 1, "scenes": ["scenes/wall.json", "scenes/empty.json"]})");
  files->Put("scenes/wall.json", R"({"format": 1, "objects": [{"name": "Wall", "components": [{"type": "MeshDisplay",
      "fields": {"mesh": "quad 1 1", "materials": ["assets/look.json"]}}]}]})");
  files->Put("scenes/empty.json", R"({"format": 1, "objects": []})");
  files->Put("assets/look.json", R"({"format": 1, "type": "Material", "fields": {"texture": "textures/look.png"}})");
  files->Put("textures/look.png", PngOf(1, 2));  // the stand-in
  std::vector<ContentFault> faults;
  std::unique_ptr<Content> content = Content::Open(files, faults);
  ASSERT_TRUE(content);
  MemoryStore store;
  Engine engine(store, std::make_unique<FixedClock>(0.1f));
  content->Install(engine);

  // Left by an ended scene (set aside for the next one) when the picture comes.
  engine.Boot(0);
  engine.Frame();
  ASSERT_EQ(WallWidth(engine), 1);
  engine.Boot(1);
  engine.Frame();
  files->Put("textures/look.png", PngOf(16, 32));
  content->Refresh({"textures/look.png", "textures/never_read.png"});
  auto asked = content->LoadTexture("textures/look.png", faults);
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->width(), 16) << "asked for while the other scene runs (the renderer's shop pictures)";
  engine.Boot(0);
  engine.Frame();
  EXPECT_EQ(WallWidth(engine), 16) << "the next scene reads the new picture, not the one set aside";

  // On show when the picture comes: the material shows the new pixels at once, and the
  // renderer's next ask gets the same picture.
  files->Put("textures/look.png", PngOf(4, 8));
  content->Refresh({"textures/look.png"});
  EXPECT_EQ(WallWidth(engine), 4);
  asked = content->LoadTexture("textures/look.png", faults);
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->width(), 4);

  // A file that no longer decodes: what was shown stays.
  files->Put("textures/look.png", "not a picture");
  content->Refresh({"textures/look.png"});
  EXPECT_EQ(WallWidth(engine), 4);
  EXPECT_TRUE(faults.empty()) << faults.front().ToString();
}

}  // namespace
}  // namespace sf
