// libFuzzer target for the store file's reader and its repair. Build with clang (target
// sf_fuzz_store) and run, with TMPDIR on a memory file system so repairs flush cheaply:
//   TMPDIR=/dev/shm sf_fuzz_store -dict=tests/fuzz/store.dict NEW_CORPUS tests/fuzz/store_corpus
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/store_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sf::fuzz::StoreOne(data, size);
  return 0;
}
