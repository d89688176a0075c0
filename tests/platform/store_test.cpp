/*
 * Runs one table of behaviour tests against both the memory store and the file store, then checks
 * what only the file store has: its exact bytes, its handling of damage, its lock, failed writes
 * and the choice of folder. The shared tests reach a store through a maker that can create and
 * reopen it. Tests that need a second process fork a child, talk to it over pipes and read its
 * exit code; the child leaves through _exit, so it doesn't carry on with the test run. The
 * environment test changes process-wide variables and puts them back.
 */
#include "platform/store/store.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>

#include "platform/store/file_store.h"

#include "tests/temp_dir.h"

namespace sf {
namespace {

namespace fs = std::filesystem;


// Compares floats by their bits, because == calls -0.0 and 0.0 equal and calls a NaN different
// from itself.
uint32_t Bits(float f) {
  uint32_t b = 0;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

// --- The same behaviour table for both stores. "Reopen" is a restart for the file store and
// a no-op for the memory store, so the checks after it say what survives a restart.

struct MemoryMaker {
  std::unique_ptr<Store> Make() { return std::make_unique<MemoryStore>(); }
  std::unique_ptr<Store> Reopen(std::unique_ptr<Store> s) { return s; }
};

struct FileMaker {
  // Part of the fixture, which gtest builds anew for each test. Every Open within one test uses
  // this same folder, so a reopened store finds what the earlier one wrote.
  TempDir dir;
  std::unique_ptr<Store> Make() { return Open(); }
  std::unique_ptr<Store> Reopen(std::unique_ptr<Store> s) {
    s.reset();  // releases the lock, like a game that quit
    return Open();
  }
  std::unique_ptr<Store> Open() {
    // Starts out non-empty, so the check below proves that Open clears the text when it has
    // nothing to report.
    std::string diagnostic = "not cleared";
    auto s = FileStore::Open(dir.path, &diagnostic);
    EXPECT_EQ(diagnostic, "");
    return s;
  }
};

template <typename Maker>
class StoreSemantics : public ::testing::Test {
protected:
  Maker maker;
};
using Makers = ::testing::Types<MemoryMaker, FileMaker>;
TYPED_TEST_SUITE(StoreSemantics, Makers);

TYPED_TEST(StoreSemantics, MissingKeysReadZero) {
  auto s = this->maker.Make();
  // The first pass looks at the new store, the second at the reopened one.
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_FALSE(s->HasKey("Coin"));
    EXPECT_EQ(s->GetInt("Coin"), 0);
    EXPECT_EQ(Bits(s->GetFloat("Coin")), Bits(0.0f));
    // Comes after the getters, so a getter that created the key it was asked for would fail here.
    EXPECT_TRUE(s->Entries().empty());
    s = this->maker.Reopen(std::move(s));
  }
}

TYPED_TEST(StoreSemantics, SetReplacesValueAndType) {
  // Only the value that matches setFloat is written; the other field is ignored.
  struct Step {
    bool setFloat;
    int32_t i;
    float f;
  };
  // Each step is a set on the same key followed by a check of both readings.
  const Step steps[] = {
      {false, 5, 0}, {false, 7, 0}, {true, 0, 1.5f}, {true, 0, -2.25f}, {false, -3, 0}, {false, 0, 0},
  };
  auto s = this->maker.Make();
  // The steps replace int with int, int with float, float with float and float with int. The last
  // one stores 0, which must still count as a present key.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.setFloat ? "float " + std::to_string(step.f) : "int " + std::to_string(step.i));
    if (step.setFloat) s->SetFloat("LevelId", step.f); else s->SetInt("LevelId", step.i);
    // The reopened store carries over into the next step, so each set after the first replaces a
    // value that went through a reopen.
    for (int pass = 0; pass < 2; ++pass) {
      EXPECT_TRUE(s->HasKey("LevelId"));
      // The other type reads as if missing.
      EXPECT_EQ(s->GetInt("LevelId"), step.setFloat ? 0 : step.i);
      EXPECT_EQ(s->GetFloat("LevelId"), step.setFloat ? step.f : 0.0f);
      // Stops the test on a wrong size, since the next line indexes the first entry.
      ASSERT_EQ(s->Entries().size(), 1u);
      EXPECT_EQ(s->Entries()[0].isFloat, step.setFloat);
      s = this->maker.Reopen(std::move(s));
    }
  }
}

TYPED_TEST(StoreSemantics, OddKeysAndExtremeValuesRoundTrip) {
  using Lim = std::numeric_limits<float>;
  // An empty i marks a float case. When i is set, f is not used.
  struct Case {
    std::string key;
    std::optional<int32_t> i;
    float f;
  };
  // The keys must all differ, as the entry count is compared with the number of cases. The key
  // with a NUL gives its length (3 + 1 + 6 = 10), because a plain literal would end at the NUL.
  const std::vector<Case> cases = {
      {"", 1, 0},
      {" ", 2, 0},
      {"Coin", INT32_MAX, 0},
      {"coin", INT32_MIN, 0},  // keys are case-sensitive
      {"sell Red Brick", -1, 0},
      {"line\nbreak\r\n", 3, 0},
      {"tab\tand%percent%41", 4, 0},
      {std::string("nul\0inside", 10), 5, 0},
      {"unicode ✓ ü 日本語", 6, 0},
      {"\xff\xfe not utf-8", 7, 0},
      {std::string(5000, 'k'), 8, 0},
      {"Radius", std::nullopt, 0.35f},
      {"Hard", std::nullopt, -0.0f},
      {"inf", std::nullopt, Lim::infinity()},
      {"-inf", std::nullopt, -Lim::infinity()},
      {"nan", std::nullopt, Lim::quiet_NaN()},
      {"tiny", std::nullopt, Lim::denorm_min()},
      {"max", std::nullopt, FLT_MAX},
  };
  auto s = this->maker.Make();
  for (const Case& c : cases) {
    // All keys are written before any is read, so two keys that collided in the store would show
    // up as a wrong value.
    if (c.i) s->SetInt(c.key, *c.i); else s->SetFloat(c.key, c.f);
  }
  for (int pass = 0; pass < 2; ++pass) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::PrintToString(c.key));
      ASSERT_TRUE(s->HasKey(c.key));
      EXPECT_EQ(s->GetInt(c.key), c.i.value_or(0));
      EXPECT_EQ(Bits(s->GetFloat(c.key)), Bits(c.i ? 0.0f : c.f));  // bit-exact: -0, NaN
    }
    auto entries = s->Entries();
    ASSERT_EQ(entries.size(), cases.size());
    // Strictly increasing keys also rule out one key being listed twice.
    for (size_t k = 1; k < entries.size(); ++k) EXPECT_LT(entries[k - 1].key, entries[k].key);
    s = this->maker.Reopen(std::move(s));
  }
}

// --- The file format.

TEST(StoreFileFormat, Crc32MatchesTheStandardCheckValue) {
  EXPECT_EQ(store_file::Crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(store_file::Crc32(""), 0u);
}

TEST(StoreFileFormat, EncodesOneCheckedRecordPerLine) {
  // Pinned bytes: a change here breaks every player's saved progress.
  StoreTable t;
  t.Put("Coin", {false, 120, 0});
  t.Put("Hard", {true, 0, 0.5f});
  t.Put("sell Red", {false, -1, 0});
  // A float is written as the hex of its bits (0.5 is 3f000000), so no decimal rounding can change
  // it. The space in a key becomes %20 because a plain space separates the fields.
  const std::string records =
      "i Coin 120 d1aeef97\n"
      "f Hard 3f000000 b919cc10\n"
      "i sell%20Red -1 42a5d9fe\n";
  // The header holds the format version, the record count (3 here) and a checksum of its own.
  EXPECT_EQ(store_file::Encode(t), "sprayfair-store 2 3 b760d4a3\n" + records);
  // Version 1 (the same records, no log) is still read, and so are CRLF line ends.
  std::string crlf;
  for (char c : "sprayfair-store 1 3 b5266afa\n" + records) {
    if (c == '\n') crlf += '\r';
    if (c != '\0') crlf += c;
  }
  for (const std::string& file : {store_file::Encode(t), "sprayfair-store 1 3 b5266afa\n" + records, crlf}) {
    auto back = store_file::Decode(file);
    // gtest evaluates the streamed part only on failure, so problems[0] is not touched while the
    // list is empty.
    EXPECT_TRUE(back.problems.empty()) << back.problems[0];
    EXPECT_EQ(back.table.Entries().size(), 3u);
    EXPECT_EQ(back.table.GetInt("sell Red"), -1);
  }
}

TEST(StoreFileFormat, TheLogAfterTheSnapshotMayRepeatKeysAndTheLatestWins) {
  StoreTable t;
  t.Put("Coin", {false, 1, 0});
  // The header counts one record, so the two appended ones belong to the log. The second also
  // changes the type from int to float.
  const std::string file = store_file::Encode(t) + store_file::EncodeRecord("Coin", {false, 2, 0}) +
                           store_file::EncodeRecord("Coin", {true, 0, 0.5f});
  auto back = store_file::Decode(file);
  EXPECT_TRUE(back.problems.empty());
  EXPECT_EQ(back.table.GetFloat("Coin"), 0.5f);
  // In a snapshot a repeated key is damage.
  std::string v1 = store_file::WithCrc("sprayfair-store 1 2") + "\n" + store_file::EncodeRecord("Coin", {false, 1, 0}) +
                   store_file::EncodeRecord("Coin", {false, 2, 0});
  back = store_file::Decode(v1);
  ASSERT_EQ(back.problems.size(), 1u);
  EXPECT_EQ(back.problems[0], "line 3 repeats an earlier key");
}

// Damage that costs snapshot lines must not make log records count as snapshot records: the
// snapshot ends at its first record out of key order, and the log's latest value wins.
TEST(StoreFileFormat, ASnapshotShortOfLinesEndsAtTheFirstRecordOutOfOrder) {
  StoreTable t;
  t.Put("Coin", {false, 1100, 0});
  t.Put("Level", {false, 1, 0});
  t.Put("Sound", {false, 0, 0});
  const std::string snapshot = store_file::Encode(t);
  // EncodeRecord gives the same text, newline included, as the record's line in the snapshot, so
  // it can be used to find and cut that line.
  const std::string level = store_file::EncodeRecord("Level", {false, 1, 0});
  const std::string log = store_file::EncodeRecord("Coin", {false, 1234, 0});
  struct Case {
    const char* what;
    std::string file;
    const char* says;
  } cases[] = {
      {"a snapshot line lost", snapshot.substr(0, snapshot.find(level)) + snapshot.substr(snapshot.find(level) + level.size()) + log,
       "the snapshot ends at line 4 after 2 of its 3 records"},
      {"two snapshot lines run together",
       snapshot.substr(0, snapshot.find(level) + level.size() - 1) + " " + snapshot.substr(snapshot.find(level) + level.size()) + log,
       "line 3 fails its checksum"},
  };
  for (const Case& c : cases) {
    auto back = store_file::Decode(c.file);
    EXPECT_EQ(back.table.GetInt("Coin"), 1234) << c.what;
    EXPECT_EQ(back.table.GetInt("Sound"), 0) << c.what;
    ASSERT_EQ(back.problems.size(), 1u) << c.what;
    EXPECT_EQ(back.problems[0], c.says) << c.what;
  }
}

TEST(StoreFileFormat, RejectsBrokenEscapes) {
  std::string key;
  EXPECT_TRUE(store_file::UnescapeKey("a%20b%0A", &key));
  EXPECT_EQ(key, "a b\n");
  // A lone percent sign, a cut escape, digits that aren't hex, and raw whitespace, which must be
  // escaped in a stored key.
  for (const char* bad : {"%", "%2", "%zz", "a b", "tab\there"}) {
    EXPECT_FALSE(store_file::UnescapeKey(bad, &key)) << bad;
  }
}

// --- Opening: folders, locks, leftovers.

TEST(FileStoreOpen, SecondOpenInTheSameProcessIsRefused) {
  TempDir dir;
  auto first = FileStore::Open(dir.path, nullptr);
  // Also through another spelling of the same folder.
  for (const fs::path& again : {dir.path, dir.path / "." }) {
    // Uses try and catch instead of EXPECT_THROW because the message is checked too: it must name
    // the folder as the caller spelled it.
    try {
      FileStore::Open(again, nullptr);
      ADD_FAILURE() << "second open of " << again << " was allowed";
    } catch (const StoreLockedError& e) {
      EXPECT_NE(std::string(e.what()).find("another Sprayfair is already running"), std::string::npos);
      EXPECT_NE(std::string(e.what()).find(again.string()), std::string::npos) << e.what();
    }
  }
  first->SetInt("Coin", 3);  // the refused opens did not disturb the holder
  // Must come before the reopen, which would otherwise be refused like the two above.
  first.reset();
  auto reopened = FileStore::Open(dir.path, nullptr);
  EXPECT_EQ(reopened->GetInt("Coin"), 3);
}

TEST(FileStoreOpen, OpenWhileAnotherProcessHoldsTheStoreIsRefused) {
  TempDir dir;
  // The child writes one byte to ready once it holds the store. The parent closes release to tell
  // it to quit.
  int ready[2], release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  // The child has to close its own copy of release's write end, or its read below would never see
  // end of file.
  if (pid == 0) {
    ::close(ready[0]);
    ::close(release[1]);
    try {
      auto held = FileStore::Open(dir.path, nullptr);
      char c = 'r';
      if (::write(ready[1], &c, 1) != 1) ::_exit(2);
      // No byte is ever sent. The read blocks until the parent closes its end, then returns 0;
      // leaving the try block closes the store before the process exits.
      while (::read(release[0], &c, 1) > 0) {
      }
    } catch (...) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  char c = 0;
  // Waits until the child holds the store. If the child died first, the read returns 0 and the
  // test stops here instead of hanging.
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  EXPECT_THROW(FileStore::Open(dir.path, nullptr), StoreLockedError);
  ::close(release[1]);  // the other game quits
  int status = 0;
  // The child must be gone before the last open, or that open could still meet its lock.
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NO_THROW(FileStore::Open(dir.path, nullptr));
  ::close(ready[0]);
}

TEST(FileStoreOpen, CreatesMissingFoldersAndRemovesCrashLeftovers) {
  TempDir dir;
  const fs::path folder = dir.path / "a" / "b";
  {
    auto s = FileStore::Open(folder, nullptr);
    s->SetInt("Coin", 9);
  }
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // store opens.
  std::ofstream(folder / "store.sfs.tmp-4242") << "half a write";
  std::ofstream(folder / "notes.txt") << "not ours";
  auto s = FileStore::Open(folder, nullptr);
  EXPECT_EQ(s->GetInt("Coin"), 9);
  EXPECT_FALSE(fs::exists(folder / "store.sfs.tmp-4242"));
  EXPECT_TRUE(fs::exists(folder / "notes.txt"));
}

TEST(FileStoreOpen, AFileInPlaceOfTheFolderIsAnError) {
  TempDir dir;
  std::ofstream(dir.path / "plain") << "x";
  EXPECT_THROW(FileStore::Open(dir.path / "plain", nullptr), std::runtime_error);
}

// --- A failed write is reported once, keeps the value in memory and loses nothing saved. The
// file size limit makes writes fail like a full disk does, even for root; a child takes the
// limit so the test runner's own output is not affected.

TEST(FileStoreWrite, FailedWriteKeepsTheGameGoingAndTheNextWriteSavesEverything) {
  TempDir dir;
  std::string before;
  {
    auto s = FileStore::Open(dir.path, nullptr);
    for (int k = 0; k < 20; ++k) s->SetInt("Level" + std::to_string(k), k);
    // Only the size of these bytes is used, to place the write limit in the child.
    before = ReadFileBytes(s->FilePath());
  }
  int msg[2];
  ASSERT_EQ(::pipe(msg), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(msg[0]);
    // A gtest failure recorded in the child would not reach the parent, so the outcome travels as
    // the exit code.
    int code = 0;
    try {
      auto s = FileStore::Open(dir.path, nullptr);
      std::string lines;
      // The bar after each line lets the parent count the reports.
      s->SetReporter([&](const std::string& line) { lines += line + "|"; });
      ::signal(SIGXFSZ, SIG_IGN);
      // With SIGXFSZ ignored, a write past the limit fails with EFBIG; by default the signal would
      // end the process. Only the soft limit is changed, so it can be raised again without
      // privileges.
      rlimit limit{};
      ::getrlimit(RLIMIT_FSIZE, &limit);
      const rlim_t unlimited = limit.rlim_cur;
      // Leaves 16 bytes of room. The 200-character key alone exceeds that, and so does the 18-byte
      // record "i Coin 7" with its checksum and newline.
      limit.rlim_cur = static_cast<rlim_t>(before.size() + 16);
      ::setrlimit(RLIMIT_FSIZE, &limit);
      s->SetInt(std::string(200, 'x'), 1);  // a new key: the file would outgrow the limit
      s->SetInt("Coin", 7);                 // fails the same way: no second line
      if (!s->HasKey(std::string(200, 'x')) || s->GetInt("Coin") != 7 || !s->Unsaved()) code = 12;
      const std::string whileFull = lines;
      limit.rlim_cur = unlimited;
      ::setrlimit(RLIMIT_FSIZE, &limit);
      s->SetInt("Level3", 33);  // room again: this write saves everything held in memory
      if (s->Unsaved()) code = 14;
      // Puts a # between the reports made under the limit and those made after it was lifted.
      lines = whileFull + "#" + lines.substr(whileFull.size());
      if (::write(msg[1], lines.data(), lines.size()) < 0) code = 11;
    } catch (...) {
      code = 13;
    }
    ::_exit(code);
  }
  ::close(msg[1]);
  std::string lines;
  char buf[512];
  // Ends at end of file, which comes only because the parent has closed its own write end above.
  for (ssize_t n; (n = ::read(msg[0], buf, sizeof buf)) > 0;) lines.append(buf, static_cast<size_t>(n));
  ::close(msg[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "12: the values did not stay in memory, 13: a write threw, 14: still unsaved";
  // If the child failed before sending a #, find returns npos and both parts become the whole
  // text, so the checks below still run.
  const std::string full = lines.substr(0, lines.find('#'));
  const std::string after = lines.substr(lines.find('#') + 1);
  EXPECT_EQ(std::count(full.begin(), full.end(), '|'), 1) << "one line for the episode: " << full;
  EXPECT_NE(full.find("could not save progress to '" + (dir.path / "store.sfs").string() + "'"),
            std::string::npos) << full;
  EXPECT_NE(full.find("File too large"), std::string::npos) << full;
  EXPECT_NE(after.find("saved again"), std::string::npos) << after;

  std::string diagnostic;
  auto s = FileStore::Open(dir.path, &diagnostic);
  EXPECT_EQ(diagnostic, "");
  // The 20 levels plus the long key and Coin; Level3 was replaced, not added.
  EXPECT_EQ(s->Entries().size(), 22u);
  EXPECT_EQ(s->GetInt(std::string(200, 'x')), 1);
  EXPECT_EQ(s->GetInt("Coin"), 7);
  EXPECT_EQ(s->GetInt("Level3"), 33);
  for (const auto& e : fs::directory_iterator(dir.path)) {
    EXPECT_EQ(e.path().filename().string().find("store.sfs.tmp"), std::string::npos);
  }
}

TEST(FileStoreWrite, ReadOnlyFolderStillOpensWithTheSaves) {
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions (see FileStoreFaults)";
  TempDir dir;
  { FileStore::Open(dir.path / "s", nullptr)->SetInt("Coin", 5); }
  // Without its lock file, the store would have to create one in a folder that no longer allows
  // it.
  fs::remove(dir.path / "s" / "store.lock");
  // Read and execute still let files be listed and opened, but none can be created or renamed.
  fs::permissions(dir.path / "s", fs::perms::owner_read | fs::perms::owner_exec);
  std::string diagnostic;
  auto s = FileStore::Open(dir.path / "s", &diagnostic);
  EXPECT_NE(diagnostic.find("will not be saved"), std::string::npos) << diagnostic;
  EXPECT_EQ(s->GetInt("Coin"), 5);
  s->SetInt("Coin", 6);
  EXPECT_EQ(s->GetInt("Coin"), 6);
  EXPECT_TRUE(s->Unsaved());
  // Deleting the folder's contents needs write permission on it again.
  fs::permissions(dir.path / "s", fs::perms::owner_all);
}

// --- Where the store lives.

TEST(DefaultStoreFolder, FollowsTheEnvironment) {
  struct Saved {
    const char* name;
    std::optional<std::string> value;
  };
  std::vector<Saved> saved;
  for (const char* name : {"SPRAYFAIR_STORE", "XDG_DATA_HOME", "HOME"}) {
    const char* v = std::getenv(name);
    // Copies the text, since a later setenv may invalidate the pointer from getenv. nullopt keeps
    // an unset variable apart from an empty one.
    saved.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
  }
  struct Case {
    const char* store;
    const char* xdg;
    const char* home;
    const char* expected;
  };
  // The first usable variable wins: SPRAYFAIR_STORE is taken as it is, XDG_DATA_HOME gets
  // /sprayfair added, and HOME gets /.local/share/sprayfair.
  const Case cases[] = {
      {"/s/custom", "/x", "/h", "/s/custom"},
      {"", "/x", "/h", "/x/sprayfair"},  // empty counts as unset
      {nullptr, "/x", "/h", "/x/sprayfair"},
      {nullptr, "relative", "/h", "/h/.local/share/sprayfair"},  // XDG paths must be absolute
      {nullptr, nullptr, "/h", "/h/.local/share/sprayfair"},
  };
  auto set = [](const char* name, const char* v) {
    if (v) ::setenv(name, v, 1); else ::unsetenv(name);
  };
  for (const Case& c : cases) {
    set("SPRAYFAIR_STORE", c.store);
    set("XDG_DATA_HOME", c.xdg);
    set("HOME", c.home);
    // EXPECT lets the loop go on after a mismatch, so the restore below is still reached.
    EXPECT_EQ(DefaultStoreFolder(), fs::path(c.expected));
  }
  for (const Saved& s : saved) set(s.name, s.value ? s.value->c_str() : nullptr);
}

}  // namespace
}  // namespace sf
