/*
 * Looks up command handlers by name in a map per object, while one process-wide installer list
 * lets InstallAll fill that map on a new engine.
 */
#include "apps/sprayfair/runner_hooks.h"

#include <utility>

#include "platform/core/engine.h"

namespace sf {

namespace {
struct Installers {
  // Ids only count up, so a removed installer's id is not handed out again.
  int next = 1;
  std::vector<std::pair<int, RunnerHooks::Installer>> list;
};
Installers& AllInstallers() {
  // Built on first use, so AddInstaller works even during static initialisation.
  static Installers installers;
  return installers;
}
}  // namespace

void RunnerHooks::Set(const std::string& command, Handler handler) {
  if (handler) handlers_[command] = std::move(handler);
  else handlers_.erase(command);
}

bool RunnerHooks::Dispatch(const std::string& command, const std::vector<std::string>& words,
                           std::string& error) const {
  error.clear();
  auto it = handlers_.find(command);
  // False leaves `error` empty; a refusal returns true with `error` filled.
  if (it == handlers_.end()) return false;
  error = it->second(words);
  return true;
}

int RunnerHooks::AddInstaller(Installer install) {
  Installers& all = AllInstallers();
  int id = all.next++;
  all.list.emplace_back(id, std::move(install));
  return id;
}

void RunnerHooks::RemoveInstaller(int id) {
  auto& list = AllInstallers().list;
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->first == id) {
      list.erase(it);
      return;
    }
}

void RunnerHooks::InstallAll(Engine& engine) {
  // A copy: an installer may add or remove installers.
  auto list = AllInstallers().list;
  // Installers added meanwhile wait for the next InstallAll; ones removed meanwhile still run.
  for (auto& [id, install] : list)
    if (install) install(engine);
}

}  // namespace sf
