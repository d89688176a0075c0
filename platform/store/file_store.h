#pragma once
// The on-disk format of FileStore, kept apart from the file handling so it can be tested
// byte by byte. One line per record, each with its own checksum, so one damaged byte costs
// one record and not the whole save. Layout and reasons: docs/store.md.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/store.h"

namespace sf::store_file {

inline constexpr int kVersion = 1;
inline constexpr const char* kMagic = "sprayfair-store";
inline constexpr const char* kFileName = "store.sfs";
inline constexpr const char* kTempPrefix = "store.sfs.tmp";     // + "-<pid>"
inline constexpr const char* kDamagedPrefix = "store.sfs.damaged";  // + "-<local time>[-n]"
inline constexpr const char* kLockName = "store.lock";

// CRC-32 (IEEE 802.3, as in zlib and PNG).
uint32_t Crc32(std::string_view bytes);

// Keys are written with every byte outside '!'..'~', and '%' itself, as %XX.
std::string EscapeKey(std::string_view key);
bool UnescapeKey(std::string_view text, std::string* key);

// `text` followed by a space and its CRC as eight lower-case hex digits.
std::string WithCrc(std::string_view text);

std::string Encode(const StoreTable& table);

struct Decoded {
  StoreTable table;                   // every record that checked out
  std::vector<std::string> problems;  // what was wrong, in file order; empty for a sound file
  bool refused = false;               // a format this build cannot read; nothing was taken
};
Decoded Decode(std::string_view bytes);

}  // namespace sf::store_file
