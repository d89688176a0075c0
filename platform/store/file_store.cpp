#include "platform/store/file_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

namespace sf::store_file {

const char* StepName(Step step) {
  switch (step) {
    case Step::kOpenLock: return "open-lock";
    case Step::kCreateTemp: return "create-temp";
    case Step::kWriteTemp: return "write-temp";
    case Step::kFlushTemp: return "flush-temp";
    case Step::kKeepAside: return "keep-aside";
    case Step::kReplace: return "replace";
    case Step::kFlushFolder: return "flush-folder";
    case Step::kFlushParent: return "flush-parent";
    case Step::kAppend: return "append";
    case Step::kFlushAppend: return "flush-append";
  }
  return "?";
}

// Returns 0 to go on, or the errno the step fails with.
int Inject(const FaultHook& hook, Step step) { return hook ? hook(step) : 0; }

}  // namespace sf::store_file

namespace sf {

namespace sfile = store_file;
using sfile::Step;

namespace {

// Stores are far smaller; anything bigger is not ours and is not worth reading into memory.
constexpr off_t kMaxFileBytes = 64 << 20;
// The log is compacted once the file passes this many times the size of a fresh snapshot
// (and at least kMinCompactBytes), so a write costs one flush almost always.
constexpr uint64_t kCompactFactor = 4;
constexpr uint64_t kMinCompactBytes = 64 << 10;
// A compaction that failed is tried again after the file grows by 4 KiB, then 8 KiB, ...,
// at most this much.
constexpr uint64_t kMaxCompactGap = 1 << 20;

std::string ErrorText(int err) { return std::strerror(err); }

class Fd {
public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      Reset();
      fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
  }
  ~Fd() { Reset(); }
  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // Close and report, for files whose close may be the first to notice a failed write.
  int Close() { return ::close(std::exchange(fd_, -1)); }

private:
  int fd_ = -1;
};

std::string Quoted(const std::filesystem::path& p) {
  std::string out(1, '\'');  // built by appending: GCC 12 misreads "'" + s + "'" (-Wrestrict)
  out += p.string();
  out += '\'';
  return out;
}

std::string LockedMessage(const std::filesystem::path& folder) {
  return "another Sprayfair is already running with the store at " + Quoted(folder) +
         "; close it first";
}

// A failed system call of one step: errno as the call left it, or as the test hook in
// scope (`hook`) chose.
#define SF_STEP(step, call) (((errno = sfile::Inject(hook, step)) != 0) ? -1 : (call))

// flock refuses a second open of the same lock file within one process too on Linux, but
// not everywhere (the browser build has no real locks), so open folders are also listed here.
std::mutex gOpenMutex;
std::set<std::pair<dev_t, ino_t>> gOpenFolders;

struct ReadOutcome {
  bool exists = false;
  std::string bytes;
  std::string problem;  // set when the file is there but cannot be read as a file
  bool regular = false;
  struct stat st {};
};

ReadOutcome ReadFileAt(int dirFd, const char* name, const std::filesystem::path& folder) {
  ReadOutcome out;
  // Non-blocking so a FIFO planted in place of the file cannot hang the start of the game.
  Fd fd(::openat(dirFd, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW));
  if (!fd.Valid()) {
    if (errno == ENOENT) return out;
    // Running out of descriptors or memory says nothing about the file: do not move it aside.
    if (errno == EMFILE || errno == ENFILE || errno == ENOMEM) {
      throw std::runtime_error("cannot open the store file " + Quoted(folder / name) + ": " +
                               ErrorText(errno));
    }
    out.exists = true;
    out.problem = errno == ELOOP ? "it is a symbolic link, not a file"
                                 : "it could not be read (" + ErrorText(errno) + ")";
    return out;
  }
  out.exists = true;
  if (::fstat(fd.Get(), &out.st) != 0) {
    out.problem = "it could not be read (" + ErrorText(errno) + ")";
  } else if (S_ISDIR(out.st.st_mode)) {
    out.problem = "it is a folder, not a file";
  } else if (!S_ISREG(out.st.st_mode)) {
    out.problem = "it is not a regular file";
  } else if (out.st.st_size > kMaxFileBytes) {
    out.problem =
        "it is far too large to be a store (" + std::to_string(out.st.st_size) + " bytes)";
  }
  out.regular = S_ISREG(out.st.st_mode);
  if (!out.problem.empty()) return out;

  out.bytes.reserve(static_cast<size_t>(out.st.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      out.problem = "it could not be read (" + ErrorText(errno) + ")";
      return out;
    }
    if (n == 0) break;
    out.bytes.append(buffer, static_cast<size_t>(n));
    if (out.bytes.size() > static_cast<size_t>(kMaxFileBytes)) {
      out.problem = "it is far too large to be a store";
      return out;
    }
  }
  return out;
}

bool WriteAll(int fd, const std::string& bytes, Step step, const sfile::FaultHook& hook) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = SF_STEP(step, ::write(fd, bytes.data() + done, bytes.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

int FsyncRetry(int fd, Step step, const sfile::FaultHook& hook) {
  int rc;
  do rc = SF_STEP(step, ::fsync(fd));
  while (rc != 0 && errno == EINTR);
  return rc;
}

int FdatasyncRetry(int fd, Step step, const sfile::FaultHook& hook) {
  int rc;
#if defined(__linux__)
  do rc = SF_STEP(step, ::fdatasync(fd));
#else
  do rc = SF_STEP(step, ::fsync(fd));
#endif
  while (rc != 0 && errno == EINTR);
  return rc;
}

std::string TempName() { return std::string(sfile::kTempPrefix) + "-" + std::to_string(::getpid()); }

std::string AsideName(int dirFd) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  char stamp[32] = "unknown-time";
  if (::localtime_r(&now, &local) != nullptr) {
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  }
  const std::string base = std::string(sfile::kDamagedPrefix) + "-" + stamp;
  std::string name = base;
  struct stat st {};
  // We hold the lock, so nothing else can take the name between this test and the link.
  for (int n = 2; ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0; ++n) {
    name = base + "-" + std::to_string(n);
  }
  return name;
}

std::vector<std::string> NamesStartingWith(const std::filesystem::path& folder, const char* prefix) {
  std::vector<std::string> out;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(prefix, 0) == 0) out.push_back(name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// An aside name that already holds this very file: a repair that was cut short after keeping
// the damaged file, so it need not be kept twice.
std::string AsideOf(int dirFd, const std::filesystem::path& folder, const struct stat& file) {
  for (const std::string& name : NamesStartingWith(folder, sfile::kDamagedPrefix)) {
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        st.st_dev == file.st_dev && st.st_ino == file.st_ino) {
      return name;
    }
  }
  return "";
}

struct RewriteOutcome {
  bool landed = false;  // store.sfs now holds the new bytes
  // What failed, in the words of docs/store.md: "writing failed (<reason>)" or "flushing to
  // disk failed (<reason>)"; empty on full success.
  std::string error;
  std::string aside;    // where the damaged file was kept, when one was
};

// The whole table as a fresh file: temp file in the same folder, written and flushed; then,
// when the file in place is damaged, it is kept under an aside name (a hard link, so a store
// file exists at every moment); then the temp file is renamed over it and the folder flushed.
// A crash at any point leaves the old file or the new one, never a mix and never neither.
RewriteOutcome RewriteStoreFile(int dirFd, const std::filesystem::path& folder,
                                const std::string& bytes, bool keepAside, const sfile::FaultHook& hook) {
  RewriteOutcome out;
  const std::string temp = TempName();
  auto fail = [&](const char* step, int err) {
    ::unlinkat(dirFd, temp.c_str(), 0);
    out.error = std::string(step) + " (" + ErrorText(err) + ")";
    return out;
  };

  Fd fd(SF_STEP(Step::kCreateTemp,
                ::openat(dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW,
                         0644)));
  if (!fd.Valid()) return fail("writing failed", errno);
  if (!WriteAll(fd.Get(), bytes, Step::kWriteTemp, hook)) return fail("writing failed", errno);
  if (FsyncRetry(fd.Get(), Step::kFlushTemp, hook) != 0) return fail("flushing to disk failed", errno);
  if (fd.Close() != 0) return fail("writing failed", errno);

  if (keepAside) {
    struct stat st {};
    const bool present = ::fstatat(dirFd, sfile::kFileName, &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (present) out.aside = AsideOf(dirFd, folder, st);
    if (present && out.aside.empty()) {
      out.aside = AsideName(dirFd);
      int rc = -1;
      if (!S_ISDIR(st.st_mode)) {
        rc = SF_STEP(Step::kKeepAside,
                     ::linkat(dirFd, sfile::kFileName, dirFd, out.aside.c_str(), 0));
      }
      // A folder cannot be linked, and some file systems refuse links: move it instead. The
      // flushed temp file holds the records until the rename below, and Open recovers from it.
      if (rc != 0 && (S_ISDIR(st.st_mode) || errno == EPERM || errno == ENOTSUP ||
                      errno == EXDEV || errno == EMLINK)) {
        rc = SF_STEP(Step::kKeepAside,
                     ::renameat(dirFd, sfile::kFileName, dirFd, out.aside.c_str()));
      }
      if (rc != 0) {
        const int err = errno;
        out.aside.clear();
        return fail("writing failed", err);
      }
    }
  }
  if (SF_STEP(Step::kReplace, ::renameat(dirFd, temp.c_str(), dirFd, sfile::kFileName)) != 0) {
    return fail("writing failed", errno);
  }
  out.landed = true;
  if (FsyncRetry(dirFd, Step::kFlushFolder, hook) != 0) {
    out.error = "flushing to disk failed (" + ErrorText(errno) + ")";
  }
  return out;
}

// The file Open falls back on when store.sfs is missing: a repair cut short leaves its
// flushed temp file, a damaged file kept aside still holds what checked out. The newest one
// with records wins.
struct Fallback {
  std::string name;
  StoreTable table;
};
std::optional<Fallback> FindFallback(int dirFd, const std::filesystem::path& folder) {
  std::optional<Fallback> best;
  struct timespec bestTime {};
  std::vector<std::string> names = NamesStartingWith(folder, sfile::kTempPrefix);
  for (std::string& n : NamesStartingWith(folder, sfile::kDamagedPrefix)) names.push_back(n);
  for (const std::string& name : names) {
    ReadOutcome r = ReadFileAt(dirFd, name.c_str(), folder);
    if (!r.problem.empty() || !r.exists) continue;
    sfile::Decoded d = sfile::Decode(r.bytes);
    if (d.table.Size() == 0) continue;
    const struct timespec t = r.st.st_mtim;
    if (!best || t.tv_sec > bestTime.tv_sec ||
        (t.tv_sec == bestTime.tv_sec && t.tv_nsec > bestTime.tv_nsec)) {
      best = Fallback{name, std::move(d.table)};
      bestTime = t;
    }
  }
  return best;
}

uint64_t LiveBytes(const StoreTable& table) { return sfile::Encode(table).size(); }

}  // namespace

struct FileStore::Handles {
  Fd dir;
  Fd lock;
  Fd log;  // store.sfs opened for appending, while it holds a sound file of this version
  std::pair<dev_t, ino_t> id{};
  bool registered = false;
  bool locked = false;
  sfile::FaultHook hook;

  ~Handles() {
    lock.Reset();  // releases the flock
    if (registered) {
      std::lock_guard<std::mutex> guard(gOpenMutex);
      gOpenFolders.erase(id);
    }
  }

  // Takes the store's lock. Throws StoreLockedError when another game holds it; returns the
  // reason when the folder cannot hold a lock file (read-only, full), else "".
  std::string TakeLock(const std::filesystem::path& folder) {
    lock = Fd(SF_STEP(Step::kOpenLock, ::openat(dir.Get(), sfile::kLockName,
                                                O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644)));
    if (!lock.Valid()) {
      const int err = errno;
      // Without write access, a lock that exists can still be opened for reading.
      lock = Fd(::openat(dir.Get(), sfile::kLockName, O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
      if (lock.Valid()) Flock(folder);
      lock.Reset();
      return ErrorText(err);
    }
    Flock(folder);
    locked = true;
    return "";
  }

  void Flock(const std::filesystem::path& folder) {
    int rc;
    do rc = ::flock(lock.Get(), LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      if (errno == EWOULDBLOCK) throw StoreLockedError(LockedMessage(folder));
      throw std::runtime_error("cannot lock " + Quoted(folder / sfile::kLockName) + ": " +
                               ErrorText(errno));
    }
  }
};

FileStore::FileStore(std::filesystem::path folder, std::unique_ptr<Handles> handles,
                     StoreTable table)
    : TableStore(std::move(table)), folder_(std::move(folder)), handles_(std::move(handles)) {
  liveBytes_ = LiveBytes(table_);
}

FileStore::~FileStore() = default;

const sfile::FaultHook& FileStore::Hook() const { return handles_->hook; }

std::filesystem::path FileStore::FilePath() const { return folder_ / sfile::kFileName; }

void FileStore::Report(const std::string& line) {
  if (reporter_) {
    reporter_(line);
  } else {
    std::cerr << line << '\n';
  }
}

std::string FileStore::Rewrite(bool* landed) {
  const int dirFd = handles_->dir.Get();
  const std::string bytes = sfile::Encode(table_);
  RewriteOutcome out = RewriteStoreFile(dirFd, folder_, bytes, keepAside_, Hook());
  if (landed != nullptr) *landed = out.landed;
  // Until the new file is in place the old one stays open for appends: a compaction that
  // cannot be done must not stop saving.
  if (!out.landed) return out.error;
  handles_->log.Reset();
  logSound_ = false;
  keepAside_ = false;
  if (!out.aside.empty()) aside_ = out.aside;
  fileBytes_ = bytes.size();
  liveBytes_ = bytes.size();
  handles_->log = Fd(::openat(dirFd, sfile::kFileName, O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW));
  if (!handles_->log.Valid()) return "writing failed (" + ErrorText(errno) + ")";
  logSound_ = true;
  if (!out.error.empty()) return out.error;
  needsRewrite_ = false;
  return "";
}

void FileStore::BackOffCompaction() {
  compactGap_ = std::min<uint64_t>(std::max<uint64_t>(compactGap_ * 2, kMinCompactBytes / 16), kMaxCompactGap);
  compactRetryAt_ = fileBytes_ + compactGap_;
}

std::string FileStore::Append(const std::string& line) {
  const int fd = handles_->log.Get();
  // A log that can never be compacted stops short of the size a store file may be read at.
  if (fileBytes_ + line.size() > static_cast<uint64_t>(kMaxFileBytes)) return "writing failed (" + ErrorText(EFBIG) + ")";
  if (!WriteAll(fd, line, Step::kAppend, Hook())) {
    const int err = errno;
    // Take back a part-written record; if that fails too, the next write rewrites the file.
    if (::ftruncate(fd, static_cast<off_t>(fileBytes_)) != 0) needsRewrite_ = true, logSound_ = false;
    return "writing failed (" + ErrorText(err) + ")";
  }
  if (FdatasyncRetry(fd, Step::kFlushAppend, Hook()) != 0) {
    // Whether the record reached the disk is unknown: the next write saves everything anew.
    needsRewrite_ = true;
    logSound_ = false;
    return "flushing to disk failed (" + ErrorText(errno) + ")";
  }
  fileBytes_ += line.size();
  return "";
}

std::unique_ptr<FileStore> FileStore::Open(const std::filesystem::path& folder,
                                           std::string* diagnostic, FileStoreOptions options) {
  if (diagnostic != nullptr) diagnostic->clear();
  std::error_code ec;
  // The folders made here, deepest first: each one's entry lives in its parent, which is
  // flushed so a fresh install's store folder survives a power cut with its first save.
  std::vector<std::filesystem::path> made;
  for (std::filesystem::path p = folder; !p.empty() && !std::filesystem::exists(p, ec); p = p.parent_path()) {
    made.push_back(p);
    if (p == p.parent_path()) break;
  }
  std::filesystem::create_directories(folder, ec);
  if (ec && !std::filesystem::is_directory(folder)) {
    throw std::runtime_error("cannot create the store folder " + Quoted(folder) + ": " +
                             ec.message());
  }
  for (const std::filesystem::path& p : made) {
    std::filesystem::path parent = p.parent_path();
    if (parent.empty()) parent = ".";
    Fd parentFd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parentFd.Valid()) FsyncRetry(parentFd.Get(), Step::kFlushParent, options.faultHook);
  }

  auto handles = std::make_unique<Handles>();
  handles->hook = std::move(options.faultHook);
  handles->dir = Fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!handles->dir.Valid()) {
    throw std::runtime_error("cannot open the store folder " + Quoted(folder) + ": " +
                             ErrorText(errno));
  }
  struct stat st {};
  if (::fstat(handles->dir.Get(), &st) != 0) {
    throw std::runtime_error("cannot open the store folder " + Quoted(folder) + ": " +
                             ErrorText(errno));
  }
  handles->id = {st.st_dev, st.st_ino};
  {
    std::lock_guard<std::mutex> guard(gOpenMutex);
    if (!gOpenFolders.insert(handles->id).second) throw StoreLockedError(LockedMessage(folder));
    handles->registered = true;
  }
  const std::string unwritable = handles->TakeLock(folder);
  const int dirFd = handles->dir.Get();
  const std::string file = Quoted(folder / sfile::kFileName);

  ReadOutcome read = ReadFileAt(dirFd, sfile::kFileName, folder);
  sfile::Decoded decoded;
  if (read.problem.empty() && read.exists) decoded = sfile::Decode(read.bytes);
  if (!read.problem.empty()) decoded.problems.insert(decoded.problems.begin(), read.problem);
  const bool damaged = !decoded.problems.empty();

  // No store file, but a repair cut short or a damaged file kept aside holds records.
  std::optional<Fallback> fallback;
  if (!read.exists) {
    fallback = FindFallback(dirFd, folder);
    if (fallback) decoded.table = std::move(fallback->table);
  }

  auto store = std::unique_ptr<FileStore>(
      new FileStore(folder, std::move(handles), std::move(decoded.table)));
  store->fileBytes_ = read.bytes.size();
  store->keepAside_ = damaged;
  const size_t records = store->table_.Size();
  const std::string recovered =
      std::to_string(records) + (records == 1 ? " record" : " records");

  std::string line;
  if (!unwritable.empty()) {
    // Nothing can be written here, so nothing is repaired or moved: say what was read.
    store->unsaved_ = damaged || fallback.has_value();
    store->lastError_ = "the store folder cannot be written (" + unwritable + ")";
    line = "the store folder " + Quoted(folder) + " cannot be written (" + unwritable +
           "): progress is read from it but will not be saved";
    if (damaged) {
      std::string what;
      for (const std::string& p : decoded.problems) what += (what.empty() ? "" : "; ") + p;
      line += "; its store file " + file + " is damaged (" + what + "), " + recovered +
              " recovered";
    } else if (fallback) {
      line += "; its store file is missing, " + recovered + " recovered from " +
              Quoted(folder / fallback->name);
    }
  } else {
    // Temp files are only written by the lock holder: any found now are from a crashed run.
    // Without a store file they may be what is recovered, so they go only once it is saved.
    const bool removeTemps = read.exists;
    const bool sound = read.exists && !damaged;
    const bool upgrade = sound && decoded.version != sfile::kVersion;
    const bool oversized = sound && read.bytes.size() > kMinCompactBytes &&
                           read.bytes.size() > kCompactFactor * store->liveBytes_;
    std::string saveError;
    if (!read.exists && !fallback) {
      store->needsRewrite_ = true;  // a fresh store: the first write creates the file
    } else if (damaged || fallback || upgrade || decoded.tornTail) {
      saveError = store->Rewrite();
    } else {
      store->handles_->log = Fd(::openat(dirFd, sfile::kFileName,
                                         O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW));
      store->needsRewrite_ = !store->handles_->log.Valid();
      store->logSound_ = !store->needsRewrite_;
      if (oversized && !store->needsRewrite_) {
        // A compaction that cannot be done now is no fault: appends go on, and it is retried.
        bool landed = false;
        const std::string why = store->Rewrite(&landed);
        if (landed) saveError = why;
        else store->BackOffCompaction();
      }
    }
    if (removeTemps || (fallback && saveError.empty())) {
      for (const std::string& name : NamesStartingWith(folder, sfile::kTempPrefix)) {
        ::unlinkat(dirFd, name.c_str(), 0);
      }
    }
    if (!saveError.empty()) {
      store->unsaved_ = true;
      store->lastError_ = saveError;
    }
    const std::string notSaved =
        "could not save the repaired file: " + saveError +
        ", so it is left as it is and the " + recovered + " are kept in memory until a save succeeds";
    if (damaged) {
      std::string what;
      for (const std::string& p : decoded.problems) what += (what.empty() ? "" : "; ") + p;
      line = "store file " + file + ": " + what + "; ";
      if (!store->keepAside_) {
        line += "moved it aside to " + Quoted(folder / store->aside_) + " and recovered " +
                recovered;
        if (!saveError.empty()) line += " (but " + saveError + ")";
      } else {
        line += notSaved;
      }
    } else if (fallback) {
      // With nothing kept aside, a temp file can only be the very first save of a fresh store,
      // cut short before its rename: the write in flight, nothing to warn the player about.
      const bool firstSave = fallback->name.rfind(sfile::kTempPrefix, 0) == 0 &&
                             NamesStartingWith(folder, sfile::kDamagedPrefix).empty();
      if (!firstSave) {
        line = "store file " + file + " was missing; recovered " + recovered + " from " +
               Quoted(folder / fallback->name);
      }
      if (!saveError.empty()) line += (line.empty() ? "could not save progress to " + file + ": " : ", but ") + notSaved;
    } else if (!saveError.empty()) {
      line = "could not save progress to " + file + ": " + saveError +
             "; the game goes on and saves everything at the next write that succeeds";
    }
  }
  if (!line.empty()) {
    if (diagnostic != nullptr) {
      *diagnostic = std::move(line);
    } else {
      std::cerr << line << '\n';
    }
  }
  return store;
}

void FileStore::Put(const std::string& key, StoreTable::Value value) {
  std::optional<StoreTable::Value> previous = table_.Find(key);
  if (!table_.Put(key, value)) return;  // unchanged: memory and file already hold it
  const std::string record = sfile::EncodeRecord(key, value);
  liveBytes_ += record.size();
  if (previous) liveBytes_ -= sfile::EncodeRecord(key, *previous).size();

  std::string error;
  if (!handles_->locked) {
    // A folder that could not hold the lock at start may have been fixed since.
    try {
      const std::string why = handles_->TakeLock(folder_);
      if (!why.empty()) error = "the store folder cannot be written (" + why + ")";
    } catch (const std::exception& e) {
      error = e.what();
    }
  }
  if (error.empty()) {
    const uint64_t after = fileBytes_ + record.size();
    const bool compact = after > kMinCompactBytes && after > kCompactFactor * liveBytes_ &&
                         after >= compactRetryAt_;
    if (needsRewrite_) {
      bool landed = false;
      error = Rewrite(&landed);
      if (!landed && logSound_ && handles_->log.Valid()) {
        // The file in place is sound and still takes appends (a nearly full disk, an
        // append-only file): everything in memory goes to its log instead.
        std::string all;
        for (const Store::Entry& e : table_.Entries()) all += sfile::EncodeRecord(e.key, {e.isFloat, e.i, e.f});
        error = Append(all);
        if (error.empty()) {
          needsRewrite_ = false;
          BackOffCompaction();
        }
      }
    } else if (compact) {
      // Compaction needs room for a second copy of the store, and an append-only file cannot
      // be replaced at all; the record still fits as an append. Try again later, not on every
      // write.
      bool landed = false;
      error = Rewrite(&landed);
      if (landed || !handles_->log.Valid()) {
        compactGap_ = 0;
        compactRetryAt_ = 0;
      } else if (!error.empty()) {
        BackOffCompaction();
        error = Append(record);
      }
    } else {
      error = Append(record);
    }
  }
  if (error.empty()) {
    if (unsaved_) Report("progress is saved again to " + Quoted(FilePath()));
    unsaved_ = false;
    lastError_.clear();
    return;
  }
  needsRewrite_ = true;
  unsaved_ = true;
  // One line per episode: the same failure again says nothing new.
  const bool first = error != lastError_;
  lastError_ = error;
  if (first) {
    Report("could not save progress to " + Quoted(FilePath()) + ": " + error +
           "; the game goes on and saves everything at the next write that succeeds");
  }
}


}  // namespace sf
