// The renderer reads a content's meshes and font through the content's own files, so a
// content opened from memory draws with its own files, not with whatever lies on disk.
#include "platform/content/render_assets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/content/content.h"
#include "platform/core/engine.h"
#include "platform/paint/texture.h"
#include "platform/render/renderer.h"
#include "platform/store/store.h"

namespace sf {
namespace {

std::string ShippedFont() {
  std::ifstream in(std::filesystem::path(SF_SOURCE_DIR) / "content" / Renderer::kFontPath, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ContentRenderAssets, MeshesAndTheFontAreReadThroughTheContentsFiles) {
  auto files = std::make_shared<MemoryFiles>();
  files->Put("build.json", R"({"format": 1, "scenes": ["scenes/s.json"]})");
  files->Put("scenes/s.json", R"({"format": 1, "objects": [{"name": "Label", "components": [{"type": "Text", "fields": {"text": "$120"}}]}]})");
  const std::string font = ShippedFont();
  ASSERT_FALSE(font.empty());
  files->Put(Renderer::kFontPath, font);
  const std::string mesh = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
  files->Put("meshes/tri.obj", mesh);
  std::vector<ContentFault> faults;
  std::unique_ptr<Content> content = Content::Open(files, faults);
  ASSERT_TRUE(content);
  ASSERT_TRUE(content->folder().empty());

  RenderAssets assets = ContentRenderAssets(*content);
  EXPECT_EQ(assets.file("meshes/tri.obj"), mesh);
  EXPECT_TRUE(assets.file(Renderer::kFontPath) == font) << "the font held in memory";
  EXPECT_FALSE(assets.file("meshes/none.obj"));

  // Drawn with the font held in memory: the text is drawn, no fault is logged.
  MemoryStore store;
  Engine engine(store, std::make_unique<FixedClock>(0.1f));
  content->Install(engine);
  engine.Boot(0);
  engine.Frame();
  Renderer renderer(std::move(assets));
  Texture frame(540, 960);
  renderer.Render(engine, frame);
  EXPECT_EQ(engine.TakeLog(), std::vector<std::string>{});
}

}  // namespace
}  // namespace sf
