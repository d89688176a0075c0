// sprayfair: play the game, run it headless from a script, or check a content folder.
#include <csignal>
#include <fstream>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "apps/sprayfair/check.h"
#include "apps/sprayfair/options.h"
#include "apps/sprayfair/runner.h"
#include "flow/loading.h"
#include "platform/store/file_store.h"

#if defined(SF_HAVE_DESKTOP)
namespace sf {
// Served by the desktop front end (frontends/desktop/): a window on the player's own store.
int RunDesktop(const AppOptions& options, const std::filesystem::path& content, Store& store);
}  // namespace sf
#endif

namespace {

#if !defined(SF_HAVE_DESKTOP)
// What `sprayfair` plays while there is no window: a few seconds of the first level with a
// finger drawing across the middle of the screen, showing the state as it goes.
const char* const kDemoScript = R"(# Sprayfair demo: the game runs headless; each line is a runner command.
# Boot into the first level, press start, fill the step slider as the finished picture
# would, and watch the win pay out the coins.
frames 2
dump Canvas/Steps
click Canvas/Intro/Start
frames 1
call Canvas UIManager.SliderFull
seconds 2
dump Canvas/Steps Canvas/Bid/Panel/Remaining/Counter Canvas/Bid/Panel/Offer
click Canvas/Bid/Panel/Remaining/Accept
seconds 3
dump Canvas/WinPanel
)";
#endif

// Opens the store folder; prints why and returns null when it cannot be used.
std::unique_ptr<sf::Store> OpenStore(const std::filesystem::path& folder) {
  try {
    std::string diagnostic;
    auto store = sf::FileStore::Open(folder, &diagnostic);
    if (!diagnostic.empty()) std::cerr << "sprayfair: " << diagnostic << "\n";
    // A save that fails later says so once and the game goes on (docs/store.md).
    store->SetReporter([](const std::string& line) { std::cerr << "sprayfair: " << line << "\n"; });
    return store;
  } catch (const sf::StoreLockedError& e) {
    // The message names the folder and says what to do.
    std::cerr << "sprayfair: " << e.what() << "\n";
  } catch (const std::exception& e) {
    std::cerr << "sprayfair: cannot use the store folder '" << folder.string() << "': " << e.what()
              << "\n";
  }
  return nullptr;
}

int RunHeadless(const sf::AppOptions& options, const std::filesystem::path& content) {
  std::ifstream file;
  std::string name = "stdin";
  if (options.script) {
    file.open(*options.script);
    if (!file) {
      std::cerr << "sprayfair: cannot read the script '" << options.script->string() << "'\n";
      return sf::kRunScriptError;
    }
    name = options.script->string();
  }
  // Opened only when the game starts on it: a recording brings its own saved game and never
  // opens the player's.
  std::unique_ptr<sf::Store> store;
  sf::RunnerOptions ro = sf::RunnerOptionsFrom(options, content, nullptr, name);
  ro.openStore = [&store, &options](std::ostream&) -> sf::Store* {
    store = OpenStore(sf::StoreFolder(options));
    return store.get();
  };
  sf::Runner runner(std::move(ro));
  return runner.Run(options.script ? static_cast<std::istream&>(file) : std::cin, std::cout, std::cerr);
}

#if !defined(SF_HAVE_DESKTOP)
// The demo never touches the player's saved game unless a store is named on purpose.
int RunDemo(const sf::AppOptions& options, const std::filesystem::path& content) {
  std::unique_ptr<sf::Store> store;
  if (options.store) {
    store = OpenStore(*options.store);
    if (!store) return sf::kRunSetupFailed;
  } else {
    store = std::make_unique<sf::MemoryStore>();
  }
  std::cout << "Sprayfair (no window front end in this build): a short headless demo of the game\n"
               "in "
            << content.string()
            << ". Each command is shown after '>', each dump is the game's state as JSON.\n"
               "Run your own: sprayfair --headless --script FILE (see docs/runner.md).\n";
  sf::RunnerOptions ro = sf::RunnerOptionsFrom(options, content, store.get(), "demo");
  if (!ro.seed) ro.seed = 1;  // the same demo every time
  ro.echo = true;
  sf::Runner runner(std::move(ro));
  std::istringstream script(kDemoScript);
  return runner.Run(script, std::cout, std::cerr);
}
#endif

}  // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // Blocks of a quarter MiB and more (masks' bytes, decoded pictures, fills) straight from the
  // kernel and back to it when freed: glibc's threshold otherwise rises with each large free,
  // and a long play keeps the freed memory of every level it played.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
  // Past the file size limit a write fails with EFBIG, which the store handles and reports;
  // the signal that would come first would end the game instead.
#if defined(SIGXFSZ)
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  std::vector<std::string> args(argv + 1, argv + argc);
  sf::AppOptions options;
  std::string error;
  if (!sf::ParseOptions(args, options, error)) {
    std::cerr << "sprayfair: " << error << "\n" << sf::Usage();
    return 2;
  }
  if (options.mode == sf::AppOptions::Mode::Help) {
    std::cout << sf::Usage();
    return 0;
  }
  std::filesystem::path content = options.content ? *options.content : sf::DefaultContentFolder();
  if (options.tuning) sf::Loading::OpenOnce("SprayFeedback");
  try {
    switch (options.mode) {
      case sf::AppOptions::Mode::Check: return sf::RunCheck(content.string(), std::cout);
      case sf::AppOptions::Mode::Headless: return RunHeadless(options, content);
      case sf::AppOptions::Mode::Help: break;
      case sf::AppOptions::Mode::Play: {
#if defined(SF_HAVE_DESKTOP)
        if (options.replay) {
          // A replay plays on the recording's own saved game, never the player's.
          sf::MemoryStore none;
          return sf::RunDesktop(options, content, none);
        }
        std::unique_ptr<sf::Store> store = OpenStore(sf::StoreFolder(options));
        if (!store) return sf::kRunSetupFailed;
        return sf::RunDesktop(options, content, *store);
#else
        if (options.record || options.replay) {
          std::cerr << "sprayfair: this build has no window to record or replay in; a recording plays with "
                       "--headless --script FILE\n";
          return 2;
        }
        return RunDemo(options, content);
#endif
      }
    }
  } catch (const std::exception& e) {
    std::cerr << "sprayfair: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
