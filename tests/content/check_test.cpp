// `sprayfair check`: a whole content folder on disk, every fault listed, the exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "apps/sprayfair/check.h"
#include "tests/content/content_types.h"
#include "tests/fuzz/loader_entry.h"

namespace sf {
namespace {

namespace fs = std::filesystem;

// Runs RunCheck over real folders on disk and compares its exit status and printed report with
// what is expected. A test works in a temporary folder named after itself, fills it with Put, then
// calls Check, which returns the status and hands the report back in out. SetUp empties the folder
// before the test and TearDown deletes it, so the report depends only on what that test wrote.
class CheckFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("sf_check_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // A run that died before TearDown leaves its files behind, and they would add faults or change
    // the counts in the exact reports below.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  void Put(const std::string& path, const std::string& text) {
    // An ofstream does not create missing directories. For "build.json" the parent is dir_ itself,
    // so this call does nothing.
    fs::create_directories((dir_ / path).parent_path());
    // Binary mode keeps PNG bytes free of newline translation. The temporary stream closes at the
    // end of the statement, so the file is complete before Check reads it.
    std::ofstream(dir_ / path, std::ios::binary) << text;
  }
  int Check(std::string& out) {
    std::ostringstream s;
    int rc = RunCheck(dir_.string(), s);
    out = s.str();
    return rc;
  }
  fs::path dir_;
};

TEST_F(CheckFolder, CleanFolderPasses) {
  Put("build.json", R"({"format": 1, "scenes": ["scenes/Boot.json", "scenes/Level.json"]})");
  Put("scenes/Boot.json", R"({"format": 1, "objects": [{"name": "Hub"}]})");
  Put("scenes/Level.json", R"({"format": 1, "objects": [{"name": "P", "components": [
    {"type": "ContentProbe", "fields": {"recipe": "assets/r.json"}}]}]})");
  Put("assets/r.json", R"({"format": 1, "type": "ContentRecipe", "fields": {"layer": {"mask": "textures/t.png"}}})");
  Put("textures/t.png", fuzz::TinyPng());
  // This is not valid JSON, so the expected status 0 shows that the file is not parsed.
  Put("schema/scene.schema.json", "{ not checked as content }");
  Put("sounds/click.wav", "RIFF");
  std::string out;
  EXPECT_EQ(Check(out), 0) << out;
  EXPECT_EQ(out, dir_.string() + ": no faults (2 scenes in the build list)\n");
}

TEST_F(CheckFolder, EveryFaultOfEveryFileIsListed) {
  Put("build.json", R"({"format": 1, "scenes": ["scenes/Boot.json", "scenes/Gone.json"]})");
  Put("scenes/Boot.json", R"({"format": 1, "objects": [{"name": "P", "components": [
    {"type": "ContentProbe", "fields": {"recipe": "assets/r.json", "speed": "x"}},
    {"type": "ContentProbe", "fields": {"recipe": "assets/r.json", "other": "Q"}}]}]})");
  // Absent from the build list, yet its fault is still expected, after those of the listed scene
  // and its recipe.
  Put("scenes/Unlisted.json", R"({"format": 1, "objects": [{"name": 1}]})");
  Put("assets/r.json", R"({"format": 1, "type": "ContentRecipe", "fields": {"layer": {"mask": "textures/bad.png"}}})");
  Put("assets/loose.json", R"({"format": 1, "type": "ContentSoft", "fields": {"radius": []}})");
  Put("textures/bad.png", "not a png");
  std::string out;
  EXPECT_EQ(Check(out), 1);
  // The report is compared whole, so order matters too. Boot.json has two faults and five other
  // files one each, giving 7 in 6. The recipe is used twice but reported once, while bad.png
  // appears both where it is referenced and as a file of its own.
  EXPECT_EQ(out,
            "build.json:1: /scenes/1: expected an existing scene file, found \"scenes/Gone.json\" (no such file)\n"
            "scenes/Boot.json:2: /objects/0/components/0/fields/speed: expected a number, found \"x\"\n"
            "scenes/Boot.json:3: /objects/0/components/1/fields/other: expected a path to an object of this scene, "
            "found \"Q\" (no object \"Q\" at the top of the scene)\n"
            "assets/r.json:1: /fields/layer/mask: expected a readable PNG texture, found \"textures/bad.png\" (not a "
            "PNG image)\n"
            "scenes/Unlisted.json:1: /objects/0/name: expected a name (a string), found 1\n"
            "assets/loose.json:1: /fields/radius: expected a number, found []\n"
            "textures/bad.png: expected a readable PNG texture, found not a PNG image\n" +
                dir_.string() + ": 7 faults in 6 files\n");
}

// A symbolic link whose target lies outside the content folder is refused like "..", wherever
// the path is written; a link that stays inside is fine.
TEST_F(CheckFolder, SymbolicLinksLeadingOutsideAreRefused) {
  // Appending to the string makes a sibling of dir_, not a child. SetUp and TearDown do not touch
  // it, so the test removes it itself.
  const fs::path outside = dir_.string() + "_outside";
  fs::create_directories(outside);
  std::ofstream(outside / "r.json") << R"({"format": 1, "type": "ContentRecipe", "fields": {}})";
  std::ofstream(outside / "t.png", std::ios::binary) << fuzz::TinyPng();
  Put("build.json", R"({"format": 1, "scenes": ["scenes/Level.json"]})");
  Put("scenes/Level.json", R"({"format": 1, "objects": [
    {"name": "P", "components": [{"type": "ContentProbe", "fields": {"recipe": "assets/out.json"}}]},
    {"name": "Q", "components": [{"type": "ContentProbe", "fields": {"recipe": "assets/in.json"}}]}]})");
  Put("assets/r.json", R"({"format": 1, "type": "ContentRecipe", "fields": {"layer": {"mask": "textures/out.png"}}})");
  // Put has created scenes and assets by now but not textures, and create_symlink needs the parent
  // directory to exist.
  fs::create_directories(dir_ / "textures");
  fs::create_symlink(outside / "r.json", dir_ / "assets/out.json");
  // A relative target is resolved from the link's own directory, so this leads to assets/r.json.
  fs::create_symlink("r.json", dir_ / "assets/in.json");
  fs::create_symlink(outside / "t.png", dir_ / "textures/out.png");
  // No JSON here refers to this link, so only a walk of the folder could bring it into the report.
  fs::create_symlink("/proc/self/mem", dir_ / "textures/mem.png");
  std::string out;
  EXPECT_EQ(Check(out), 1);
  // The report is already in out, and EXPECT_EQ does not end the test on failure, so this cleanup
  // is reached even with a wrong status.
  fs::remove_all(outside);
  const std::string why = " (a symbolic link that leads outside the content folder; write it from the content folder)";
  EXPECT_NE(out.find("scenes/Level.json:2: /objects/0/components/0/fields/recipe: expected a content-relative asset "
                     "file path, found \"assets/out.json\"" + why),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("assets/r.json:1: /fields/layer/mask: expected a content-relative PNG file path, found "
                     "\"textures/out.png\"" + why),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("found \"assets/in.json\""), std::string::npos) << "a link inside is followed: " << out;
  EXPECT_EQ(out.find("mem.png"), std::string::npos) << "links outside are not even listed: " << out;
}

TEST_F(CheckFolder, MissingFolderOrBuildList) {
  std::string out;
  // SetUp has created the folder but nothing was put in it. The absent build.json still counts as
  // one file in the total.
  EXPECT_EQ(Check(out), 1);
  EXPECT_EQ(out, "build.json: expected the build list of the content folder, found nothing (no such file)\n" +
                     dir_.string() + ": 1 fault in 1 file\n");
  std::ostringstream s;
  // Check can only pass dir_, so RunCheck is called directly. The single line expected here has no
  // fault total after it.
  EXPECT_EQ(RunCheck((dir_ / "nowhere").string(), s), 1);
  EXPECT_EQ(s.str(), (dir_ / "nowhere").string() + ": expected a content folder, found nothing (no such folder)\n");
}

}  // namespace
}  // namespace sf
