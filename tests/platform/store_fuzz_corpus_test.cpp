// The store fuzz target's seed corpus, run through the same entry as the fuzzer: every seed
// reads, repairs, saves and reopens as docs/store.md promises.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/fuzz/store_entry.h"

namespace sf {
namespace {

TEST(StoreFuzzCorpus, EverySeedIsReadRepairedAndReopenedClean) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(SF_SOURCE_DIR) / "tests" / "fuzz" / "store_corpus";
  std::vector<fs::path> seeds;
  for (auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) seeds.push_back(e.path());
  std::sort(seeds.begin(), seeds.end());
  ASSERT_GE(seeds.size(), 10u);
  for (const fs::path& p : seeds) {
    std::ifstream in(p, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SCOPED_TRACE(p.filename().string());
    EXPECT_NO_THROW(fuzz::StoreOne(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  }
}

}  // namespace
}  // namespace sf
