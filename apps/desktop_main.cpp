// `sprayfair` with a window: the player's game in the desktop front end, or (--autoplay) a
// script of runner commands played in the window, whose `shot` writes the frame it showed.
#include <fstream>
#include <iostream>
#include <memory>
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
  if (options.autoplay) {
    script.open(*options.autoplay);
    if (!script) {
      std::cerr << "sprayfair: cannot read the script '" << options.autoplay->string() << "'\n";
      return kRunScriptError;
    }
  }
  DesktopSettings settings;
  settings.width = options.width;
  settings.height = options.height;
  settings.fullscreen = options.fullscreen;
  settings.screenshots = StoreFolder(options);
  settings.onEngine = [](Engine& engine) { RunnerHooks::InstallAll(engine); };
  std::unique_ptr<DesktopWindow> window = DesktopWindow::Open(settings, *game, store);
  if (!window) return kRunSetupFailed;
  if (!options.autoplay) return window->Play();

  RunnerOptions ro = RunnerOptionsFrom(options, content, store, options.autoplay->string());
  ro.width = window->width();
  ro.height = window->height();
  ro.onEngine = [&window](Engine& engine) { window->Attach(engine); };
  ro.frame = [&window](Engine&) -> const Texture& { return window->frame(); };
  bool open = true;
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
