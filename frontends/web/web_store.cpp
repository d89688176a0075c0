/*
 * Loads the saved table once, then writes it back whole when a value changes. Put updates the
 * table before Save runs, so reads see the new value even if the write is refused. A null write_
 * turns saving off, while changes still reach memory.
 */
#include "frontends/web/web_store.h"

#include <utility>

#include "platform/store/store_format.h"

namespace sf {

namespace {
// Short lines: the page shows them over the game.
constexpr const char* kRefused = "Progress could not be saved (the browser's storage is full or blocked); the game tries again.";
}  // namespace

WebStore::WebStore(Read read, Write write, Write keepAside, std::function<void(const std::string&)> diagnostics)
    : write_(std::move(write)), keepAside_(std::move(keepAside)), say_(std::move(diagnostics)) {
  const std::string text = read ? read() : std::string();
  if (text.empty()) return;
  store_file::Decoded d = store_file::Decode(text);
  if (d.refused) {
    // A save from a newer build: keep it untouched rather than overwrite what we cannot read.
    say_("The saved game is from a newer Sprayfair: it is left as it is and progress is not saved.");
    write_ = nullptr;
    return;
  }
  table_ = std::move(d.table);
  if (d.problems.empty()) return;
  damaged_ = text;
  if (Save()) {
    say_("The saved game was damaged: what could be read is kept, and the original is set aside.");
  } else {
    unsaved_ = true;
    say_("The saved game is damaged and the browser's storage is full: progress is kept until there is room.");
  }
}

bool WebStore::Save() {
  if (!write_) return false;
  if (!damaged_.empty()) {
    // A refusal here also stops the write below, so the damaged original stays where it is until a
    // later Save can set it aside.
    if (!keepAside_ || !keepAside_(damaged_)) return false;
    damaged_.clear();
  }
  return write_(store_file::Encode(table_));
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
  // While a write is outstanding, even setting an unchanged value tries again.
  if (!table_.Put(key, value) && !unsaved_) return;
  if (!write_) return;
  const bool ok = Save();
  // The player is told only when the state flips, not on each refused write.
  if (!ok && !unsaved_) say_(kRefused);
  if (ok && unsaved_) say_("Progress is saved again.");
  unsaved_ = !ok;
}

}  // namespace sf
