// The generated part of content/ is what the generator makes today: a change to the level
// table or the template that was not regenerated (or a hand edit of a generated file) fails
// here, naming the file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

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

}  // namespace
