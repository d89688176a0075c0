/*
 * Turns the command line into an AppOptions and works out which folders the program uses.
 * ParseOptions reads the flags in one pass, leaving number and size formats to strict helpers that
 * accept a text only as a whole, and then refuses combinations that make no sense together. The
 * first fault ends the parse with a message in `error`. The remaining functions take a finished
 * AppOptions, or nothing, and yield the content folder, the store folder and the settings a Runner
 * starts from.
 */
#include "apps/sprayfair/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "apps/sprayfair/runner.h"
#include "platform/store/store.h"

#ifndef SF_CONTENT_DIR
// Used only when the build does not define the folder itself; being relative, it then depends on
// the working directory.
#define SF_CONTENT_DIR "content"
#endif

namespace sf {

std::string Usage() {
  return "usage:\n"
         "  sprayfair [--content DIR] [--store PATH] [--size WxH] [--windowed | --fullscreen]\n"
         "            [--seed N] [--tuning] [--autoplay FILE | --record FILE]\n"
         "      play the game in a window (without a window front end: a short scripted demo);\n"
         "      --record writes the play as a recording (F9 starts and stops one, F10 saves the\n"
         "      play so far with the frame for a bug report)\n"
         "  sprayfair --replay FILE [--replay-speed K] [--replay-from S]\n"
         "      play a recording back in the window, at its pace times K, from second S on\n"
         "  sprayfair --headless [--content DIR] [--store PATH] [--dt SECONDS] [--size WxH]\n"
         "            [--seed N] [--script FILE] [--tuning]\n"
         "      run runner commands from FILE or standard input (see docs/runner.md)\n"
         "  --tuning opens the developers' spray tuning scene first (its Play goes on to the game)\n"
         "  sprayfair check [DIR]\n"
         "      validate a content folder (default: the game's own)\n"
         "  sprayfair --help\n";
}

// Splits at the first x, so "540x960" gives 540 and 960, while "1x2x3" fails because "2x3" is not
// all digits. The outputs are written only once both halves pass, so a refused text leaves the
// caller's size as it was.
bool ParseScreenSize(const std::string& text, int& width, int& height) {
  size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  auto number = [](const std::string& digits, int& v) {
    // At most five digits keeps std::stoi from overflowing and throwing; the range check below
    // then refuses values such as 99999.
    if (digits.empty() || digits.size() > 5) return false;
    for (char c : digits)
      if (c < '0' || c > '9') return false;
    v = std::stoi(digits);
    return v >= 1 && v <= 16384;
  };
  int w = 0, h = 0;
  if (!number(text.substr(0, x), w) || !number(text.substr(x + 1), h)) return false;
  width = w;
  height = h;
  return true;
}

// Leaves `out` untouched on failure, so the caller keeps its earlier frame time.
bool ParseFrameTime(const std::string& text, float& out) {
  errno = 0;
  char* end = nullptr;
  const double d = std::strtod(text.c_str(), &end);
  // The empty text needs its own test: strtod stops at its end at once, which would otherwise pass
  // as a 0. Comparing `end` with the text's end refuses trailing characters, as in "0.02s".
  if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(d)) return false;
  if (d != 0 && (d < kMinFrameTime || d > kMaxFrameTime)) return false;
  out = static_cast<float>(d);
  return true;
}

// `out` is reset first and filled as flags are read, so after a false return it may hold part of
// the line and should not be used.
bool ParseOptions(const std::vector<std::string>& args, AppOptions& out, std::string& error) {
  out = AppOptions{};
  size_t i = 0;
  // "check" is a mode only as the first word, and takes none of the flags below. Its folder may
  // not begin with '-', so a misplaced flag is reported instead of being taken for a path.
  if (!args.empty() && args[0] == "check") {
    out.mode = AppOptions::Mode::Check;
    if (args.size() > 2) {
      error = "check takes at most one folder, found '" + args[2] + "'";
      return false;
    }
    if (args.size() == 2) {
      if (args[1].empty() || args[1][0] == '-') {
        error = "check takes a content folder, found '" + args[1] + "'";
        return false;
      }
      out.content = args[1];
    }
    return true;
  }
  bool headless = false;
  for (; i < args.size(); ++i) {
    std::string flag = args[i], value;
    bool inlineValue = false;
    // Only the first '=' splits, so "--store=a=b" gives the value "a=b". Words that do not start
    // with "--" are left whole.
    if (size_t eq = flag.find('='); flag.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = flag.substr(eq + 1);
      flag = flag.substr(0, eq);
      inlineValue = true;
    }
    // Takes the value after '=' if there was one, else consumes the next argument by advancing the
    // loop's own `i`. Call it at most once per flag, or it would swallow a further argument.
    auto takeValue = [&]() -> bool {
      if (inlineValue) return true;
      if (i + 1 >= args.size()) {
        error = flag + " needs a value";
        return false;
      }
      value = args[++i];
      return true;
    };
    auto noValue = [&]() -> bool {
      if (inlineValue) error = flag + " takes no value";
      return !inlineValue;
    };
    if (flag == "--help" || flag == "-h") {
      if (!noValue()) return false;
      out.mode = AppOptions::Mode::Help;
      // Help wins at once: later arguments are not read and the combination checks below are
      // skipped.
      return true;
    } else if (flag == "--headless") {
      if (!noValue()) return false;
      headless = true;
    } else if (flag == "--content" || flag == "--store" || flag == "--script" || flag == "--autoplay" ||
               flag == "--record" || flag == "--replay") {
      if (!takeValue()) return false;
      if (value.empty()) {
        error = flag + " needs a non-empty path";
        return false;
      }
      (flag == "--content"  ? out.content
       : flag == "--store"  ? out.store
       : flag == "--script" ? out.script
       : flag == "--record" ? out.record
       : flag == "--replay" ? out.replay
                            : out.autoplay) = value;
    } else if (flag == "--replay-speed") {
      if (!takeValue()) return false;
      errno = 0;
      char* end = nullptr;
      const double k = std::strtod(value.c_str(), &end);
      // The range is written as a negated test so that NaN, for which every comparison is false,
      // is refused too.
      if (value.empty() || end != value.c_str() + value.size() || errno == ERANGE || !(k >= 0.05 && k <= 100)) {
        error = "--replay-speed needs a factor from 0.05 to 100, found '" + value + "'";
        return false;
      }
      out.replaySpeed = k;
    } else if (flag == "--replay-from") {
      if (!takeValue()) return false;
      errno = 0;
      char* end = nullptr;
      const double from = std::strtod(value.c_str(), &end);
      // Accepts 0 up to, but not including, 1e9; the negated test refuses NaN here as well.
      if (value.empty() || end != value.c_str() + value.size() || errno == ERANGE || !(from >= 0 && from < 1e9)) {
        error = "--replay-from needs a number of seconds from 0, found '" + value + "'";
        return false;
      }
      out.replayFrom = from;
    } else if (flag == "--tuning") {
      if (!noValue()) return false;
      out.tuning = true;
    } else if (flag == "--windowed" || flag == "--fullscreen") {
      if (!noValue()) return false;
      out.fullscreen = flag == "--fullscreen";
    } else if (flag == "--dt") {
      if (!takeValue()) return false;
      if (!ParseFrameTime(value, out.dt)) {
        error = std::string("--dt needs ") + kFrameTimeRule + ", found '" + value + "'";
        return false;
      }
    } else if (flag == "--size") {
      if (!takeValue()) return false;
      if (!ParseScreenSize(value, out.width, out.height)) {
        error = "--size needs the screen as WIDTHxHEIGHT pixels, each from 1 to 16384, found '" + value + "'";
        return false;
      }
    } else if (flag == "--seed") {
      if (!takeValue()) return false;
      errno = 0;
      char* end = nullptr;
      unsigned long long n = std::strtoull(value.c_str(), &end, 10);
      // strtoull would turn "-1" into 18446744073709551615 without an error, hence the test for a
      // leading minus. ERANGE catches numbers too large for 64 bits.
      if (value.empty() || value[0] == '-' || end != value.c_str() + value.size() || errno == ERANGE) {
        error = "--seed needs a whole number from 0 to 18446744073709551615, found '" + value + "'";
        return false;
      }
      out.seed = static_cast<uint64_t>(n);
    } else if (flag == "check") {
      error = "check must come first: sprayfair check [DIR]";
      return false;
    } else {
      // Shows args[i] rather than `flag`, which has already lost any "=value" part.
      error = "unknown argument '" + args[i] + "'";
      return false;
    }
  }
  // The mode and the checks below wait until all flags are read, so their order on the line does
  // not matter: "--script f --headless" is as good as the reverse.
  out.mode = headless ? AppOptions::Mode::Headless : AppOptions::Mode::Play;
  if (out.script && !headless) {
    error = "--script needs --headless";
    return false;
  }
  if (out.autoplay && headless) {
    error = "--autoplay is for the window; headless, use --script";
    return false;
  }
  if ((out.record || out.replay) && headless) {
    error = std::string(out.record ? "--record" : "--replay") +
            " is for the window; headless, a recording plays with --script FILE";
    return false;
  }
  // Compares with the defaults, not with whether the flags were given, so "--replay-speed 1"
  // without --replay passes.
  if ((out.replaySpeed != 1 || out.replayFrom != 0) && !out.replay) {
    error = "--replay-speed and --replay-from go with --replay FILE";
    return false;
  }
  const int window = (out.autoplay ? 1 : 0) + (out.record ? 1 : 0) + (out.replay ? 1 : 0);
  if (window > 1) {
    error = "--autoplay, --record and --replay each run the window their own way: give one";
    return false;
  }
  return true;
}

// Relies on Linux's /proc/self/exe link; where it cannot be read, the error code sends the search
// to the built-in folder instead of throwing. A `content` folder beside the program counts only if
// it holds build.json.
std::filesystem::path DefaultContentFolder() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    std::filesystem::path beside = exe.parent_path() / "content";
    if (std::filesystem::exists(beside / "build.json", ec)) return beside;
  }
  return std::filesystem::path(SF_CONTENT_DIR);
}

// The tuning, record and replay choices are not carried over: callers act on those from AppOptions
// themselves. The store pointer may be null if the caller sets `openStore` afterwards, as the
// headless mode does.
RunnerOptions RunnerOptionsFrom(const AppOptions& options, const std::filesystem::path& content, Store* store,
                                std::string scriptName) {
  RunnerOptions ro;
  ro.content = content;
  ro.store = store;
  ro.dt = options.dt;
  ro.width = options.width;
  ro.height = options.height;
  ro.seed = options.seed;
  ro.scriptName = std::move(scriptName);
  return ro;
}

std::filesystem::path StoreFolder(const AppOptions& options) {
  if (options.store) return *options.store;
  return DefaultStoreFolder();  // reads $SPRAYFAIR_STORE itself
}

}  // namespace sf
