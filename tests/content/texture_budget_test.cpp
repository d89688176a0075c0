// The decoded pictures of a content folder share one budget: past it a picture is a fault
// naming the file, checked from its header before it is decoded.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/content/content.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/paint/painting.h"
#include "platform/store/store.h"
#include "tests/fuzz/loader_entry.h"

namespace sf {
namespace {

TEST(TextureBudget, APicturePastTheBudgetIsAFaultNamingTheFile) {
  auto files = std::make_shared<MemoryFiles>();
  files->Put("build.json", R"({"format": 1, "scenes": ["scenes/s.json"]})");
  // The scene holds three pictures at once; the folder's check then takes each file alone.
  std::string objects;
  for (const char* name : {"a", "b", "c"})
    objects += std::string(objects.empty() ? "" : ",") + R"({"name": ")" + name +
               R"(", "components": [{"type": "Paintable", "fields": {"texture": "textures/)" + name + R"(.png"}}]})";
  files->Put("scenes/s.json", R"({"format": 1, "objects": [)" + objects + "]}");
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
                       "scenes/s.json:1: /objects/2/components/0/fields/texture: expected a readable PNG texture, found "
                       "\"textures/c.png\" (a 2x2 picture (16 bytes decoded) past the content's budget for decoded "
                       "pictures, 32 bytes (32 bytes already used))",
                       "textures/huge.png: expected a readable PNG texture, found a 8192x8192 picture (256 MiB "
                       "decoded) past the content's budget for decoded pictures, 32 bytes (0 bytes already used)"}));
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

// A picture the next scene names again is taken back, not decoded again; one only an ended
// scene named is gone once the scene after the next is read.
TEST(TextureBudget, APictureTheNextSceneNamesIsKeptAndTheRestGo) {
  auto files = std::make_shared<MemoryFiles>();
  files->Put("build.json", R"({"format": 1, "scenes": ["scenes/a.json", "scenes/b.json", "scenes/c.json"]})");
  for (const char* name : {"a", "b", "c"}) {
    files->Put(std::string("scenes/") + name + ".json",
               std::string(R"({"format": 1, "objects": [{"name": "Own", "components": [{"type": "Paintable", "fields": {"texture": "textures/)") +
                   name + R"(.png"}}]}, {"name": "Shared", "components": [{"type": "Paintable", "fields": {"texture": "textures/shared.png"}}]}]})");
    files->Put(std::string("textures/") + name + ".png", fuzz::TinyPng());
  }
  files->Put("textures/shared.png", fuzz::TinyPng());
  std::vector<ContentFault> faults;
  std::unique_ptr<Content> content = Content::Open(files, faults);
  ASSERT_TRUE(content);
  MemoryStore store;
  Engine engine(store, std::make_unique<FixedClock>(0.1f));
  content->Install(engine);
  engine.Boot(0);
  auto picture = [&engine](const char* object) {
    GameObject* o = engine.activeScene()->Find(object);
    return o ? o->GetComponent<Paintable>()->texture.texture : nullptr;
  };
  engine.LoadScene(0);
  engine.Frame();
  std::weak_ptr<const Texture> shared = picture("Shared");
  ASSERT_FALSE(shared.expired());
  std::weak_ptr<const Texture> ownOfA = picture("Own");
  ASSERT_FALSE(ownOfA.expired());
  for (int scene : {1, 2}) {
    engine.LoadScene(scene);
    engine.Frame();
    SCOPED_TRACE("scene " + std::to_string(scene));
    EXPECT_EQ(picture("Shared"), shared.lock()) << "the same picture, not decoded again";
    ASSERT_TRUE(picture("Own"));
    EXPECT_NE(picture("Own").get(), ownOfA.lock().get());
  }
  EXPECT_TRUE(ownOfA.expired()) << "the first scene's own picture is gone";
  for (const std::string& line : engine.TakeLog()) ADD_FAILURE() << line;
}

}  // namespace
}  // namespace sf

namespace sf {
namespace {

// A mask or preview field keeps no pixels: the loader checks the file and keeps its bytes,
// and the pixels live only while someone holds them. The same file named by a texture field
// as well is decoded once, for both.
TEST(TextureBudget, PicturesAreCheckedAtLoadAndDecodedOnlyWhileHeld) {
  auto files = std::make_shared<MemoryFiles>();
  files->Put("build.json", R"({"format": 1, "scenes": ["scenes/a.json", "scenes/b.json"]})");
  files->Put("scenes/a.json", R"({"format": 1, "objects": [{"name": "Sheet", "components": [
      {"type": "Paintable", "fields": {"resolution": {"width": 2, "height": 2}}},
      {"type": "PaintMask", "fields": {"texture": "textures/m.png"}}]}]})");
  files->Put("scenes/b.json", R"({"format": 1, "objects": [{"name": "Sheet", "components": [
      {"type": "Paintable", "fields": {"texture": "textures/m.png"}},
      {"type": "PaintMask", "fields": {"texture": "textures/m.png"}}]}]})");
  files->Put("textures/m.png", fuzz::TinyPng());
  std::vector<ContentFault> faults;
  std::unique_ptr<Content> content = Content::Open(files, faults);
  ASSERT_TRUE(content);
  MemoryStore store;
  Engine engine(store, std::make_unique<FixedClock>(0.1f));
  content->Install(engine);
  engine.Boot(0);
  engine.LoadScene(0);
  engine.Frame();
  for (const std::string& line : engine.TakeLog()) ADD_FAILURE() << line;
  const PaintMask* mask = engine.activeScene()->FindComponent<PaintMask>();
  ASSERT_NE(mask, nullptr);
  EXPECT_TRUE(engine.activeScene()->FindComponent<Paintable>()->surface().hasMask()) << "applied at start";
  std::shared_ptr<const Texture> pixels = mask->texture.Pixels();
  ASSERT_TRUE(pixels);
  EXPECT_EQ(pixels.use_count(), 1) << "nobody else holds the decoded mask";
  const std::string png = fuzz::TinyPng();
  EXPECT_EQ(*pixels, *DecodePng(png.data(), png.size(), "tiny.png"));
  EXPECT_EQ(mask->texture.Pixels(), pixels) << "shared while held";

  engine.LoadScene(1);
  engine.Frame();
  const Scene& b = *engine.activeScene();
  EXPECT_EQ(b.FindComponent<PaintMask>()->texture.Pixels(), b.FindComponent<Paintable>()->texture.texture);

  // A picture that does not decode is the scene's fault at load, named as any texture's.
  files->Put("textures/m.png", fuzz::TinyPng().substr(0, 40));
  std::unique_ptr<Content> again = Content::Open(files, faults);
  ASSERT_TRUE(again);
  MemoryStore store2;
  Engine engine2(store2, std::make_unique<FixedClock>(0.1f));
  again->Install(engine2);
  engine2.Boot(0);
  engine2.LoadScene(0);
  engine2.Frame();
  std::string log;
  for (const std::string& line : engine2.TakeLog()) log += line + "\n";
  EXPECT_NE(log.find("/texture: expected a readable PNG texture, found \"textures/m.png\" (corrupt PNG"), std::string::npos)
      << log;
  EXPECT_EQ(engine2.activeScene()->FindComponent<PaintMask>(), nullptr) << "the faulty scene stays empty";
}

}  // namespace
}  // namespace sf
