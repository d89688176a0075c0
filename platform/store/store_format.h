#pragma once
// The store's file format, kept apart from the file handling so it can be tested byte by
// byte, and shared by the file store and the browser's store. One line per record, each with its own checksum, so one damaged byte costs
// one record and not the whole save. Layout and reasons: docs/store.md.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/store.h"

namespace sf::store_file {

// Version 2 is a snapshot followed by an append-only log; version 1 (the snapshot alone) is
// still read and upgraded on open.
inline constexpr int kVersion = 2;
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

// The whole table as a fresh file of the current version: the header, then every record.
std::string Encode(const StoreTable& table);
// One record line, as the log appends it (ends in '\n').
std::string EncodeRecord(const std::string& key, const StoreTable::Value& value);

struct Decoded {
  StoreTable table;                   // every record that checked out
  std::vector<std::string> problems;  // what was wrong, in file order; empty for a sound file
  bool refused = false;               // a format this build cannot read; nothing was taken
  bool newer = false;                 // refused because a newer game wrote it
  int version = 0;                    // of a sound header, else 0
  // The last log record had no line end: an append that a kill interrupted (a write that
  // crosses a page can stop part way). That write never returned, so the part is dropped
  // without counting as damage; the file must be rewritten before anything is appended.
  bool tornTail = false;
};
Decoded Decode(std::string_view bytes);

}  // namespace sf::store_file
