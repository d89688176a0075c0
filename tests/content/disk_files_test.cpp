#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/content/content.h"

namespace fs = std::filesystem;

namespace sf {
namespace {

// A folder known to hold no links answers as the folder that looks for them, for every path
// with none on its way: in, out by "..", absolute, missing.
TEST(DiskFiles, ALinkFreeFolderTellsInsideFromOutsideAsTheLinkCheckingOneDoes) {
  const fs::path dir = fs::temp_directory_path() / ("sf-disk-files-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  fs::remove_all(dir);
  fs::create_directories(dir / "content/textures");
  std::ofstream(dir / "content/textures/t.png") << "png";
  std::ofstream(dir / "outside.txt") << "secret";
  const DiskFiles checking(dir / "content"), linkFree(dir / "content", true);
  struct Case {
    std::string path;
    bool outside;
  };
  for (const Case& c : {Case{"textures/t.png", false}, Case{"textures/../textures/t.png", false},
                        Case{"textures/missing/x.png", false}, Case{"../outside.txt", true},
                        Case{"textures/../../outside.txt", true}, Case{"..", true},
                        Case{(dir / "outside.txt").string(), true}}) {
    EXPECT_EQ(checking.LeadsOutside(c.path), c.outside) << c.path;
    EXPECT_EQ(linkFree.LeadsOutside(c.path), c.outside) << c.path;
  }
  // A read answers a file's bytes, and nothing (without waiting) for what is no file.
  ASSERT_EQ(::mkfifo((dir / "content/pipe.json").c_str(), 0600), 0);
  for (const DiskFiles* files : {&checking, &linkFree}) {
    EXPECT_EQ(files->Read("textures/t.png").value_or(""), "png");
    EXPECT_FALSE(files->Read("../outside.txt").has_value());
    EXPECT_FALSE(files->Read("pipe.json").has_value());
    EXPECT_FALSE(files->Read("textures").has_value());
    EXPECT_FALSE(files->Read("missing.json").has_value());
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace sf
