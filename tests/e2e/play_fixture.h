#pragma once
// Plays the shipped content with the real executable through the headless runner, in a
// temp folder of the test's own (script, store, output), and reads back the dump lines.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace sfe2e {

using Json = nlohmann::json;

inline const std::filesystem::path kContent = std::filesystem::path(SF_SOURCE_DIR) / "content";

struct Played {
  int status = -1;
  std::string err;
  std::vector<Json> dumps;
};

class PlayFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("sprayfair-e2e-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path StoreFolder() const { return dir_ / "store"; }

  // Runs the executable on the shipped content and this test's store folder.
  Played Play(const std::string& script) {
    std::ofstream(dir_ / "script.txt") << script;
    std::string cmd = std::string("'") + SF_BINARY + "' --headless --content '" + kContent.string() + "' --store '" +
                      StoreFolder().string() + "' --script '" + (dir_ / "script.txt").string() + "' >'" +
                      (dir_ / "out").string() + "' 2>'" + (dir_ / "err").string() + "' </dev/null";
    int raw = std::system(cmd.c_str());
    Played r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.err = Slurp(dir_ / "err");
    std::istringstream lines(Slurp(dir_ / "out"));
    for (std::string line; std::getline(lines, line);) r.dumps.push_back(Json::parse(line));
    return r;
  }

  static std::string Slurp(const std::filesystem::path& f) {
    std::ifstream in(f);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::filesystem::path dir_;
};

}  // namespace sfe2e
