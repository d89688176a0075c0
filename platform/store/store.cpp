/*
 * Keeps typed values in one ordered map and picks the folder for saved progress. Reads never
 * insert, and give zero for a missing key as well as for one of the other type; Find tells the two
 * apart. Values enter the map through Put alone, whose result says whether anything changed. The
 * folder choice uses no table and creates nothing on disk.
 */
#include "platform/store/store.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace sf {

int32_t StoreTable::GetInt(const std::string& key) const {
  auto it = values_.find(key);
  return it == values_.end() || it->second.isFloat ? 0 : it->second.i;
}

float StoreTable::GetFloat(const std::string& key) const {
  auto it = values_.find(key);
  return it == values_.end() || !it->second.isFloat ? 0.0f : it->second.f;
}

std::optional<StoreTable::Value> StoreTable::Find(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

bool StoreTable::Put(const std::string& key, Value value) {
  // Normalise the unused field so equal values compare equal.
  if (value.isFloat) value.i = 0; else value.f = 0.0f;
  auto it = values_.find(key);
  if (it != values_.end()) {
    const Value& old = it->second;
    // Bitwise, so -0.0 replaces 0.0 and a NaN keeps its payload.
    if (old.isFloat == value.isFloat && old.i == value.i &&
        std::memcmp(&old.f, &value.f, sizeof(float)) == 0) {
      return false;
    }
    // Replaces the type too: float 3.0 over integer 3 counts as a change.
    it->second = value;
    return true;
  }
  values_.emplace(key, value);
  return true;
}

std::vector<Store::Entry> StoreTable::Entries() const {
  std::vector<Store::Entry> out;
  out.reserve(values_.size());
  // The map iterates in byte order of its keys, which gives the sorted result without a sort.
  for (const auto& [key, v] : values_) out.push_back({key, v.isFloat, v.i, v.f});
  return out;
}

namespace {

// Empty variables count as unset, as the XDG rules ask; so does a relative XDG_DATA_HOME.
const char* Env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? v : nullptr;
}

std::filesystem::path HomeFolder() {
  if (const char* home = Env("HOME")) return home;
  // sysconf gives -1 when there is no fixed limit, hence the fallback size.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry also returns 0, with `found` left null, so both are tested. `pw_dir`
  // points into `buffer`; the returned path copies it before the buffer goes.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && *found->pw_dir != '\0') {
    return found->pw_dir;
  }
  throw std::runtime_error(
      "cannot find a folder for the saved progress: HOME is not set and the user has no home "
      "folder; set SPRAYFAIR_STORE or pass --store");
}

}  // namespace

std::filesystem::path DefaultStoreFolder() {
  // Used as given, even when relative, with no subfolder added; XDG_DATA_HOME=/data gives
  // /data/sprayfair.
  if (const char* explicitFolder = Env("SPRAYFAIR_STORE")) return explicitFolder;
  if (const char* xdg = Env("XDG_DATA_HOME")) {
    std::filesystem::path base(xdg);
    if (base.is_absolute()) return base / "sprayfair";
  }
  return HomeFolder() / ".local" / "share" / "sprayfair";
}

}  // namespace sf
