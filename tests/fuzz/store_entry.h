#pragma once
// One input of the store reader's fuzz target, shared with the unit test that runs its seed
// corpus: the bytes are read as a store file, and saved in a folder of their own and opened,
// so the repair runs too. Throws std::logic_error when a promise of docs/store.md breaks
// (libFuzzer reports that as a crash).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unistd.h>

#include "platform/store/file_store.h"
#include "platform/store/store.h"

namespace sf::fuzz {

inline void Expect(bool ok, const std::string& what) {
  if (!ok) throw std::logic_error("store fuzz: " + what);
}

inline bool SameEntries(const std::vector<Store::Entry>& a, const std::vector<Store::Entry>& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k) {
    if (a[k].key != b[k].key || a[k].isFloat != b[k].isFloat) return false;
    if (a[k].isFloat ? std::memcmp(&a[k].f, &b[k].f, sizeof(float)) != 0 : a[k].i != b[k].i) return false;
  }
  return true;
}

// A folder of this process's own, emptied for each input. TMPDIR on a memory file system
// (/dev/shm) keeps the flushes of a repair cheap.
inline const std::filesystem::path& StoreFolder() {
  static const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("sf-store-fuzz-" + std::to_string(::getpid()));
  return folder;
}

inline size_t StoreOne(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // The reader: what it keeps, saved afresh, reads back the same with no problem.
  store_file::Decoded d = store_file::Decode(bytes);
  Expect(!d.refused || d.table.Size() == 0, "a refused file kept records");
  store_file::Decoded again = store_file::Decode(store_file::Encode(d.table));
  Expect(again.problems.empty(), "a fresh encoding reads with problems: " + (again.problems.empty() ? "" : again.problems[0]));
  Expect(SameEntries(again.table.Entries(), d.table.Entries()), "a fresh encoding reads back other records");

  // The repair: open the file, then open the store again; it must be clean and hold the same.
  const std::filesystem::path& folder = StoreFolder();
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  std::filesystem::create_directories(folder);
  std::ofstream(folder / store_file::kFileName, std::ios::binary) << bytes;
  std::vector<Store::Entry> first;
  {
    std::string diagnostic;
    auto store = FileStore::Open(folder, &diagnostic);
    Expect(diagnostic.find('\n') == std::string::npos, "a diagnostic of more than one line");
    Expect(!store->Unsaved(), "the repair was not saved: " + diagnostic);
    first = store->Entries();
    if (!d.refused) Expect(SameEntries(first, d.table.Entries()), "the store opened other records than the reader read");
    store->SetInt("Fuzz", 1);
    Expect(!store->Unsaved(), "a write after the repair was not saved");
  }
  std::string diagnostic;
  auto store = FileStore::Open(folder, &diagnostic);
  Expect(diagnostic.empty(), "the repaired store reopens with: " + diagnostic);
  Expect(store->GetInt("Fuzz") == 1, "the write after the repair was lost");
  const size_t count = store->Entries().size();
  store.reset();
  std::filesystem::remove_all(folder, ec);
  return count + first.size();
}

}  // namespace sf::fuzz
