#pragma once
// Runner commands that a facility serves rather than the runner itself, such as driving the
// simulated adverts ("ads manual", "ads reward"). The runner checks a command's form, then
// hands its words to the handler set for it; with no handler the command fails, so a
// script never believes a facility ran that is not there.
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace sf {

class Engine;

class RunnerHooks {
 public:
  // Gets the words after the command ("ads reward" -> {"reward"}). Returns an empty string
  // when the command was taken, else a one-line reason that ends the run as a script error.
  using Handler = std::function<std::string(const std::vector<std::string>& words)>;

  // Per engine (this is an engine service): `engine.Service<RunnerHooks>().Set("ads", ...)`;
  // an empty handler takes the command away again.
  void Set(const std::string& command, Handler handler);
  // Returns false when nothing serves `command`; `error` receives the handler's reason.
  bool Dispatch(const std::string& command, const std::vector<std::string>& words,
                std::string& error) const;

  // Process-wide: run on every engine the runner makes, before its first scene boots, so a
  // facility can set its handlers without waiting for game code to touch it first.
  using Installer = std::function<void(Engine&)>;
  static int AddInstaller(Installer install);  // returns an id for RemoveInstaller
  static void RemoveInstaller(int id);
  static void InstallAll(Engine& engine);

 private:
  std::map<std::string, Handler> handlers_;
};

}  // namespace sf
