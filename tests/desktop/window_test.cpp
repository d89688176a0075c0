// The desktop window, run as CI can: SDL's dummy video driver and its disk audio driver,
// through a short scripted run in the window (--autoplay). Its frame must equal the headless
// golden of the same moment, and the spray must be heard in what it wrote to the device.
#if defined(SF_HAVE_DESKTOP)
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/paint/texture.h"
#include "tests/render/golden_scenes.h"
#include "tests/temp_dir.h"

namespace {

const std::filesystem::path kSource = SF_SOURCE_DIR;

TEST(DesktopWindow, ScriptedRunShowsTheGoldenFrameAndSoundsTheSpray) {
  sf::TempDir dir("sf-desktop");
  std::string script;
  for (const sfgolden::Moment& m : sfgolden::Moments())
    if (std::string(m.name) == "spray_stroke") script = m.script;
  ASSERT_FALSE(script.empty());
  std::ofstream(dir.path / "script.txt") << script << "shot \"" << dir.File("frame.png") << "\"\n";
  const std::string cmd = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + dir.File("audio.raw") +
                          "' '" + SF_BINARY + "' --content '" + (kSource / "content").string() + "' --store '" +
                          dir.File("store") + "' --seed " + std::to_string(sfgolden::kGoldenSeed) + " --autoplay '" + dir.File("script.txt") + "' >'" + dir.File("out") +
                          "' 2>'" + dir.File("err") + "' </dev/null";
  int raw = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  ASSERT_EQ(WEXITSTATUS(raw), 0) << sf::ReadFileBytes(dir.path / "err");

  std::string error;
  auto frame = sf::LoadPng(dir.File("frame.png"), &error);
  ASSERT_TRUE(frame) << error;
  auto golden = sf::LoadPng((kSource / "tests/render/goldens/spray_stroke.png").string(), &error);
  ASSERT_TRUE(golden) << error;
  EXPECT_TRUE(*frame == *golden) << "the window's frame differs from the headless golden";

  // 16-bit mono at 44100 Hz; the device also writes silence while nothing is queued, so
  // the loudest tenth of a second is what counts.
  const std::string audio = sf::ReadFileBytes(dir.path / "audio.raw");
  ASSERT_GT(audio.size(), 8820u) << "no sound written";
  double loudest = 0;
  const size_t window = 4410;
  const size_t samples = audio.size() / 2;
  for (size_t start = 0; start + window <= samples; start += window) {
    double sum = 0;
    for (size_t i = start; i < start + window; ++i) {
      int16_t s;
      std::memcpy(&s, audio.data() + i * 2, 2);
      sum += static_cast<double>(s) * s;
    }
    loudest = std::max(loudest, std::sqrt(sum / window));
  }
  EXPECT_GT(loudest, 500.0) << "the spray was not heard";
}

}  // namespace
#endif
