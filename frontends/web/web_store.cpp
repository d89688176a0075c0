/*
 * Keeps the saved values in a memory table that is filled once, when the store is constructed.
 * Both setters wrap their value and go through Put, which changes the table first and then writes
 * the whole of it out as text.
 */
#include "frontends/web/web_store.h"

#include <utility>

#include "platform/store/file_store.h"

namespace sf {

WebStore::WebStore(Read read, Write write, std::function<void(const std::string&)> diagnostics)
    : write_(std::move(write)), say_(std::move(diagnostics)) {
  const std::string text = read ? read() : std::string();
  if (text.empty()) return;
  store_file::Decoded d = store_file::Decode(text);
  if (d.refused) {
    // A save from a newer build: keep it untouched rather than overwrite what we cannot read.
    say_("the saved game in this browser is in a format this build cannot read; progress will not be saved");
    // With no writer, Put still updates the table but returns before saving, and unsaved_ stays
    // false.
    write_ = nullptr;
    return;
  }
  table_ = std::move(d.table);
  for (const std::string& p : d.problems) say_("the saved game in this browser was damaged: " + p + "; what was readable is kept");
}

void WebStore::SetInt(const std::string& key, int32_t value) {
  StoreTable::Value v;
  v.i = value;
  Put(key, v);
}

void WebStore::SetFloat(const std::string& key, float value) {
  StoreTable::Value v;
  v.isFloat = true;
  v.f = value;
  Put(key, v);
}

void WebStore::Put(const std::string& key, StoreTable::Value value) {
  // When the table answers false there is nothing new to write, unless the last write was refused;
  // then even this call tries again.
  if (!table_.Put(key, value) && !unsaved_) return;
  if (!write_) return;
  const bool ok = write_(store_file::Encode(table_));
  if (!ok && !unsaved_) say_("progress could not be saved: the browser refused its storage (full or blocked); the game goes on and tries again");
  if (ok && unsaved_) say_("progress is saved again");
  unsaved_ = !ok;
}

}  // namespace sf
