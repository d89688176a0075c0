// The window's recordings, run as CI can (SDL's dummy video driver): --record writes the
// play when the window closes, the recording replays headless and in the window (--replay),
// and a recording whose frame changed ends the window's replay with its line.
#if defined(SF_HAVE_DESKTOP)
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "tests/temp_dir.h"

namespace {

const std::filesystem::path kSource = SF_SOURCE_DIR;

// `status` is the exit code, or -1 when the run did not exit normally.
struct Ran {
  int status = -1;
  std::string out, err;
};

// Runs the program through the shell from inside the test's folder, so relative names such as
// rec.txt are found there. `prefix` stands between the environment settings and the program, which
// lets a wrapper like `timeout` start it with the same dummy drivers. Each run overwrites the
// `out` and `err` files, so their text is read before returning.
Ran Sprayfair(const sf::TempDir& dir, const std::string& args, const std::string& prefix = "") {
  const std::string cmd = "cd '" + dir.path.string() + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + prefix + "'" +
                          SF_BINARY + "' --content '" + (kSource / "content").string() + "' " + args + " >'" +
                          dir.File("out") + "' 2>'" + dir.File("err") + "' </dev/null";
  const int raw = std::system(cmd.c_str());
  auto slurp = [](const std::string& f) {
    std::ifstream in(f);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  // std::system gives a wait status, which has to be decoded before it compares with an exit code.
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(dir.File("out")), slurp(dir.File("err"))};
}

TEST(WindowRecording, RecordsUntilClosedAndReplaysInTheWindowAndHeadless) {
  if (!std::filesystem::exists(kSource / "content/build.json")) GTEST_SKIP() << "no content/build.json yet";
  sf::TempDir dir("sf-window-record");
  // Closed as a desktop closes it: SDL takes the TERM signal as the window's quit.
  Ran played = Sprayfair(dir, "--store '" + dir.File("store") + "' --record '" + dir.File("rec.txt") + "'",
                         "timeout --preserve-status -s TERM 2 ");
  // With --preserve-status, `timeout` passes on the program's own status instead of 124, so 0
  // means the window closed in its normal way after the signal.
  ASSERT_EQ(played.status, 0) << played.err;
  EXPECT_NE(played.out.find("recording saved: " + dir.File("rec.txt")), std::string::npos) << played.out;
  std::ifstream in(dir.File("rec.txt"));
  std::stringstream text;
  text << in.rdbuf();
  std::smatch end;
  const std::string recording = text.str();
  ASSERT_TRUE(std::regex_search(recording, end, std::regex("\nend (\\d+)\n$"))) << recording;
  // Two seconds of play must give more than 30 frames, which leaves room for a machine well below
  // 60 frames a second.
  EXPECT_GT(std::stoi(end[1]), 30) << recording;
  EXPECT_NE(recording.find("\nhash "), std::string::npos) << recording;

  Ran headless = Sprayfair(dir, "--headless --store '" + dir.File("other") + "' --script rec.txt");
  EXPECT_EQ(headless.status, 0) << headless.err;
  // The store folder named on the command line must not be created by playing a recording.
  EXPECT_FALSE(std::filesystem::exists(dir.File("other")));
  Ran window = Sprayfair(dir, "--replay rec.txt --replay-speed 100");
  EXPECT_EQ(window.status, 0) << window.err;
  EXPECT_NE(window.out.find("the replay played to its end"), std::string::npos) << window.out;

  // The match starts at the line break, and the searched text is six characters long, so this is
  // the first of the hash's 16 digits. Replacing exactly 16 characters keeps every other line as
  // it was.
  const size_t at = recording.find("\nhash ") + 6;
  std::string changed = recording;
  changed.replace(at, 16, "00000000000000ff");
  std::ofstream(dir.File("changed.txt")) << changed;
  Ran differs = Sprayfair(dir, "--replay changed.txt --replay-speed 100");
  // A replay that differs has its own status, 4, and the message must name the file, line, frame
  // and both hashes.
  EXPECT_EQ(differs.status, 4);
  EXPECT_TRUE(std::regex_search(differs.err, std::regex("^changed.txt:\\d+: the frame differs from the recording at "
                                                        "frame \\d+, second 1: its hash is [0-9a-f]{16}, the recording "
                                                        "has 00000000000000ff\n$")))
      << differs.err;
}

}  // namespace
#endif
