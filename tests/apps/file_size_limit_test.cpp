// The game under a file size limit (ulimit -f): a save past it fails with EFBIG, is reported
// once, and the game goes on to the end of its script.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/store/file_store.h"
#include "tests/temp_dir.h"

namespace sf {
namespace {

TEST(FileSizeLimit, ASaveThatCrossesItFailsAndTheGameGoesOn) {
  TempDir dir;
  StoreTable t;  // a store already larger than the limit, so any append crosses it
  for (int k = 0; k < 300; ++k) t.Put("Pad" + std::to_string(1000 + k), {false, k, 0});
  std::ofstream(dir.path / "store.sfs", std::ios::binary) << store_file::Encode(t);
  std::ofstream(dir.path / "play.txt") << "frames 2\nclick Canvas/Intro/Start\nframes 1\n"
                                          "call Canvas UIManager.SliderFull\nseconds 2\n"
                                          "click Canvas/Bid/Panel/Remaining/Accept\nseconds 3\n"
                                          "dump Canvas/WinPanel\n";
  const std::string err = dir.File("err.txt");
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    struct rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    if (!std::freopen("/dev/null", "w", stdout) || !std::freopen(err.c_str(), "w", stderr)) ::_exit(120);
    const std::string content = std::string(SF_SOURCE_DIR) + "/content";
    ::execl(SF_BINARY, SF_BINARY, "--headless", "--store", dir.path.c_str(), "--content", content.c_str(), "--script",
            dir.File("play.txt").c_str(), static_cast<char*>(nullptr));
    ::_exit(121);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  const std::string said = ReadFileBytes(err);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "\n" << said;
  EXPECT_EQ(WEXITSTATUS(status), 0) << said;
  EXPECT_NE(said.find("writing failed (File too large)"), std::string::npos) << said;
}

}  // namespace
}  // namespace sf
