// The store fuzz target's seed corpus, run through the same entry as the fuzzer: every seed
// reads, repairs, saves and reopens as docs/store.md promises.
#include <gtest/gtest.h>

#include "tests/fuzz/seeds.h"
#include "tests/fuzz/store_entry.h"

namespace sf {
namespace {

TEST(StoreFuzzCorpus, EverySeedIsReadRepairedAndReopenedClean) {
  const auto seeds = fuzz::Seeds("store_corpus");
  ASSERT_GE(seeds.size(), 10u);
  for (const auto& [name, bytes] : seeds) {
    SCOPED_TRACE(name);
    EXPECT_NO_THROW(fuzz::StoreOne(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  }
}

}  // namespace
}  // namespace sf
