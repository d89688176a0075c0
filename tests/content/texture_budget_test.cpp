// The decoded pictures of a content folder share one budget: past it a picture is a fault
// naming the file, checked from its header before it is decoded.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/content/content.h"
#include "platform/core/engine.h"
#include "platform/paint/painting.h"
#include "platform/store/store.h"
#include "tests/fuzz/loader_entry.h"

namespace sf {
namespace {

TEST(TextureBudget, APicturePastTheBudgetIsAFaultNamingTheFile) {
  auto files = std::make_shared<MemoryFiles>();
  files->Put("build.json", R"({"format": 1, "scenes": ["scenes/s.json"]})");
  files->Put("scenes/s.json", R"({"format": 1, "objects": []})");
  for (const char* name : {"a", "b", "c"}) files->Put(std::string("textures/") + name + ".png", fuzz::TinyPng());
  // A header claiming 8192 x 8192 is refused from the header alone, never decoded.
  std::string huge = fuzz::TinyPng();
  huge.replace(16, 8, std::string("\0\0\x20\0\0\0\x20\0", 8));
  files->Put("textures/huge.png", huge);
  std::vector<ContentFault> faults;
  std::unique_ptr<Content> content = Content::Open(files, faults);
  ASSERT_TRUE(content);
  content->SetTextureBudget(2 * 2 * 4 * 2);  // two of the 2 x 2 pictures
  std::vector<std::string> lines;
  for (const ContentFault& f : content->CheckAll()) lines.push_back(f.ToString());
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "textures/c.png: expected a readable PNG texture, found a 2x2 picture (16 bytes decoded) past the "
                       "content's budget for decoded pictures, 32 bytes (32 bytes already used)",
                       "textures/huge.png: expected a readable PNG texture, found a 8192x8192 picture (256 MiB "
                       "decoded) past the content's budget for decoded pictures, 32 bytes (32 bytes already used)"}));
}

}  // namespace
}  // namespace sf

namespace sf {
namespace {

// A long play reads each level's pictures again and again: what an ended scene alone used
// leaves the cache and the budget, so the play never runs out of it, and a picture shared by
// two scenes is the same picture in both.
TEST(TextureBudget, PicturesOfAnEndedSceneLeaveTheCacheAndTheBudget) {
  auto files = std::make_shared<MemoryFiles>();
  files->Put("build.json", R"({"format": 1, "scenes": ["scenes/a.json", "scenes/b.json"]})");
  for (const char* name : {"a", "b"})
    files->Put(std::string("scenes/") + name + ".json",
               std::string(R"({"format": 1, "objects": [{"name": "Sheet", "components": [{"type": "Paintable", "fields": {"texture": "textures/)") +
                   name + R"(.png"}}]}]})");
  for (const char* name : {"a", "b"}) files->Put(std::string("textures/") + name + ".png", fuzz::TinyPng());
  std::vector<ContentFault> faults;
  std::unique_ptr<Content> content = Content::Open(files, faults);
  ASSERT_TRUE(content);
  ASSERT_TRUE(faults.empty());
  content->SetTextureBudget(2 * 2 * 4);  // one of the 2 x 2 pictures at a time
  MemoryStore store;
  Engine engine(store, std::make_unique<FixedClock>(0.1f));
  content->Install(engine);
  engine.Boot(0);
  for (int round = 0; round < 6; ++round) {
    engine.LoadScene(round % 2);
    engine.Frame();
    SCOPED_TRACE("round " + std::to_string(round));
    const Paintable* sheet = engine.activeScene()->FindComponent<Paintable>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->texture) << "its picture was read";
    for (const std::string& line : engine.TakeLog()) ADD_FAILURE() << line;
  }
}

}  // namespace
}  // namespace sf
