// Real plays recorded by hand (tests/e2e/recordings/: in the window, and on a phone-sized
// page) replayed on the shipped content: every frame hash they kept must match. When the
// frames change on purpose (new content, a new look), regenerate the hashes and look at
// what changed:
//   SF_UPDATE_RECORDINGS=1 build/release/sf_tests --gtest_filter='Recordings.*'
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "apps/sprayfair/runner.h"
#include "frontends/record/recording.h"
#include "platform/store/store.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource(SF_SOURCE_DIR);

std::vector<fs::path> Recordings() {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(kSource / "tests/e2e/recordings"))
    if (e.path().extension() == ".txt") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Puts each `hash` line's new value in place, leaving the rest of the file as it was.
std::string WithHashes(const std::string& text, const std::map<int, uint64_t>& hashes) {
  std::istringstream in(text);
  std::string out, line;
  for (int number = 1; std::getline(in, line); ++number) {
    auto it = hashes.find(number);
    if (it != hashes.end() && line.rfind("hash ", 0) == 0 && line.size() >= 21)
      line.replace(5, 16, sf::HashText(it->second));
    out += line + "\n";
  }
  return out;
}

TEST(Recordings, HandMadePlaysReplayToTheirFrames) {
  if (!fs::exists(kSource / "content/build.json")) GTEST_SKIP() << "no content/build.json yet";
  const bool update = std::getenv("SF_UPDATE_RECORDINGS") != nullptr;
  const std::vector<fs::path> files = Recordings();
  ASSERT_FALSE(files.empty()) << "no recordings in tests/e2e/recordings";
  for (const fs::path& file : files) {
    const std::string name = fs::relative(file, kSource).generic_string();
    const std::string text = Read(file);
    std::map<int, uint64_t> hashes;
    sf::MemoryStore unused;  // a recording plays on its own saved game
    sf::RunnerOptions o;
    o.content = kSource / "content";
    o.store = &unused;
    o.scriptName = name;
    if (update) o.rehash = [&hashes](int line, uint64_t hash) { hashes[line] = hash; };
    sf::Runner runner(std::move(o));
    std::istringstream in(text);
    std::ostringstream out, err;
    const int status = runner.Run(in, out, err);
    EXPECT_EQ(status, sf::kRunOk) << err.str() << "(frames that changed on purpose: SF_UPDATE_RECORDINGS=1)";
    EXPECT_TRUE(unused.Entries().empty()) << name;
    if (update && status == sf::kRunOk) {
      const std::string updated = WithHashes(text, hashes);
      if (updated != text) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << updated;
        std::cout << "updated " << name << "\n";
      }
    }
  }
}

}  // namespace
