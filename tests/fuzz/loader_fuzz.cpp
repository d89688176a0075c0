// libFuzzer target for the content loader. Build with clang (target sf_fuzz_loader) and run:
//   sf_fuzz_loader -dict=tests/fuzz/loader.dict tests/fuzz/corpus
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/loader_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sf::fuzz::LoadOne(data, size);
  return 0;
}
