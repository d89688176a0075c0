#pragma once
// The real store on the desktop: one file in the store folder, written through the format of
// platform/store/store_format.h, locked against a second running game.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/store/store.h"
#include "platform/store/store_format.h"

namespace sf::store_file {

// Test-only fault injection: a store opened with a hook (FileStoreOptions) asks it before
// each step of a write or a repair, and the hook may fail the step with an errno (or end the
// process there). Play never gives one, so a step costs one test of an empty function.
enum class Step {
  kOpenLock,     // creating or opening store.lock
  kCreateTemp,   // creating the temporary file of a whole-file rewrite
  kWriteTemp,    // writing it
  kFlushTemp,    // fsync of it
  kKeepAside,    // linking (or, for a non-file, moving) a damaged store file to its aside name
  kReplace,      // renaming the temporary file over store.sfs
  kFlushFolder,  // fsync of the folder
  kFlushParent,  // fsync of the folder holding a store folder that Open just made
  kAppend,       // appending one record to the log
  kFlushAppend,  // fdatasync of the log
};
const char* StepName(Step step);
using FaultHook = std::function<int(Step step)>;

}  // namespace sf::store_file

namespace sf {

struct FileStoreOptions {
  store_file::FaultHook faultHook;  // tests only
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
                                         std::string* diagnostic, FileStoreOptions options = {});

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

  std::filesystem::path FilePath() const;
  // Bytes of the store file as this store last wrote it (the snapshot and the log).
  uint64_t FileBytes() const { return fileBytes_; }

private:
  struct Handles;
  FileStore(std::filesystem::path folder, std::unique_ptr<Handles> handles, StoreTable table);
  const store_file::FaultHook& Hook() const;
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

}  // namespace sf
