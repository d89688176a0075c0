// The loader fuzz target's seed corpus, run through the same entry as the fuzzer, so every
// build checks that none of the seeds (and the crashes once found, kept as seeds) crash.
#include <gtest/gtest.h>

#include "tests/fuzz/loader_entry.h"
#include "tests/fuzz/seeds.h"

namespace sf {
namespace {

TEST(LoaderFuzzCorpus, EverySeedLoadsWithoutCrashing) {
  const auto seeds = fuzz::Seeds("corpus");
  ASSERT_GE(seeds.size(), 10u);
  for (const auto& [name, bytes] : seeds) {
    SCOPED_TRACE(name);
    EXPECT_NO_THROW(fuzz::LoadOne(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  }
}

}  // namespace
}  // namespace sf
