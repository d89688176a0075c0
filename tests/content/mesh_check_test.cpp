// A mesh is checked where a scene names it. One named again is not read again once it proved
// readable (a level names each spray can's parts twice), but a broken one is a fault at each
// place that names it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/content/content.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/store/store.h"

namespace sf {
namespace {

TEST(MeshCheck, AReadableMeshIsCheckedOnceABrokenOneAtEachPlace) {
  auto files = std::make_shared<MemoryFiles>();
  files->Put("build.json", R"({"format": 1, "scenes": ["scenes/s.json"]})");
  files->Put("scenes/s.json", R"({"format": 1, "objects": [{"name": "A", "components": [
  {"type": "MeshDisplay", "fields": {"mesh": "can"}},
  {"type": "MeshDisplay", "fields": {"mesh": "meshes/broken.obj"}},
  {"type": "MeshDisplay", "fields": {"mesh": "can"}},
  {"type": "MeshDisplay", "fields": {"mesh": "meshes/broken.obj"}}]}]})");
  files->Put("meshes/can.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  files->Put("meshes/broken.obj", "v 0 0 0\nf 1 2 3\n");
  std::vector<ContentFault> faults;
  std::unique_ptr<Content> content = Content::Open(files, faults);
  ASSERT_TRUE(content);
  MemoryStore store;
  Engine engine(store);
  for (int pass = 0; pass < 2; ++pass) {
    Scene scene(engine, "s", 0);
    std::vector<ContentFault> found;
    EXPECT_FALSE(content->BuildScene("scenes/s.json", scene, found));
    std::vector<std::string> lines;
    for (const ContentFault& f : found) lines.push_back(f.ToString());
    const std::string broken = ": expected a mesh: a primitive (quad W H, box X Y Z, cylinder R H, sphere R) or a mesh "
                               "file of the content, found \"meshes/broken.obj\" (meshes/broken.obj: face of shape '' "
                               "names a vertex that does not exist)";
    EXPECT_EQ(lines, (std::vector<std::string>{"scenes/s.json:3: /objects/0/components/1/fields/mesh" + broken,
                                               "scenes/s.json:5: /objects/0/components/3/fields/mesh" + broken}))
        << "pass " << pass;
    // The readable mesh, gone from the files, is not read again; the broken one is.
    files->Remove("meshes/can.obj");
  }
}

}  // namespace
}  // namespace sf
