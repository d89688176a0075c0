// The loader fuzz target's seed corpus, run through the same entry as the fuzzer, so every
// build checks that none of the seeds (and the crashes once found, kept as seeds) crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/fuzz/loader_entry.h"

namespace sf {
namespace {

TEST(LoaderFuzzCorpus, EverySeedLoadsWithoutCrashing) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(SF_SOURCE_DIR) / "tests" / "fuzz" / "corpus";
  ASSERT_TRUE(fs::is_directory(dir)) << dir;
  std::vector<fs::path> seeds;
  for (auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) seeds.push_back(e.path());
  std::sort(seeds.begin(), seeds.end());
  ASSERT_GE(seeds.size(), 10u);
  for (const fs::path& p : seeds) {
    std::ifstream in(p, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SCOPED_TRACE(p.filename().string());
    EXPECT_NO_THROW(fuzz::LoadOne(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  }
}

}  // namespace
}  // namespace sf
