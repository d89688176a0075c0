// Golden frames: scripted moments of the shipped game drawn by the renderer and compared
// byte for byte with the PNGs in tests/render/goldens/. A differing frame is written beside
// the test's output (golden_out/<name>.actual.png and <name>.diff.png, differing pixels in
// red). After an intended change of the look, regenerate them all with
//   SF_UPDATE_GOLDENS=1 build/release/sf_tests --gtest_filter='GoldenFrames.*'
// and look at every one before committing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "apps/sprayfair/runner.h"
#include "platform/paint/texture.h"
#include "platform/store/store.h"
#include "tests/render/golden_scenes.h"
#include "tests/temp_dir.h"

namespace {

const std::filesystem::path kSource = SF_SOURCE_DIR;

// Runs a moment's script on a fresh store and answers its last frame.
sf::Texture Shoot(const std::string& script, const sf::TempDir& dir, int width = 0, int height = 0,
                  const std::vector<std::pair<std::string, int>>& saved = {}) {
  sf::MemoryStore store;
  for (const auto& [key, value] : saved) store.SetInt(key, value);
  sf::RunnerOptions options;
  if (width > 0) options.width = width, options.height = height;
  options.content = kSource / "content";
  options.store = &store;
  options.scriptName = "golden";
  options.seed = sfgolden::kGoldenSeed;  // the bidding screen's offers are drawn at random
  sf::Runner runner(std::move(options));
  std::istringstream in(script + "shot " + dir.File("frame.png") + "\n");
  std::ostringstream out, err;
  EXPECT_EQ(runner.Run(in, out, err), 0) << err.str();
  std::string error;
  auto frame = sf::LoadPng(dir.File("frame.png"), &error);
  EXPECT_TRUE(frame) << error;
  return frame ? std::move(*frame) : sf::Texture();
}

// Differing pixels red over a faded copy of the expected frame.
sf::Texture Difference(const sf::Texture& want, const sf::Texture& got, size_t& differing) {
  sf::Texture d(got.width(), got.height());
  differing = 0;
  for (int y = 0; y < got.height(); ++y)
    for (int x = 0; x < got.width(); ++x) {
      sf::Rgba8 a = want.At(x, y), b = got.At(x, y);
      if (!want.InBounds(x, y) || !(a == b)) {
        ++differing;
        d.Set(x, y, {255, 0, 0, 255});
      } else {
        auto fade = [](uint8_t v) { return static_cast<uint8_t>(160 + v / 4); };
        d.Set(x, y, {fade(a.r), fade(a.g), fade(a.b), 255});
      }
    }
  return d;
}

TEST(GoldenFrames, ShippedMomentsLookAsCommitted) {
  const bool update = std::getenv("SF_UPDATE_GOLDENS") != nullptr;
  for (const sfgolden::Moment& m : sfgolden::Moments()) {
    SCOPED_TRACE(m.name);
    sf::TempDir dir("sf-golden");
    sf::Texture got = Shoot(m.script, dir, m.width, m.height, m.store);
    ASSERT_FALSE(got.empty());
    const std::filesystem::path golden = kSource / "tests/render/goldens" / (std::string(m.name) + ".png");
    if (update) {
      std::string error;
      ASSERT_TRUE(sf::SavePng(golden.string(), got, &error)) << error;
      continue;
    }
    std::string error;
    auto want = sf::LoadPng(golden.string(), &error);
    ASSERT_TRUE(want) << error << " (regenerate with SF_UPDATE_GOLDENS=1)";
    if (*want == got) continue;
    std::filesystem::create_directories("golden_out");
    const std::filesystem::path actual = std::filesystem::absolute("golden_out") / (std::string(m.name) + ".actual.png");
    const std::filesystem::path diff = std::filesystem::absolute("golden_out") / (std::string(m.name) + ".diff.png");
    size_t differing = 0;
    sf::SavePng(actual.string(), got, nullptr);
    sf::SavePng(diff.string(), Difference(*want, got, differing), nullptr);
    ADD_FAILURE() << m.name << ": " << differing << " pixels differ from " << golden.string() << " ("
                  << want->width() << "x" << want->height() << " golden, " << got.width() << "x" << got.height()
                  << " frame); actual frame: " << actual.string() << ", difference: " << diff.string();
  }
}

// The same moment drawn twice, in one process and from a fresh runner, is the same bytes;
// and a frame at another screen size is drawn at that size, interface still whole.
TEST(GoldenFrames, FramesRepeatAndFollowTheScreenSize) {
  sf::TempDir dir("sf-golden");
  const std::string script = sfgolden::Moments()[1].script;
  sf::Texture a = Shoot(script, dir), b = Shoot(script, dir);
  EXPECT_TRUE(a == b);

  sf::MemoryStore store;
  sf::RunnerOptions options;
  options.content = kSource / "content";
  options.store = &store;
  options.width = 300;
  options.height = 800;  // taller than the reference shape
  sf::Runner runner(std::move(options));
  std::istringstream in(std::string(sfgolden::kStarted) + "shot " + dir.File("tall.png") + "\n");
  std::ostringstream out, err;
  ASSERT_EQ(runner.Run(in, out, err), 0) << err.str();
  auto tall = sf::LoadPng(dir.File("tall.png"));
  ASSERT_TRUE(tall);
  EXPECT_EQ(tall->width(), 300);
  EXPECT_EQ(tall->height(), 800);
}

}  // namespace
