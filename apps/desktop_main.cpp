// `sprayfair` with a window: the player's game in the desktop front end, or (--autoplay) a
// script of runner commands played in the window, whose `shot` writes the frame it showed.
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

#include "apps/sprayfair/options.h"
#include "apps/sprayfair/runner.h"
#include "apps/sprayfair/runner_hooks.h"
#include "frontends/desktop/desktop.h"
#include "platform/content/content.h"
#include "platform/store/store.h"

namespace sf {

int RunDesktop(const AppOptions& options, const std::filesystem::path& content, Store& store) {
  std::vector<ContentFault> faults;
  std::unique_ptr<Content> game = Content::Open(content, faults);
  for (const ContentFault& f : faults) std::cerr << f.ToString() << "\n";
  if (!game) {
    std::cerr << "sprayfair: cannot use the content folder '" << content.string() << "'\n";
    return kRunSetupFailed;
  }
  std::ifstream script;
  const std::optional<std::filesystem::path>& scripted = options.autoplay ? options.autoplay : options.replay;
  if (scripted) {
    script.open(*scripted);
    if (!script) {
      std::cerr << "sprayfair: cannot read the " << (options.replay ? "recording" : "script") << " '"
                << scripted->string() << "'\n";
      return kRunScriptError;
    }
  }
  DesktopSettings settings;
  settings.width = options.width;
  settings.height = options.height;
  if (options.replay) {
    // The window takes the screen the recording was made on (its `size` line, among the
    // settings before its first other command).
    std::string line;
    while (std::getline(script, line)) {
      std::istringstream words(line.substr(0, line.find('#')));
      std::string first, value;
      if (!(words >> first)) continue;
      if (first == "size" && words >> value) ParseScreenSize(value, settings.width, settings.height);
      if (first != "recording" && first != "seed" && first != "size" && first != "store" && first != "tuning") break;
    }
    script.clear();
    script.seekg(0);
  }
  settings.fullscreen = options.fullscreen;
  settings.screenshots = StoreFolder(options);
  settings.onEngine = [](Engine& engine) { RunnerHooks::InstallAll(engine); };
  settings.seed = options.seed;
  settings.record = options.record;
  settings.tuning = options.tuning;
  std::unique_ptr<DesktopWindow> window = DesktopWindow::Open(settings, *game, store);
  if (!window) return kRunSetupFailed;
  if (!scripted) return window->Play();

  RunnerOptions ro = RunnerOptionsFrom(options, content, &store, scripted->string());
  ro.width = window->width();
  ro.height = window->height();
  bool open = true;
  if (options.replay) {
    // Every frame shown at its own pace; a recording's `size` sets the screen it was made on.
    ro.onEngine = [&window, &options](Engine& engine) {
      window->Attach(engine);
      window->ShowEveryFrame(engine, options.replaySpeed, options.replayFrom);
    };
    ro.frame = [&window](Engine& engine) -> const Texture& { return window->FrameOf(engine); };
    ro.goOn = [&window] { return window->open(); };
    Runner runner(std::move(ro));
    int status = runner.Run(script, std::cout, std::cerr);
    if (status == kRunOk && window->open()) std::cout << "sprayfair: the replay played to its end\n";
    window->DrainAudio();
    return status;
  }
  ro.onEngine = [&window](Engine& engine) { window->Attach(engine); };
  ro.frame = [&window](Engine&) -> const Texture& { return window->frame(); };
  ro.afterCommand = [&window, &open](Engine& engine) {
    if (open && !window->Pump(engine)) open = false;
    window->Sound(engine);
    window->Present(engine);
  };
  Runner runner(std::move(ro));
  int status = runner.Run(script, std::cout, std::cerr);
  window->DrainAudio();
  return status;
}

}  // namespace sf
