// The generated part of content/ is what the generator makes today: a change to the level
// table or the template that was not regenerated (or a hand edit of a generated file) fails
// here, naming the file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/paint/texture.h"
#include "platform/render/mesh.h"
#include "tests/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(MakeContent, TheCommittedLevelsAreWhatTheGeneratorMakes) {
  sf::TempDir out("sprayfair-make-content");
  const std::string cmd = std::string("'") + SF_MAKE_CONTENT + "' '" + out.path.string() + "' >/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const fs::path content = fs::path(SF_SOURCE_DIR) / "content";
  int files = 0;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(out.path)) {
    if (!e.is_regular_file()) continue;
    const fs::path rel = fs::relative(e.path(), out.path);
    ++files;
    EXPECT_EQ(sf::ReadFileBytes(content / rel), sf::ReadFileBytes(e.path()))
        << "content/" << rel.string() << " differs from what sf_make_content writes: regenerate it";
  }
  EXPECT_GT(files, 100);
  // Nothing is left over in the generated folders from levels or steps since removed.
  for (const char* folder : {"textures/levels", "textures/ui", "textures/looks", "textures/shop", "assets/levels", "assets/recipes"}) {
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(content / folder)) {
      if (!e.is_regular_file()) continue;
      EXPECT_TRUE(fs::exists(out.path / fs::relative(e.path(), content))) << e.path().string() << " is no longer generated: remove it";
    }
  }
}

// The level pictures are sharp on a 3x phone: 1024 pixels a side, and their shapes' edges are
// shaded by how much of each pixel the shape covers rather than cut to all or nothing.
TEST(MakeContent, MasksAreLargeWithSmoothEdges) {
  for (const char* mask : {"textures/levels/Level1/1_fruit_mask.png", "textures/levels/Level15/2_star_mask.png"}) {
    SCOPED_TRACE(mask);
    std::string error;
    auto t = sf::LoadPng(std::string(SF_SOURCE_DIR) + "/content/" + mask, &error);
    ASSERT_TRUE(t) << error;
    EXPECT_EQ(t->width(), 1024);
    EXPECT_EQ(t->height(), 1024);
    size_t in = 0, edge = 0;
    for (int y = 0; y < t->height(); ++y)
      for (int x = 0; x < t->width(); ++x) {
        const sf::Rgba8 p = t->At(x, y);
        EXPECT_TRUE(p.r == p.g && p.g == p.b && p.a == 255) << x << ", " << y;
        in += p.r == 255;
        edge += p.r > 0 && p.r < 255;
      }
    EXPECT_GT(in, 10000u);
    // The shape's outline, a pixel or two thick, and only that.
    EXPECT_GT(edge, 1000u);
    EXPECT_LT(edge, in / 10);
  }
}

// Every generated mesh reads as the renderer reads it, with a normal of unit length at every
// corner.
TEST(MakeContent, MeshesLoad) {
  for (const char* name : {"spray_can", "spray_can_band", "spray_can_metal", "spray_can_cap", "hand", "scraper_handle"}) {
    SCOPED_TRACE(name);
    const std::string text = sf::ReadFileBytes(std::string(SF_SOURCE_DIR) + "/content/meshes/" + name + ".obj");
    std::string error;
    auto mesh = sf::ParseObj(text, name, &error);
    ASSERT_TRUE(mesh) << error;
    EXPECT_GT(mesh->triangleCount(), 40u);
    for (const sf::Vec3& n : mesh->normals) ASSERT_NEAR(n.Length(), 1, 1e-3);
  }
}

}  // namespace
