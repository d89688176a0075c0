// The decoded pictures of a content folder share one budget: past it a picture is a fault
// naming the file, checked from its header before it is decoded.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/content/content.h"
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
