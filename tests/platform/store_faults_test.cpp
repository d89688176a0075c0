// The store under failing system calls, through the store's fault-injection hook: a kill at
// every step of a repair, a full disk, a folder that cannot be written, and how many device
// flushes a write costs.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <map>
#include <vector>

#include "platform/store/file_store.h"
#include "platform/store/store.h"

#include "tests/temp_dir.h"

namespace sf {
namespace {

namespace fs = std::filesystem;
using store_file::Step;

// The hook is a plain function, so its settings live here.
struct Faults {
  std::map<Step, int> fail;  // step -> errno
  Step killAt{};
  bool kill = false;
  std::map<Step, int> seen;
};
Faults gFaults;

int Hook(Step step) {
  ++gFaults.seen[step];
  if (gFaults.kill && step == gFaults.killAt) ::raise(SIGKILL);
  auto it = gFaults.fail.find(step);
  return it == gFaults.fail.end() ? 0 : it->second;
}

// Every store here is opened with the hook; the faults it injects are armed while a WithHook
// is in scope.
struct WithHook {
  WithHook() { gFaults = {}; }
  ~WithHook() { gFaults = {}; }
};

std::unique_ptr<FileStore> OpenHooked(const fs::path& folder, std::string* diagnostic) {
  return FileStore::Open(folder, diagnostic, FileStoreOptions{&Hook});
}

std::vector<std::string> Named(const fs::path& folder, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(prefix, 0) == 0) out.push_back(name);
  }
  return out;
}

// Sets or clears the append-only attribute; false where it cannot be set (not root, tmpfs).
bool SetAppendOnly(const fs::path& p, bool on) {
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? (flags | FS_APPEND_FL) : (flags & ~FS_APPEND_FL);
  ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return ok;
}

void WriteBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// A sound store of three records with the second one's checksum broken.
std::string DamagedStore() {
  StoreTable t;
  t.Put("Coin", {false, 120, 0});
  t.Put("LevelId", {false, 4, 0});
  t.Put("Radius", {true, 0, 0.25f});
  std::string bytes = store_file::Encode(t);
  size_t second = bytes.find('\n', bytes.find('\n') + 1) + 1;
  bytes[second + 2] = 'X';  // "i LXvelId ..." no longer matches its CRC
  return bytes;
}

void ExpectRecovered(const Store& s) {
  EXPECT_EQ(s.GetInt("Coin"), 120);
  EXPECT_EQ(s.GetFloat("Radius"), 0.25f);
}

// --- A kill at each step of a repair: the next start finds the records every time.

constexpr Step kRepairSteps[] = {Step::kCreateTemp, Step::kWriteTemp, Step::kFlushTemp,
                                 Step::kKeepAside,  Step::kReplace,   Step::kFlushFolder};

TEST(FileStoreFaults, AKillAtEveryStepOfARepairLosesNoRecord) {
  for (bool folderInPlace : {false, true}) {
    for (Step step : kRepairSteps) {
      SCOPED_TRACE(std::string(store_file::StepName(step)) + (folderInPlace ? ", a folder in place" : ""));
      TempDir dir;
      // A folder in place of the store file leaves nothing to recover from, so that case is
      // a damaged file that the repair had already kept aside once, then replaced by a folder.
      if (folderInPlace) {
        WriteBytes(dir.path / "store.sfs.damaged-20250101-000000", DamagedStore());
        fs::create_directories(dir.path / "store.sfs" / "inside");
      } else {
        WriteBytes(dir.path / "store.sfs", DamagedStore());
      }
      pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        WithHook hook;
        gFaults.kill = true;
        gFaults.killAt = step;
        try {
          OpenHooked(dir.path, nullptr);
        } catch (...) {
          ::_exit(3);
        }
        ::_exit(0);  // the step never came
      }
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFSIGNALED(status)) << "the repair did not reach the step";

      std::string diagnostic;
      auto s = OpenHooked(dir.path, &diagnostic);
      if (!folderInPlace) ExpectRecovered(*s);
      // Killed after the rename, the repair had already done its work.
      if (step != Step::kFlushFolder) {
        EXPECT_FALSE(diagnostic.empty());
      }
      EXPECT_TRUE(fs::is_regular_file(dir.path / "store.sfs"));
      // The damaged original is kept once, whole, however far the killed repair got.
      std::vector<std::string> aside = Named(dir.path, "store.sfs.damaged-");
      if (!folderInPlace) {
        ASSERT_EQ(aside.size(), 1u) << diagnostic;
        EXPECT_EQ(ReadFileBytes(dir.path / aside[0]), DamagedStore());
      } else {
        EXPECT_EQ(aside.size(), 2u) << diagnostic;
      }
      EXPECT_TRUE(Named(dir.path, "store.sfs.tmp").empty());
      s.reset();
      s = OpenHooked(dir.path, &diagnostic);
      EXPECT_EQ(diagnostic, "");
      if (!folderInPlace) ExpectRecovered(*s);
    }
  }
}

TEST(FileStoreFaults, AMissingStoreFileIsRecoveredFromTheNewestLeftover) {
  TempDir dir;
  StoreTable older, newer;
  older.Put("Coin", {false, 1, 0});
  newer.Put("Coin", {false, 2, 0});
  WriteBytes(dir.path / "store.sfs.damaged-20240101-000000", store_file::Encode(older));
  WriteBytes(dir.path / "store.sfs.tmp-999", store_file::Encode(newer));
  fs::last_write_time(dir.path / "store.sfs.damaged-20240101-000000",
                      fs::last_write_time(dir.path / "store.sfs.tmp-999") - std::chrono::hours(1));
  std::string diagnostic;
  auto s = OpenHooked(dir.path, &diagnostic);
  EXPECT_EQ(s->GetInt("Coin"), 2);
  EXPECT_NE(diagnostic.find("was missing; recovered 1 record from '" + (dir.path / "store.sfs.tmp-999").string()),
            std::string::npos)
      << diagnostic;
  EXPECT_TRUE(fs::exists(dir.path / "store.sfs"));
  EXPECT_TRUE(Named(dir.path, "store.sfs.tmp").empty());
  EXPECT_EQ(Named(dir.path, "store.sfs.damaged-").size(), 1u) << "what was kept aside stays";
}

// The first save of a fresh store, killed after its temp file was written but before the
// rename: the write in flight is taken up without a word.
TEST(FileStoreFaults, AFirstSaveCutShortBeforeItsRenameIsTakenUpQuietly) {
  TempDir dir;
  StoreTable t;
  t.Put("LevelId", {false, 1, 0});
  WriteBytes(dir.path / "store.sfs.tmp-999", store_file::Encode(t));
  std::string diagnostic;
  auto s = OpenHooked(dir.path, &diagnostic);
  EXPECT_EQ(diagnostic, "");
  EXPECT_EQ(s->GetInt("LevelId"), 1);
  EXPECT_TRUE(fs::is_regular_file(dir.path / "store.sfs"));
  EXPECT_TRUE(Named(dir.path, "store.sfs.tmp").empty());
}

// --- A full disk during a repair: nothing moves, the line says so, the next write finishes it.

TEST(FileStoreFaults, FullDiskDuringARepairLeavesTheDamagedFileInPlace) {
  TempDir dir;
  WriteBytes(dir.path / "store.sfs", DamagedStore());
  std::string diagnostic;
  std::unique_ptr<FileStore> s;
  {
    WithHook hook;
    gFaults.fail[Step::kWriteTemp] = ENOSPC;
    s = OpenHooked(dir.path, &diagnostic);
  }
  ExpectRecovered(*s);
  EXPECT_TRUE(s->Unsaved());
  EXPECT_EQ(diagnostic.find("previous save is kept"), std::string::npos) << diagnostic;
  EXPECT_NE(diagnostic.find("could not save the repaired file: writing failed (No space left on device), "
                            "so it is left as it is"),
            std::string::npos)
      << diagnostic;
  EXPECT_EQ(ReadFileBytes(dir.path / "store.sfs"), DamagedStore());
  EXPECT_TRUE(Named(dir.path, "store.sfs.damaged-").empty());
  EXPECT_TRUE(Named(dir.path, "store.sfs.tmp").empty());

  s->SetInt("Coin", 121);  // room again: the repair completes with this write
  EXPECT_FALSE(s->Unsaved());
  s.reset();
  s = OpenHooked(dir.path, &diagnostic);
  EXPECT_EQ(diagnostic, "");
  EXPECT_EQ(s->GetInt("Coin"), 121);
  auto aside = Named(dir.path, "store.sfs.damaged-");
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadFileBytes(dir.path / aside[0]), DamagedStore());
}

// --- Boot on a full disk or in a folder that cannot be written: the game runs on memory.

struct UnwritableCase {
  const char* name;
  int err;
  bool existingSave;
  const char* says;
};

void PrintTo(const UnwritableCase& c, std::ostream* os) { *os << c.name; }

class UnwritableFolder : public ::testing::TestWithParam<UnwritableCase> {};

TEST_P(UnwritableFolder, OpensWithTheSavesAndSavesOnceItCan) {
  const UnwritableCase& c = GetParam();
  TempDir dir;
  if (c.existingSave) {
    OpenHooked(dir.path, nullptr)->SetInt("Coin", 5);
    fs::remove(dir.path / "store.lock");
  }
  std::string diagnostic;
  std::vector<std::string> lines;
  std::unique_ptr<FileStore> s;
  {
    WithHook hook;
    for (Step step : {Step::kOpenLock, Step::kCreateTemp, Step::kAppend}) gFaults.fail[step] = c.err;
    EXPECT_NO_THROW(s = OpenHooked(dir.path, &diagnostic));
    ASSERT_TRUE(s);
    s->SetReporter([&](const std::string& line) { lines.push_back(line); });
    EXPECT_EQ(s->GetInt("Coin"), c.existingSave ? 5 : 0);
    s->SetInt("Coin", 6);
    s->SetInt("LevelId", 2);
    EXPECT_EQ(s->GetInt("Coin"), 6);
    EXPECT_TRUE(s->Unsaved());
  }
  EXPECT_NE((diagnostic + (lines.empty() ? "" : lines[0])).find(c.says), std::string::npos)
      << diagnostic << " / " << (lines.empty() ? "" : lines[0]);
  EXPECT_LE(lines.size() + (diagnostic.empty() ? 0 : 1), 1u) << "one line, not one per write";
  s->SetInt("SoundMute", 1);  // the folder works again
  EXPECT_FALSE(s->Unsaved());
  s.reset();
  s = OpenHooked(dir.path, &diagnostic);
  EXPECT_EQ(diagnostic, "");
  EXPECT_EQ(s->GetInt("Coin"), 6);
  EXPECT_EQ(s->GetInt("LevelId"), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnwritableFolder,
    ::testing::Values(
        UnwritableCase{"ReadOnlyFolder", EROFS, true, "cannot be written (Read-only file system): progress is read from it but will not be saved"},
        UnwritableCase{"FreshFullDisk", ENOSPC, false, "(No space left on device)"},
        UnwritableCase{"NoPermission", EACCES, true, "will not be saved"}),
    [](const auto& param) { return std::string(param.param.name); });

// --- One device flush per write; compaction keeps the file near the live size.

TEST(FileStoreFaults, AWriteCostsOneFlushAndTheLogIsCompacted) {
  TempDir dir;
  auto s = OpenHooked(dir.path, nullptr);
  for (int k = 0; k < 20; ++k) s->SetInt("Level" + std::to_string(k), 1);
  WithHook hook;
  constexpr int kWrites = 5000;
  uint64_t largest = 0;
  for (int n = 1; n <= kWrites; ++n) {
    s->SetInt("Coin", n);
    largest = std::max(largest, s->FileBytes());
  }
  const int flushes = gFaults.seen[Step::kFlushAppend] + gFaults.seen[Step::kFlushTemp] +
                      gFaults.seen[Step::kFlushFolder];
  EXPECT_GE(gFaults.seen[Step::kFlushTemp], 1) << "the log was never compacted";
  EXPECT_LE(flushes, kWrites + kWrites / 100) << "about one flush per write";
  EXPECT_LE(largest, 80u * 1024u);
  s.reset();
  std::string diagnostic;
  s = OpenHooked(dir.path, &diagnostic);
  EXPECT_EQ(diagnostic, "");
  EXPECT_EQ(s->GetInt("Coin"), kWrites);
  EXPECT_EQ(s->Entries().size(), 21u);
}

// A compaction needs room for a second copy and a file it may replace. When it cannot be
// done (no room for the temp file, the file is append-only, its rename is refused) the record
// is appended and compaction is tried again later, not on every write.
TEST(FileStoreFaults, ACompactionThatCannotBeDoneStillSavesByAppending) {
  struct Case {
    const char* what;
    Step step;
    int err;
  } cases[] = {
      {"no room for the temp file", Step::kCreateTemp, ENOSPC},
      {"the temp file cannot be written", Step::kWriteTemp, ENOSPC},
      {"the file is append-only", Step::kReplace, EPERM},
  };
  for (const Case& c : cases) {
    TempDir dir;
    auto s = OpenHooked(dir.path, nullptr);
    std::vector<std::string> lines;
    s->SetReporter([&](const std::string& line) { lines.push_back(line); });
    for (int k = 0; k < 20; ++k) s->SetInt("Level" + std::to_string(k), 1);
    constexpr int kWrites = 8000;
    {
      WithHook hook;
      gFaults.fail[c.step] = c.err;
      for (int n = 1; n <= kWrites; ++n) {
        s->SetInt("Coin", n);
        ASSERT_FALSE(s->Unsaved()) << c.what << ": write " << n;
      }
      EXPECT_GT(s->FileBytes(), 128u * 1024u) << c.what;
      EXPECT_GE(gFaults.seen[Step::kCreateTemp], 2) << c.what << ": compaction is retried";
      EXPECT_LE(gFaults.seen[Step::kCreateTemp], 12) << c.what << ": but not on every write";
    }
    EXPECT_TRUE(lines.empty()) << c.what << ": " << lines[0];
    // Room again: a later write compacts.
    for (int n = 1; n <= 4000 && s->FileBytes() > 64u * 1024u; ++n) s->SetInt("Coin", kWrites + n);
    EXPECT_LE(s->FileBytes(), 64u * 1024u) << c.what;
    const int32_t last = s->GetInt("Coin");
    s.reset();
    std::string diagnostic;
    s = OpenHooked(dir.path, &diagnostic);
    EXPECT_EQ(diagnostic, "") << c.what;
    EXPECT_EQ(s->GetInt("Coin"), last) << c.what;
  }
}

// After a failed write the next one saves everything anew; when a whole-file rewrite cannot be
// done either, everything in memory is appended to the sound file in place.
TEST(FileStoreFaults, AfterAFailedAppendEverythingIsAppendedWhenARewriteCannotBeDone) {
  TempDir dir;
  auto s = OpenHooked(dir.path, nullptr);
  std::vector<std::string> lines;
  s->SetReporter([&](const std::string& line) { lines.push_back(line); });
  s->SetInt("Coin", 1);
  {
    WithHook hook;
    gFaults.fail[Step::kAppend] = ENOSPC;
    gFaults.fail[Step::kCreateTemp] = ENOSPC;
    s->SetInt("Coin", 2);
    s->SetInt("LevelId", 3);
    EXPECT_TRUE(s->Unsaved());
    gFaults.fail.erase(Step::kAppend);  // a record fits again, a second copy still does not
    s->SetInt("SoundMute", 1);
    EXPECT_FALSE(s->Unsaved());
  }
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "could not save progress to " + std::string(1, '\'') + (dir.path / "store.sfs").string() +
                          "': writing failed (No space left on device); the game goes on and saves everything at "
                          "the next write that succeeds");
  s.reset();
  std::string diagnostic;
  s = OpenHooked(dir.path, &diagnostic);
  EXPECT_EQ(diagnostic, "");
  EXPECT_EQ(s->GetInt("Coin"), 2);
  EXPECT_EQ(s->GetInt("LevelId"), 3);
  EXPECT_EQ(s->GetInt("SoundMute"), 1);
}

// A real append-only file (chattr +a), where the file system and the user allow setting one.
TEST(FileStoreFaults, AnAppendOnlyStoreFileKeepsSaving) {
  TempDir dir;
  auto s = OpenHooked(dir.path, nullptr);
  for (int k = 0; k < 20; ++k) s->SetInt("Level" + std::to_string(k), 1);
  const fs::path file = dir.path / "store.sfs";
  if (!SetAppendOnly(file, true)) GTEST_SKIP() << "append-only files cannot be made here";
  std::vector<std::string> lines;
  s->SetReporter([&](const std::string& line) { lines.push_back(line); });
  for (int n = 1; n <= 4000; ++n) s->SetInt("Coin", n);
  EXPECT_FALSE(s->Unsaved());
  EXPECT_TRUE(lines.empty()) << lines[0];
  SetAppendOnly(file, false);
  s.reset();
  std::string diagnostic;
  s = OpenHooked(dir.path, &diagnostic);
  EXPECT_EQ(diagnostic, "");
  EXPECT_EQ(s->GetInt("Coin"), 4000);
}

// A fresh install makes the store folder (and any missing folder above it): each new
// folder's entry is flushed in its parent, and the first save flushes the store folder.
TEST(FileStoreFaults, AFreshStoreFolderIsMadeDurable) {
  TempDir dir;
  WithHook hook;
  auto s = OpenHooked(dir.path / "a" / "sprayfair", nullptr);
  EXPECT_EQ(gFaults.seen[Step::kFlushParent], 2) << "the folders holding a/ and sprayfair/";
  s->SetInt("Coin", 1);
  EXPECT_EQ(gFaults.seen[Step::kReplace], 1);
  EXPECT_EQ(gFaults.seen[Step::kFlushFolder], 1) << "the first file's entry";
  s.reset();
  gFaults.seen.clear();
  s = OpenHooked(dir.path / "a" / "sprayfair", nullptr);
  EXPECT_EQ(gFaults.seen[Step::kFlushParent], 0) << "nothing made, nothing to flush";
}

// The reporter's lines are the ones docs/store.md gives, word for word, whichever step of a
// save fails: a fresh store's first save is a whole-file rewrite with no log to fall back on.
TEST(FileStoreFaults, AFailedSaveSaysWhatTheDocumentationSays) {
  struct Case {
    Step step;
    int err;
    const char* reason;
  } cases[] = {
      {Step::kCreateTemp, ENOSPC, "writing failed (No space left on device)"},
      {Step::kWriteTemp, ENOSPC, "writing failed (No space left on device)"},
      {Step::kWriteTemp, EFBIG, "writing failed (File too large)"},
      {Step::kFlushTemp, EIO, "flushing to disk failed (Input/output error)"},
      {Step::kReplace, EPERM, "writing failed (Operation not permitted)"},
      {Step::kFlushFolder, EIO, "flushing to disk failed (Input/output error)"},
      {Step::kOpenLock, EROFS, "the store folder cannot be written (Read-only file system)"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::vector<std::string> lines;
    {
      WithHook hook;
      gFaults.fail[c.step] = c.err;
      std::string diagnostic;
      auto s = OpenHooked(dir.path, &diagnostic);
      s->SetReporter([&](const std::string& line) { lines.push_back(line); });
      s->SetInt("Coin", 1);
      s->SetInt("Coin", 2);
      EXPECT_TRUE(s->Unsaved()) << StepName(c.step);
      if (c.step == Step::kOpenLock) lines.insert(lines.begin(), diagnostic);
    }
    const std::string file = "'" + (dir.path / "store.sfs").string() + "'";
    const std::string expected =
        c.step == Step::kOpenLock
            ? "the store folder '" + dir.path.string() + "' cannot be written (Read-only file system): progress is "
                                                         "read from it but will not be saved"
            : "could not save progress to " + file + ": " + c.reason +
                  "; the game goes on and saves everything at the next write that succeeds";
    ASSERT_FALSE(lines.empty()) << StepName(c.step);
    EXPECT_EQ(lines[0], expected) << StepName(c.step);
    EXPECT_LE(lines.size(), c.step == Step::kOpenLock ? 2u : 1u) << StepName(c.step) << ": one line an episode";
  }
}

// A kill can stop a write that crosses a page part way: the record it was writing never
// returned, so it is dropped without a word, and the file is mended before the next append.
TEST(FileStoreFaults, AnAppendCutShortByAKillIsDroppedQuietly) {
  TempDir dir;
  StoreTable t;
  t.Put("Coin", {false, 1, 0});
  const std::string good = store_file::Encode(t) + store_file::EncodeRecord("Coin", {false, 2, 0});
  WriteBytes(dir.path / "store.sfs", good + store_file::EncodeRecord("Coin", {false, 3, 0}).substr(0, 9));
  std::string diagnostic;
  auto s = OpenHooked(dir.path, &diagnostic);
  EXPECT_EQ(diagnostic, "");
  EXPECT_EQ(s->GetInt("Coin"), 2);
  EXPECT_TRUE(Named(dir.path, "store.sfs.damaged-").empty());
  s->SetInt("LevelId", 4);
  s.reset();
  s = OpenHooked(dir.path, &diagnostic);
  EXPECT_EQ(diagnostic, "");
  EXPECT_EQ(s->GetInt("Coin"), 2);
  EXPECT_EQ(s->GetInt("LevelId"), 4);
}

TEST(FileStoreFaults, AVersion1StoreIsReadAndUpgraded) {
  TempDir dir;
  WriteBytes(dir.path / "store.sfs",
             "sprayfair-store 1 3 b5266afa\n"
             "i Coin 120 d1aeef97\n"
             "f Hard 3f000000 b919cc10\n"
             "i sell%20Red -1 42a5d9fe\n");
  std::string diagnostic;
  auto s = OpenHooked(dir.path, &diagnostic);
  EXPECT_EQ(diagnostic, "");
  EXPECT_EQ(s->GetInt("Coin"), 120);
  EXPECT_EQ(s->GetFloat("Hard"), 0.5f);
  EXPECT_EQ(ReadFileBytes(dir.path / "store.sfs").substr(0, 18), "sprayfair-store 2 ");
  s->SetInt("Coin", 130);
  s.reset();
  s = OpenHooked(dir.path, &diagnostic);
  EXPECT_EQ(s->GetInt("Coin"), 130);
  EXPECT_EQ(s->GetInt("sell Red"), -1);
}

}  // namespace
}  // namespace sf
