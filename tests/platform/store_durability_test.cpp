// What a player's saved progress survives: the game killed mid-write, and a store file
// damaged on disk.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <sstream>

#include "platform/store/file_store.h"
#include "platform/store/store.h"

#include "tests/temp_dir.h"

namespace sf {
namespace {

namespace fs = std::filesystem;


void WriteAll(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<fs::path> FilesStartingWith(const fs::path& folder, const std::string& prefix) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path());
  }
  return out;
}

// --- kill -9 at random moments. The child acknowledges each write on a pipe only after Set
// returned; whatever it acknowledged must be there after a restart. Write n goes to key
// n % kKeys with value n, as a float every third time so types switch under the crash too.

constexpr int kKeys = 23;
constexpr int kRuns = 15;

std::string DurabilityKey(int k) {
  return "key " + std::to_string(k) + (k % 2 != 0 ? " ünï\n" : "");
}

struct Ack {
  int32_t n;
};

[[noreturn]] void WriteUntilKilled(const fs::path& folder, int ackFd) {
  try {
    auto store = FileStore::Open(folder, nullptr);
    for (int32_t n = 1;; ++n) {
      const std::string key = DurabilityKey(n % kKeys);
      if (n % 3 == 0) store->SetFloat(key, static_cast<float>(n)); else store->SetInt(key, n);
      Ack ack{n};
      if (::write(ackFd, &ack, sizeof ack) != sizeof ack) ::_exit(4);
    }
  } catch (...) {
    ::_exit(3);
  }
}

// The kill moments come from a fresh seed each run, or from SF_DURABILITY_SEED to replay the
// run a failure names.
TEST(FileStoreDurability, EveryAcknowledgedWriteSurvivesKill9) {
  unsigned seed = std::random_device()();
  if (const char* given = std::getenv("SF_DURABILITY_SEED")) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(given, &end, 10);
    ASSERT_TRUE(*given != '\0' && *end == '\0' && errno == 0 && v <= std::numeric_limits<unsigned>::max())
        << "SF_DURABILITY_SEED: expected a whole number from 0 to " << std::numeric_limits<unsigned>::max()
        << ", found '" << given << "'";
    seed = static_cast<unsigned>(v);
  }
  SCOPED_TRACE("seed " + std::to_string(seed) + " (replay with SF_DURABILITY_SEED=" + std::to_string(seed) + ")");
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> delayMs(5, 250);

  int32_t totalAcks = 0;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    TempDir dir;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      WriteUntilKilled(dir.path, fds[1]);
    }
    ::close(fds[1]);

    // Keep draining so the child never blocks on a full pipe, then kill it mid-stream.
    int32_t lastAck = 0;
    auto readAcks = [&](int timeoutMs) {
      pollfd p{fds[0], POLLIN, 0};
      if (::poll(&p, 1, timeoutMs) <= 0) return false;
      Ack acks[512];
      ssize_t got = ::read(fds[0], acks, sizeof acks);
      if (got <= 0) return false;
      // Acks are written whole (well under PIPE_BUF), so reads return whole acks.
      EXPECT_EQ(got % static_cast<ssize_t>(sizeof(Ack)), 0);
      for (ssize_t k = 0; k < got / static_cast<ssize_t>(sizeof(Ack)); ++k) {
        EXPECT_EQ(acks[k].n, lastAck + 1);
        lastAck = acks[k].n;
      }
      return true;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs(rng));
    while (std::chrono::steady_clock::now() < deadline) readAcks(5);
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, exit " << WEXITSTATUS(status);
    while (readAcks(0)) {
    }
    ::close(fds[0]);
    totalAcks += lastAck;

    std::string diagnostic;
    auto store = FileStore::Open(dir.path, &diagnostic);
    EXPECT_EQ(diagnostic, "");
    EXPECT_TRUE(FilesStartingWith(dir.path, "store.sfs.tmp").empty());
    // The write after the last acknowledged one may have landed before the kill.
    const int32_t inFlight = lastAck + 1;
    for (int k = 0; k < kKeys; ++k) {
      const std::string key = DurabilityKey(k);
      int32_t acked = 0;  // the last acknowledged n for this key, 0 if none
      for (int32_t n = lastAck; n > 0 && acked == 0; --n) {
        if (n % kKeys == k) acked = n;
      }
      int32_t stored = 0;
      if (store->HasKey(key)) {
        auto entries = store->Entries();
        for (const auto& e : entries) {
          if (e.key == key) stored = e.isFloat ? static_cast<int32_t>(e.f) : e.i;
          if (e.key == key) {
            EXPECT_EQ(e.isFloat, stored % 3 == 0) << "wrong type for n = " << stored;
          }
        }
      }
      if (inFlight % kKeys == k && stored == inFlight) continue;
      EXPECT_EQ(stored, acked) << "key " << k << ", " << lastAck << " writes acknowledged";
    }
  }
  EXPECT_GT(totalAcks, kRuns) << "the writer hardly ran; the test proved nothing";
}

// --- Damaged store files: each is moved aside untouched and the store keeps what was readable.

struct DamageCase {
  const char* name;
  // Spoils the store file at `file`; `good` holds its sound bytes.
  std::function<void(const fs::path& file, const std::string& good)> damage;
  std::map<std::string, int32_t> recovered;  // int keys expected back ("b" is the float 2.5)
  bool recoversFloatB;
  const char* says;  // part of the diagnostic
  bool needsNonRoot = false;
};

// Flips the lowest bit of the byte at `offset` in line `line` (0 = header).
std::string FlipInLine(std::string bytes, int line, size_t offset) {
  size_t pos = 0;
  for (int k = 0; k < line; ++k) pos = bytes.find('\n', pos) + 1;
  bytes[pos + offset] = static_cast<char>(bytes[pos + offset] ^ 1);
  return bytes;
}

std::string FirstLines(const std::string& bytes, int lines) {
  size_t pos = 0;
  for (int k = 0; k < lines; ++k) pos = bytes.find('\n', pos) + 1;
  return bytes.substr(0, pos);
}

std::string Junk() {
  std::mt19937 rng(7);
  std::string out(4096, '\0');
  for (char& c : out) c = static_cast<char>(rng() & 0xFF);
  return out;
}

const std::map<std::string, int32_t> kAllInts = {{"a", 1}, {"c", 3}, {"d e", 4}};

std::vector<DamageCase> DamageCases() {
  using P = const fs::path&;
  using S = const std::string&;
  // The sound file: header, then a, b (float), c, "d e" on lines 2 to 5.
  return {
      {"TruncatedMidRecord", [](P f, S g) { WriteAll(f, g.substr(0, g.size() - 5)); },
       {{"a", 1}, {"c", 3}}, true, "line 5 is cut off"},
      {"TruncatedAtALineEnd", [](P f, S g) { WriteAll(f, FirstLines(g, 3)); },
       {{"a", 1}}, true, "2 records are missing"},
      {"FlippedByteInOneRecord", [](P f, S g) { WriteAll(f, FlipInLine(g, 2, 4)); },
       kAllInts, false, "line 3 fails its checksum"},
      {"FlippedByteInTheHeader", [](P f, S g) { WriteAll(f, FlipInLine(g, 0, 16)); },
       kAllInts, true, "header line is damaged"},
      {"TwoDamagedLines",
       [](P f, S g) { WriteAll(f, FlipInLine(FlipInLine(g, 1, 2), 3, 2)); },
       {{"d e", 4}}, true, "2 damaged lines, the first: line 2 fails its checksum"},
      // The log after the snapshot: later records of a and c, damaged.
      {"FlippedByteInALogRecord",
       [](P f, S g) {
         WriteAll(f, FlipInLine(g + store_file::EncodeRecord("c", {false, 30, 0}), 5, 3));
       },
       kAllInts, true, "line 6 fails its checksum"},
      // A cut-off record inside the log is damage; the last one is an interrupted append (see
      // FileStoreFaults.AnAppendCutShortByAKillIsDroppedQuietly).
      {"LogRecordCutOffBeforeAnother",
       [](P f, S g) {
         const std::string more = store_file::EncodeRecord("c", {false, 30, 0});
         WriteAll(f, g + more.substr(0, 6) + store_file::EncodeRecord("a", {false, 10, 0}));
       },
       kAllInts, true, "line 6 fails its checksum"},
      {"CrlfLineEndsAndDamage",
       [](P f, S g) {
         std::string crlf;
         for (char c : FlipInLine(g, 2, 4)) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
         WriteAll(f, crlf);
       },
       kAllInts, false, "line 3 fails its checksum"},
      {"Garbage", [](P f, S) { WriteAll(f, "Coin=1000\nLevelId=3\n"); }, {}, false,
       "it has no store header"},
      {"BinaryJunk", [](P f, S) { WriteAll(f, Junk()); }, {}, false, "it has no store header"},
      {"Empty", [](P f, S) { WriteAll(f, ""); }, {}, false, "the file is empty"},
      {"NewerVersion",
       [](P f, S) {
         WriteAll(f, store_file::WithCrc("sprayfair-store 3 1") + "\n" +
                         store_file::WithCrc("i a 1") + "\n");
       },
       {}, false, "written by a newer Sprayfair (store format version 3, this one reads version 2)"},
      {"UnknownVersion",
       [](P f, S g) {
         WriteAll(f, store_file::WithCrc("sprayfair-store one 4") + "\n" + g.substr(g.find('\n') + 1));
       },
       kAllInts, true, "unknown store format version 'one'"},
      {"FolderInPlaceOfTheFile", [](P f, S) {
         fs::remove(f);
         fs::create_directories(f / "inside");
       }, {}, false,
       "it is a folder, not a file"},
      {"UnreadableFile",
       [](P f, S g) {
         WriteAll(f, g);
         fs::permissions(f, fs::perms::none);
       },
       {}, false, "it could not be read (Permission denied)", true},
  };
}

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class DamagedStoreFile : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedStoreFile, IsMovedAsideAndWhatIsReadableIsKept) {
  const DamageCase& c = GetParam();
  if (c.needsNonRoot && ::geteuid() == 0) GTEST_SKIP() << "root reads any file";
  TempDir dir;
  const fs::path file = dir.path / "store.sfs";
  // A compacted store: the snapshot holds every record (damage to the log has its own cases).
  StoreTable table;
  table.Put("a", {false, 1, 0});
  table.Put("b", {true, 0, 2.5f});
  table.Put("c", {false, 3, 0});
  table.Put("d e", {false, 4, 0});
  const std::string good = store_file::Encode(table);
  WriteAll(file, good);
  c.damage(file, good);
  const bool wasFile = fs::is_regular_file(file);
  const std::string damaged = wasFile && !c.needsNonRoot ? ReadFileBytes(file) : "";

  std::string diagnostic;
  auto s = FileStore::Open(dir.path, &diagnostic);

  std::map<std::string, int32_t> ints;
  bool haveB = false;
  for (const auto& e : s->Entries()) {
    if (e.isFloat) {
      EXPECT_EQ(e.key, "b");
      EXPECT_EQ(e.f, 2.5f);
      haveB = true;
    } else {
      ints[e.key] = e.i;
    }
  }
  EXPECT_EQ(ints, c.recovered);
  EXPECT_EQ(haveB, c.recoversFloatB);

  // One line that names the file, says what was wrong and where the original went.
  auto aside = FilesStartingWith(dir.path, "store.sfs.damaged-");
  ASSERT_EQ(aside.size(), 1u) << diagnostic;
  EXPECT_EQ(diagnostic.find('\n'), std::string::npos) << diagnostic;
  EXPECT_NE(diagnostic.find("store file '" + file.string() + "'"), std::string::npos) << diagnostic;
  EXPECT_NE(diagnostic.find(c.says), std::string::npos) << diagnostic;
  EXPECT_NE(diagnostic.find("moved it aside to '" + aside[0].string() + "'"), std::string::npos)
      << diagnostic;
  if (wasFile && !c.needsNonRoot) {
    EXPECT_EQ(ReadFileBytes(aside[0]), damaged) << "the damaged original must be kept as it was";
  } else if (!wasFile) {
    EXPECT_TRUE(fs::is_directory(aside[0] / "inside"));
  } else {
    EXPECT_EQ(fs::status(aside[0]).permissions(), fs::perms::none);
  }

  // The recovered values were saved at once: the next start is clean and sees the same.
  const auto recovered = s->Entries();
  s.reset();
  s = FileStore::Open(dir.path, &diagnostic);
  EXPECT_EQ(diagnostic, "");
  EXPECT_EQ(s->Entries().size(), recovered.size());
  EXPECT_EQ(FilesStartingWith(dir.path, "store.sfs.damaged-").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedStoreFile, ::testing::ValuesIn(DamageCases()),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(FileStoreDamage, RepeatedDamageKeepsEveryOriginal) {
  TempDir dir;
  for (int k = 0; k < 3; ++k) {
    WriteAll(dir.path / "store.sfs", "junk " + std::to_string(k));
    std::string diagnostic;
    FileStore::Open(dir.path, &diagnostic);
    EXPECT_FALSE(diagnostic.empty());
  }
  auto aside = FilesStartingWith(dir.path, "store.sfs.damaged-");
  ASSERT_EQ(aside.size(), 3u);
  std::vector<std::string> contents;
  for (const auto& p : aside) contents.push_back(ReadFileBytes(p));
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"junk 0", "junk 1", "junk 2"}));
}

}  // namespace
}  // namespace sf
