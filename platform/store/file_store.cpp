#include "platform/store/file_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <mutex>
#include <set>
#include <utility>

namespace sf::store_file {

namespace {

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

constexpr char kHex[] = "0123456789abcdef";
constexpr char kUpperHex[] = "0123456789ABCDEF";

std::string Hex8(uint32_t v) {
  std::string out(8, '0');
  for (int k = 7; k >= 0; --k, v >>= 4) out[static_cast<size_t>(k)] = kHex[v & 0xFu];
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ParseHex8(std::string_view s, uint32_t* out) {
  if (s.size() != 8) return false;
  uint32_t v = 0;
  for (char c : s) {
    int d = HexDigit(c);
    if (d < 0) return false;
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  *out = v;
  return true;
}

bool ParseInt32(std::string_view s, int32_t* out) {
  if (s.empty()) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
  return ec == std::errc() && end == s.data() + s.size();
}

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Exactly `n` fields separated by single spaces.
template <size_t N>
bool SplitFields(std::string_view line, std::array<std::string_view, N>* fields) {
  for (size_t k = 0; k < N; ++k) {
    size_t space = line.find(' ');
    if (k + 1 == N) {
      if (space != std::string_view::npos) return false;
      (*fields)[k] = line;
    } else {
      if (space == std::string_view::npos) return false;
      (*fields)[k] = line.substr(0, space);
      line.remove_prefix(space + 1);
    }
  }
  return true;
}

enum class LineCheck { kOk, kMalformed, kChecksum };

// Splits "body crc" and checks the crc against the body.
LineCheck CheckCrc(std::string_view line, std::string_view* body) {
  size_t space = line.rfind(' ');
  if (space == std::string_view::npos) return LineCheck::kMalformed;
  uint32_t crc = 0;
  if (!ParseHex8(line.substr(space + 1), &crc)) return LineCheck::kMalformed;
  *body = line.substr(0, space);
  return Crc32(*body) == crc ? LineCheck::kOk : LineCheck::kChecksum;
}

// Text taken from a damaged file goes into a one-line message; keep it short and printable.
std::string Printable(std::string_view raw) {
  std::string escaped = EscapeKey(raw.substr(0, 24));
  if (raw.size() > 24) escaped += "...";
  return escaped;
}

}  // namespace

uint32_t Crc32(std::string_view bytes) {
  uint32_t c = 0xFFFFFFFFu;
  for (char ch : bytes) c = kCrcTable[(c ^ static_cast<unsigned char>(ch)) & 0xFFu] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::string EscapeKey(std::string_view key) {
  std::string out;
  out.reserve(key.size());
  for (char ch : key) {
    auto b = static_cast<unsigned char>(ch);
    if (b > 0x20 && b < 0x7F && b != '%') {
      out += ch;
    } else {
      out += '%';
      out += kUpperHex[b >> 4];
      out += kUpperHex[b & 0xFu];
    }
  }
  return out;
}

bool UnescapeKey(std::string_view text, std::string* key) {
  key->clear();
  for (size_t k = 0; k < text.size(); ++k) {
    auto b = static_cast<unsigned char>(text[k]);
    if (b == '%') {
      if (k + 2 >= text.size()) return false;
      int hi = HexDigit(text[k + 1]);
      int lo = HexDigit(text[k + 2]);
      if (hi < 0 || lo < 0) return false;
      *key += static_cast<char>(hi * 16 + lo);
      k += 2;
    } else if (b > 0x20 && b < 0x7F) {
      *key += text[k];
    } else {
      return false;
    }
  }
  return true;
}

std::string WithCrc(std::string_view text) {
  std::string line(text);
  line += ' ';
  line += Hex8(Crc32(text));
  return line;
}

std::string Encode(const StoreTable& table) {
  std::string out = WithCrc(std::string(kMagic) + " " + std::to_string(kVersion) + " " +
                            std::to_string(table.Size()));
  out += '\n';
  for (const Store::Entry& e : table.Entries()) {
    std::string body;
    if (e.isFloat) {
      uint32_t bits = 0;
      std::memcpy(&bits, &e.f, sizeof bits);
      body = "f " + EscapeKey(e.key) + " " + Hex8(bits);
    } else {
      body = "i " + EscapeKey(e.key) + " " + std::to_string(e.i);
    }
    out += WithCrc(body);
    out += '\n';
  }
  return out;
}

Decoded Decode(std::string_view bytes) {
  Decoded d;
  if (bytes.empty()) {
    d.problems.push_back("the file is empty");
    return d;
  }

  std::vector<std::string_view> lines;
  for (size_t start = 0; start < bytes.size();) {
    size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    lines.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  const bool cutOff = bytes.back() != '\n';

  // The header: magic, version, record count. A newer game must keep this shape.
  bool haveCount = false;
  uint64_t expected = 0;
  {
    std::string_view body;
    std::array<std::string_view, 3> f;
    const bool sound = CheckCrc(lines[0], &body) == LineCheck::kOk && SplitFields(body, &f) &&
                       f[0] == kMagic;
    if (sound && f[1] != std::to_string(kVersion)) {
      d.refused = true;
      if (AllDigits(f[1]) && f[1].size() < 10 && std::stoi(std::string(f[1])) > kVersion) {
        d.problems.push_back("it was written by a newer Sprayfair (store format version " +
                             std::string(f[1]) + ", this one reads version " +
                             std::to_string(kVersion) + ")");
      } else {
        d.problems.push_back("it has an unknown store format version '" + Printable(f[1]) + "'");
      }
      return d;
    }
    if (sound && AllDigits(f[2]) && f[2].size() < 10) {
      haveCount = true;
      expected = std::stoull(std::string(f[2]));
    } else if (lines[0].substr(0, std::strlen(kMagic)) == kMagic) {
      d.problems.push_back("the header line is damaged");
    } else {
      d.problems.push_back("it has no store header");
    }
  }

  size_t badLines = 0;
  std::string firstBad;
  for (size_t n = 1; n < lines.size(); ++n) {
    const std::string lineNo = "line " + std::to_string(n + 1);
    const bool last = n + 1 == lines.size();
    std::string_view body;
    std::array<std::string_view, 3> f;
    std::string key;
    StoreTable::Value value;
    const char* fault = nullptr;
    LineCheck check = CheckCrc(lines[n], &body);
    if (lines[n].empty()) {
      fault = "is empty";
    } else if (check == LineCheck::kChecksum) {
      fault = last && cutOff ? "is cut off" : "fails its checksum";
    } else if (check != LineCheck::kOk || !SplitFields(body, &f) || !UnescapeKey(f[1], &key)) {
      fault = last && cutOff ? "is cut off" : "is malformed";
    } else if (f[0] == "i" && ParseInt32(f[2], &value.i)) {
      value.isFloat = false;
    } else if (uint32_t bits = 0; f[0] == "f" && ParseHex8(f[2], &bits)) {
      value.isFloat = true;
      std::memcpy(&value.f, &bits, sizeof bits);
    } else {
      fault = "has an unreadable value";
    }
    if (fault == nullptr && d.table.Has(key)) fault = "repeats an earlier key";
    if (fault != nullptr) {
      if (badLines++ == 0) firstBad = lineNo + " " + fault;
      continue;
    }
    d.table.Put(key, value);
  }
  if (badLines == 1) {
    d.problems.push_back(firstBad);
  } else if (badLines > 1) {
    d.problems.push_back(std::to_string(badLines) + " damaged lines, the first: " + firstBad);
  }
  if (cutOff && badLines == 0) d.problems.push_back("the last line has no line end");

  const uint64_t recordLines = lines.size() - 1;
  if (haveCount && expected > recordLines) {
    d.problems.push_back(std::to_string(expected - recordLines) +
                         " records are missing at the end (the file was cut short)");
  } else if (haveCount && expected < recordLines) {
    d.problems.push_back("it holds " + std::to_string(recordLines - expected) +
                         " more lines than its header lists");
  }
  return d;
}

}  // namespace sf::store_file

namespace sf {

namespace sfile = store_file;

namespace {

// Stores are far smaller; anything bigger is not ours and is not worth reading into memory.
constexpr off_t kMaxFileBytes = 16 << 20;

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

// flock refuses a second open of the same lock file within one process too on Linux, but
// not everywhere (the browser build has no real locks), so open folders are also listed here.
std::mutex gOpenMutex;
std::set<std::pair<dev_t, ino_t>> gOpenFolders;

struct ReadOutcome {
  bool exists = false;
  std::string bytes;
  std::string problem;  // set when the file is there but cannot be read as a file
};

ReadOutcome ReadStoreFile(int dirFd, const std::filesystem::path& folder) {
  ReadOutcome out;
  // Non-blocking so a FIFO planted in place of the file cannot hang the start of the game.
  Fd fd(::openat(dirFd, sfile::kFileName, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd.Valid()) {
    if (errno == ENOENT) return out;
    // Running out of descriptors or memory says nothing about the file: do not move it aside.
    if (errno == EMFILE || errno == ENFILE || errno == ENOMEM) {
      throw std::runtime_error("cannot open the store file " +
                               Quoted(folder / sfile::kFileName) + ": " +
                               ErrorText(errno));
    }
    out.exists = true;
    out.problem = "it could not be read (" + ErrorText(errno) + ")";
    return out;
  }
  out.exists = true;
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) {
    out.problem = "it could not be read (" + ErrorText(errno) + ")";
  } else if (S_ISDIR(st.st_mode)) {
    out.problem = "it is a folder, not a file";
  } else if (!S_ISREG(st.st_mode)) {
    out.problem = "it is not a regular file";
  } else if (st.st_size > kMaxFileBytes) {
    out.problem = "it is far too large to be a store (" + std::to_string(st.st_size) + " bytes)";
  }
  if (!out.problem.empty()) return out;

  char buffer[16384];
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

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

int FsyncRetry(int fd) {
  int rc;
  do rc = ::fsync(fd);
  while (rc != 0 && errno == EINTR);
  return rc;
}

struct WriteOutcome {
  bool landed = false;  // the store file now holds the new bytes
  std::string error;    // empty on full success
};

// Temp file in the same folder, fsync, rename over the store file, fsync the folder: a crash
// at any point leaves either the old file or the new one, never a mix.
WriteOutcome WriteStoreFile(int dirFd, const std::filesystem::path& folder,
                            const std::string& bytes) {
  WriteOutcome out;
  const std::string temp = std::string(sfile::kTempPrefix) + "-" + std::to_string(::getpid());
  const std::string target = Quoted(folder / sfile::kFileName);
  auto fail = [&](const char* step, int err) {
    ::unlinkat(dirFd, temp.c_str(), 0);
    out.error = "could not save progress to " + target + ": " + step + " (" + ErrorText(err) +
                "); the previous save is kept";
    return out;
  };

  Fd fd(::openat(dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW,
                 0644));
  if (!fd.Valid()) return fail("cannot create a temporary file", errno);
  if (!WriteAll(fd.Get(), bytes)) return fail("writing failed", errno);
  if (FsyncRetry(fd.Get()) != 0) return fail("flushing to disk failed", errno);
  if (fd.Close() != 0) return fail("closing the file failed", errno);
  if (::renameat(dirFd, temp.c_str(), dirFd, sfile::kFileName) != 0) {
    return fail("replacing the store file failed", errno);
  }
  out.landed = true;
  if (FsyncRetry(dirFd) != 0) {
    out.error = "saved progress to " + target +
                " but could not make sure it reached the disk (flushing the folder failed: " +
                ErrorText(errno) + ")";
  }
  return out;
}

void RemoveLeftoverTemps(const std::filesystem::path& folder, int dirFd) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(sfile::kTempPrefix, 0) == 0) ::unlinkat(dirFd, name.c_str(), 0);
  }
}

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
  // We hold the lock, so nothing else can take the name between this test and the rename.
  for (int n = 2; ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0; ++n) {
    name = base + "-" + std::to_string(n);
  }
  return name;
}

}  // namespace

struct FileStore::Handles {
  Fd dir;
  Fd lock;
  std::pair<dev_t, ino_t> id{};
  bool registered = false;

  ~Handles() {
    lock.Reset();  // releases the flock
    if (registered) {
      std::lock_guard<std::mutex> guard(gOpenMutex);
      gOpenFolders.erase(id);
    }
  }
};

FileStore::FileStore(std::filesystem::path folder, std::unique_ptr<Handles> handles,
                     StoreTable table)
    : TableStore(std::move(table)), folder_(std::move(folder)), handles_(std::move(handles)) {}

FileStore::~FileStore() = default;

std::filesystem::path FileStore::FilePath() const { return folder_ / sfile::kFileName; }

std::unique_ptr<FileStore> FileStore::Open(const std::filesystem::path& folder,
                                           std::string* diagnostic) {
  if (diagnostic != nullptr) diagnostic->clear();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    throw std::runtime_error("cannot create the store folder " + Quoted(folder) + ": " +
                             ec.message());
  }

  auto handles = std::make_unique<Handles>();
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

  handles->lock = Fd(::openat(handles->dir.Get(), sfile::kLockName,
                              O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644));
  if (!handles->lock.Valid()) {
    throw std::runtime_error("cannot open the lock file " + Quoted(folder / sfile::kLockName) +
                             ": " + ErrorText(errno));
  }
  int rc;
  do rc = ::flock(handles->lock.Get(), LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    if (errno == EWOULDBLOCK) throw StoreLockedError(LockedMessage(folder));
    throw std::runtime_error("cannot lock " + Quoted(folder / sfile::kLockName) + ": " +
                             ErrorText(errno));
  }

  // Only the lock holder writes temp files, so any found now are from a crashed run.
  const int dirFd = handles->dir.Get();
  RemoveLeftoverTemps(folder, dirFd);

  ReadOutcome read = ReadStoreFile(dirFd, folder);
  sfile::Decoded decoded;
  if (read.problem.empty() && read.exists) decoded = sfile::Decode(read.bytes);
  if (!read.problem.empty()) decoded.problems.insert(decoded.problems.begin(), read.problem);

  if (!decoded.problems.empty()) {
    const std::string file = Quoted(folder / sfile::kFileName);
    std::string what;
    for (const std::string& p : decoded.problems) what += (what.empty() ? "" : "; ") + p;
    const std::string aside = AsideName(dirFd);
    if (::renameat(dirFd, sfile::kFileName, dirFd, aside.c_str()) != 0) {
      throw std::runtime_error("store file " + file + " is unusable (" + what +
                               ") and could not be moved aside: " + ErrorText(errno));
    }
    FsyncRetry(dirFd);
    // Save what was recovered right away, so a restart does not depend on the moved file.
    WriteOutcome saved = WriteStoreFile(dirFd, folder, sfile::Encode(decoded.table));
    if (!saved.error.empty()) throw std::runtime_error(saved.error);
    std::string line = "store file " + file + ": " + what + "; moved it aside to " +
                       Quoted(folder / aside) + " and recovered " +
                       std::to_string(decoded.table.Size()) +
                       (decoded.table.Size() == 1 ? " record" : " records");
    if (diagnostic != nullptr) {
      *diagnostic = std::move(line);
    } else {
      std::cerr << line << '\n';
    }
  }

  return std::unique_ptr<FileStore>(
      new FileStore(folder, std::move(handles), std::move(decoded.table)));
}

void FileStore::Put(const std::string& key, StoreTable::Value value) {
  std::optional<StoreTable::Value> previous = table_.Find(key);
  if (!table_.Put(key, value)) return;  // unchanged: the file already holds it
  auto restore = [&] {
    if (previous) {
      table_.Put(key, *previous);
    } else {
      table_.Erase(key);
    }
  };
  WriteOutcome out;
  try {
    out = WriteStoreFile(handles_->dir.Get(), folder_, sfile::Encode(table_));
  } catch (...) {
    restore();
    throw;
  }
  if (!out.landed) restore();
  if (!out.error.empty()) throw std::runtime_error(out.error);
}


}  // namespace sf
