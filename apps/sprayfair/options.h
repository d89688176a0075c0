#pragma once
// The sprayfair command line: which mode to run and where the content and the store live.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/defaults.h"

namespace sf {

struct AppOptions {
  enum class Mode { Play, Headless, Check, Help };
  Mode mode = Mode::Play;
  std::optional<std::filesystem::path> content;  // --content DIR, or check's DIR
  std::optional<std::filesystem::path> store;    // --store PATH
  float dt = kDefaultFrameTime;                  // --dt SECONDS
  int width = kDefaultScreenWidth, height = kDefaultScreenHeight;  // --size WxH, screen pixels
  std::optional<std::filesystem::path> script;   // --script FILE (headless only)
  std::optional<uint64_t> seed;                  // --seed N: repeatable random numbers
  // The window: --windowed or --fullscreen (the last one given wins), and --autoplay FILE,
  // runner commands played in the window, which closes at their end.
  bool fullscreen = false;
  std::optional<std::filesystem::path> autoplay;
  // --tuning: start in the developers' spray tuning scene instead of the saved level.
  bool tuning = false;
  // The window: --record FILE writes the play as a recording; --replay FILE plays one back
  // at real speed times --replay-speed K, from second --replay-from S on (the game time
  // before it goes by unshown).
  std::optional<std::filesystem::path> record;
  std::optional<std::filesystem::path> replay;
  double replaySpeed = 1;
  double replayFrom = 0;
};

// "540x960": two whole numbers from 1 to 16384 joined by an x (--size, the runner's `size`).
bool ParseScreenSize(const std::string& text, int& width, int& height);

// One rule for the frame time, for --dt and the runner's `dt` command alike: 0 (time stands
// still), or from kMinFrameTime to kMaxFrameTime seconds. Below the minimum, `seconds 1` would
// run a billion frames.
inline constexpr double kMinFrameTime = 1e-6;
inline constexpr double kMaxFrameTime = 3600;
inline constexpr const char* kFrameTimeRule = "a frame time in seconds: 0, or from 1e-06 to 3600";
bool ParseFrameTime(const std::string& text, float& out);

// `args` without the program name. Returns false with a one-line `error` for a bad line.
bool ParseOptions(const std::vector<std::string>& args, AppOptions& out, std::string& error);
std::string Usage();

// The game's content folder when --content is not given: `content/` next to the executable
// when there is one (an installed game), else the source tree's folder the build came from.
std::filesystem::path DefaultContentFolder();
// --store, else $SPRAYFAIR_STORE, else the per-user data folder.
std::filesystem::path StoreFolder(const AppOptions& options);

// The runner's options from the command line's: the content, the store (not owned), the
// frame time, the screen, the seed and the script's name; the rest left as RunnerOptions has it.
struct RunnerOptions;
class Store;
RunnerOptions RunnerOptionsFrom(const AppOptions& options, const std::filesystem::path& content, Store* store,
                                std::string scriptName);

}  // namespace sf
