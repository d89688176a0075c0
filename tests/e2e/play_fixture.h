#pragma once
// Plays the shipped content with the real executable through the headless runner, in a
// temp folder of the test's own (script, store, output), and reads back the dump lines.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/temp_dir.h"

namespace sfe2e {

using Json = nlohmann::json;

inline const std::filesystem::path kContent = std::filesystem::path(SF_SOURCE_DIR) / "content";

// Readers of a dump's parts, as the scenarios check them.
inline const Json& Object(const Json& dump, const std::string& path) { return dump.at("objects").at(path); }
inline std::string TextOf(const Json& dump, const std::string& path) {
  return Object(dump, path).at("components").at("Text").at("text").get<std::string>();
}
inline bool Shown(const Json& dump, const std::string& path) { return Object(dump, path).at("activeInHierarchy").get<bool>(); }
inline bool Interactable(const Json& dump, const std::string& path) {
  return Object(dump, path).at("components").at("Button").at("interactable").get<bool>();
}
inline int Stored(const Json& dump, const std::string& key) { return dump.at("store").at(key).get<int>(); }

struct Played {
  int status = -1;
  std::string err;
  std::vector<Json> dumps;
};

class PlayFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_ = std::make_unique<sf::TempDir>("sprayfair-e2e");
    dir_ = temp_->path;
  }
  void TearDown() override { temp_.reset(); }

  std::filesystem::path StoreFolder() const { return dir_ / "store"; }

  // Runs the executable on the shipped content and this test's store folder.
  Played Play(const std::string& script) {
    std::ofstream(dir_ / "script.txt") << script;
    std::string cmd = std::string("'") + SF_BINARY + "' --headless --content '" + kContent.string() + "' --store '" +
                      StoreFolder().string() + "' --seed " + std::to_string(seed) + " --script '" + (dir_ / "script.txt").string() + "' >'" +
                      (dir_ / "out").string() + "' 2>'" + (dir_ / "err").string() + "' </dev/null";
    int raw = std::system(cmd.c_str());
    Played r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.err = sf::ReadFileBytes(dir_ / "err");
    std::istringstream lines(sf::ReadFileBytes(dir_ / "out"));
    for (std::string line; std::getline(lines, line);) r.dumps.push_back(Json::parse(line));
    return r;
  }

  // The bidding screen draws its offers from the game's random numbers: a fixed seed makes a
  // scenario's offers the same on every run.
  uint64_t seed = 20261224;
  std::unique_ptr<sf::TempDir> temp_;
  std::filesystem::path dir_;
};

}  // namespace sfe2e
