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

// Another running game already holds the store folder.
struct StoreLockedError : std::runtime_error {
  using runtime_error::runtime_error;
};

// The real store: a snapshot and an append-only log of checksummed records in one file, so
// every Set that saved survives kill -9 and power loss at the cost of one device flush. The
// file format is in docs/store.md.
class FileStore final : public TableStore {
public:
  // Where the store's one-line reports go (a save that failed, saving that works again).
  using Reporter = std::function<void(const std::string& line)>;

  // Opens (creating if needed) the store in `folder`. Throws StoreLockedError when another
  // running game holds the store, std::runtime_error when the folder cannot be used at all. A
  // damaged or unreadable file is kept aside, `diagnostic` receives one line saying so (file
  // name, what was wrong, where it was kept), and the store starts with whatever could be
  // recovered. A folder that cannot be written still opens: the saves are read into memory
  // and the line says that progress will not be saved. `diagnostic` is cleared when all was
  // well; when it is null the line goes to stderr instead, so damage is never silent.
  static std::unique_ptr<FileStore> Open(const std::filesystem::path& folder,
                                         std::string* diagnostic);

  ~FileStore() override;
  FileStore(const FileStore&) = delete;
  FileStore& operator=(const FileStore&) = delete;

  // SetInt and SetFloat change memory at once and return once the value is on disk. When it
  // cannot be saved (disk full, no permission) they do not throw: the value stays in memory, one line
  // goes to the reporter, Unsaved() turns true and the next write tries again, saving
  // everything once it succeeds.
  bool Unsaved() const override { return unsaved_; }

  // Replaces the reporter (by default each line goes to stderr).
  void SetReporter(Reporter reporter) { reporter_ = std::move(reporter); }

  const std::filesystem::path& Folder() const { return folder_; }
  std::filesystem::path FilePath() const;
  // Bytes of the store file as this store last wrote it (the snapshot and the log).
  uint64_t FileBytes() const { return fileBytes_; }

private:
  struct Handles;
  FileStore(std::filesystem::path folder, std::unique_ptr<Handles> handles, StoreTable table);
  void Put(const std::string& key, StoreTable::Value value) override;
  // Saves the whole table as a fresh file; returns the error line, empty on success.
  // `landed` says whether the new file took the old one's place (even if a later step failed).
  std::string Rewrite(bool* landed = nullptr);
  std::string Append(const std::string& line);
  void BackOffCompaction();
  void Report(const std::string& line);

  std::filesystem::path folder_;
  std::unique_ptr<Handles> handles_;
  Reporter reporter_;
  uint64_t fileBytes_ = 0;
  uint64_t liveBytes_ = 0;     // size of the table as a fresh file, kept up to date by Put
  bool needsRewrite_ = true;   // the file on disk cannot take appends (missing, damaged, old)
  bool keepAside_ = false;     // the file on disk is damaged and must be kept before replacing
  bool unsaved_ = false;
  bool logSound_ = false;      // the open log ends on a whole record this store wrote and flushed
  std::string lastError_;      // the reason last reported, so one episode gives one line
  std::string aside_;          // the name the damaged file was last kept under
  // A compaction that could not be done (a nearly full disk, an append-only file) is tried
  // again once the file has grown past compactRetryAt_; the gap doubles after each failure.
  uint64_t compactRetryAt_ = 0;
  uint64_t compactGap_ = 0;
};

// Per-user data folder: $SPRAYFAIR_STORE if set, else $XDG_DATA_HOME/sprayfair, else
// ~/.local/share/sprayfair. (A command-line flag --store overrides this; the app handles it.)
std::filesystem::path DefaultStoreFolder();

}  // namespace sf
