#pragma once
// The saved game in the browser: the whole store, in the desktop's file format, kept in one
// item of the page's local storage and rewritten on every change (local storage writes are
// synchronous, so closing the tab right after a win loses nothing). A damaged save is kept
// aside in storage under a name of its own and what was readable is saved afresh, as on the
// desktop; a save from a newer game is left untouched. A write the browser refuses (storage
// full or blocked) keeps the values in memory, says so once, and is retried by the next
// change. Each of these gives the player one short line.
#include <functional>
#include <string>
#include <vector>

#include "platform/store/store.h"

namespace sf {

class WebStore final : public Store {
 public:
  // `read` answers the saved text ("" when there is none); `write` saves the text and
  // answers false when the browser refused it; `keepAside` stores a damaged save's text
  // under a new name beside it and answers false when the browser refused. Lines for the
  // player go to `diagnostics`.
  using Read = std::function<std::string()>;
  using Write = std::function<bool(const std::string& text)>;
  WebStore(Read read, Write write, Write keepAside, std::function<void(const std::string&)> diagnostics);

  bool HasKey(const std::string& key) const override { return table_.Has(key); }
  int32_t GetInt(const std::string& key) const override { return table_.GetInt(key); }
  void SetInt(const std::string& key, int32_t value) override;
  float GetFloat(const std::string& key) const override { return table_.GetFloat(key); }
  void SetFloat(const std::string& key, float value) override;
  std::vector<Entry> Entries() const override { return table_.Entries(); }

  // True while a change is only in memory because the last write was refused.
  bool unsaved() const { return unsaved_; }
  bool Unsaved() const override { return unsaved_; }

 private:
  void Put(const std::string& key, StoreTable::Value value);
  // Keeps the damaged save aside (once) and writes the table; false when the browser refused.
  bool Save();

  Write write_;
  Write keepAside_;
  std::function<void(const std::string&)> say_;
  StoreTable table_;
  std::string damaged_;  // a damaged save not yet kept aside: it is not overwritten before
  bool unsaved_ = false;
};

}  // namespace sf
