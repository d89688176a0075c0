// The desktop window, run as CI can: SDL's dummy video driver and its disk audio driver,
// through a short scripted run in the window (--autoplay). Its frame must equal the headless
// golden of the same moment, the window's pixels (the dummy driver saves each update of the
// window as a picture) must be that frame letterboxed, and the spray must be heard in what
// it wrote to the device.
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
#include <vector>

#include "frontends/desktop/blit.h"
#include "platform/paint/texture.h"
#include "tests/render/golden_scenes.h"
#include "tests/temp_dir.h"

namespace {

const std::filesystem::path kSource = SF_SOURCE_DIR;

// An uncompressed 24- or 32-bit BMP (as SDL saves a surface) as RGB rows, top first.
struct Bmp {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};
bool ReadBmp(const std::string& bytes, Bmp& out) {
  auto u32 = [&](size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return false;
  const uint32_t offset = u32(10);
  const int32_t width = static_cast<int32_t>(u32(18)), height = static_cast<int32_t>(u32(22));
  const int bpp = static_cast<uint8_t>(bytes[28]);
  if ((bpp != 24 && bpp != 32) || width <= 0 || height == 0) return false;
  const int rows = height < 0 ? -height : height;
  const size_t stride = (static_cast<size_t>(width) * static_cast<size_t>(bpp / 8) + 3) / 4 * 4;
  if (bytes.size() < offset + stride * static_cast<size_t>(rows)) return false;
  out.width = width;
  out.height = rows;
  out.rgb.assign(static_cast<size_t>(width) * static_cast<size_t>(rows) * 3, 0);
  for (int y = 0; y < rows; ++y) {
    const size_t from = offset + stride * static_cast<size_t>(height < 0 ? y : rows - 1 - y);
    for (int x = 0; x < width; ++x) {
      const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + from + static_cast<size_t>(x) * static_cast<size_t>(bpp / 8));
      uint8_t* q = &out.rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3];
      q[0] = p[2];  // stored blue, green, red
      q[1] = p[1];
      q[2] = p[0];
    }
  }
  return true;
}

TEST(DesktopWindow, ScriptedRunShowsTheGoldenFrameAndSoundsTheSpray) {
  sf::TempDir dir("sf-desktop");
  std::string script;
  for (const sfgolden::Moment& m : sfgolden::Moments())
    if (std::string(m.name) == "spray_stroke") script = m.script;
  ASSERT_FALSE(script.empty());
  std::ofstream(dir.path / "script.txt") << script << "shot \"" << dir.File("frame.png") << "\"\n";
  const std::string cmd = "cd '" + dir.path.string() + "' && SDL_VIDEO_DUMMY_SAVE_FRAMES=1 SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + dir.File("audio.raw") +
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

  // The window's last update: the golden frame letterboxed (and scaled, the dummy screen
  // being smaller than the frame), each window pixel what a whole copy gives.
  std::filesystem::path last;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path))
    if (entry.path().extension() == ".bmp" && entry.path().filename().string() > last.filename().string()) last = entry.path();
  ASSERT_FALSE(last.empty()) << "the window was never updated";
  Bmp shown;
  ASSERT_TRUE(ReadBmp(sf::ReadFileBytes(last), shown)) << last;
  sf::FrameBlit blit;
  blit.Reset(golden->width(), golden->height(), shown.width, shown.height, sf::PixelOrder{});
  const int pitch = shown.width * 4;
  std::vector<uint8_t> want(static_cast<size_t>(pitch) * static_cast<size_t>(shown.height));
  blit.Bars(want.data(), pitch, 24, 22, 20);
  blit.Copy(golden->data(), want.data(), pitch, blit.box());
  int differ = 0;
  for (size_t i = 0; i < static_cast<size_t>(shown.width) * static_cast<size_t>(shown.height); ++i)
    for (size_t k = 0; k < 3; ++k) differ += want[i * 4 + k] != shown.rgb[i * 3 + k];
  EXPECT_EQ(differ, 0) << "the window (" << shown.width << "x" << shown.height << ", " << last.filename().string()
                       << ") does not show the frame";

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
