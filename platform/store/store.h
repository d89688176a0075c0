#pragma once
// The persistent key-value store: the only thing that outlives a run of the game.
//
// Keys are case-sensitive byte strings. Each key holds one value of one type, a 32-bit
// integer or a 32-bit float. Reading a key as the other type than it holds gives 0 / 0.0,
// exactly as if it were missing, while HasKey is true for either type; a set replaces both
// the earlier value and its type. Stores are used from the frame loop's thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace sf {

class Store {
public:
  virtual ~Store() = default;
  virtual bool HasKey(const std::string& key) const = 0;
  virtual int32_t GetInt(const std::string& key) const = 0;    // 0 when missing or a float
  virtual void SetInt(const std::string& key, int32_t value) = 0;
  virtual float GetFloat(const std::string& key) const = 0;    // 0.0 when missing or an integer
  virtual void SetFloat(const std::string& key, float value) = 0;

  // One stored value; the field of the other type is 0.
  struct Entry {
    std::string key;
    bool isFloat;
    int32_t i;
    float f;
  };
  virtual std::vector<Entry> Entries() const = 0;  // sorted by key (byte order)
  // True while some value in memory has not reached lasting storage (a failed save, a store
  // folder that cannot be written). The values are still read and written as usual.
  virtual bool Unsaved() const { return false; }
};

// The in-memory table behind both stores, so they cannot disagree on the typing rules.
class StoreTable {
public:
  struct Value {
    bool isFloat = false;
    int32_t i = 0;
    float f = 0.0f;
  };

  bool Has(const std::string& key) const { return values_.count(key) != 0; }
  int32_t GetInt(const std::string& key) const;
  float GetFloat(const std::string& key) const;
  std::optional<Value> Find(const std::string& key) const;
  // Returns false when the key already holds exactly this value and type (bit for bit).
  bool Put(const std::string& key, Value value);
  void Erase(const std::string& key) { values_.erase(key); }
  std::vector<Store::Entry> Entries() const;
  size_t Size() const { return values_.size(); }

private:
  std::map<std::string, Value> values_;
};

// A store over one StoreTable: the reads and the typing rules live here once; each kind of
// store says only how a write is kept (Put).
class TableStore : public Store {
public:
  bool HasKey(const std::string& key) const override { return table_.Has(key); }
  int32_t GetInt(const std::string& key) const override { return table_.GetInt(key); }
  void SetInt(const std::string& key, int32_t value) override { Put(key, {false, value, 0.0f}); }
  float GetFloat(const std::string& key) const override { return table_.GetFloat(key); }
  void SetFloat(const std::string& key, float value) override { Put(key, {true, 0, value}); }
  std::vector<Entry> Entries() const override { return table_.Entries(); }

protected:
  TableStore() = default;
  explicit TableStore(StoreTable table) : table_(std::move(table)) {}
  virtual void Put(const std::string& key, StoreTable::Value value) = 0;

  StoreTable table_;
};

// For tests and runs that must leave nothing behind.
class MemoryStore final : public TableStore {
protected:
  void Put(const std::string& key, StoreTable::Value value) override { table_.Put(key, value); }
};

// Per-user data folder: $SPRAYFAIR_STORE if set, else $XDG_DATA_HOME/sprayfair, else
// ~/.local/share/sprayfair. (A command-line flag --store overrides this; the app handles it.)
std::filesystem::path DefaultStoreFolder();

}  // namespace sf
