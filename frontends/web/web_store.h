#pragma once
// The saved game in the browser: the whole store, in the desktop's file format, kept in one
// item of the page's local storage and rewritten on every change (local storage writes are
// synchronous, so closing the tab right after a win loses nothing). A damaged record is
// dropped with one line, as on the desktop; a write the browser refuses (storage full or
// blocked) keeps the values in memory, says so once, and is retried by the next change.
#include <functional>
#include <string>
#include <vector>

#include "platform/store/store.h"

namespace sf {

class WebStore final : public Store {
 public:
  // `read` answers the saved text ("" when there is none); `write` saves the text and
  // answers false when the browser refused it. Lines for the player go to `diagnostics`.
  using Read = std::function<std::string()>;
  using Write = std::function<bool(const std::string& text)>;
  WebStore(Read read, Write write, std::function<void(const std::string&)> diagnostics);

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

  Write write_;
  std::function<void(const std::string&)> say_;
  StoreTable table_;
  bool unsaved_ = false;
};

}  // namespace sf
