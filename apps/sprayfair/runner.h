#pragma once
// The headless runner: plays the game from a stream of commands, one a line, with a fixed
// frame time, and prints state dumps as JSON lines. Whole-game tests drive the game through
// it; the command language is documented in docs/runner.md and is a stable contract.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/defaults.h"
#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/core/registry.h"
#include "platform/paint/texture.h"
#include "platform/render/renderer.h"
#include "platform/render/taps.h"

namespace sf {

class Content;
class Store;

struct RunnerOptions {
  // The game to run: a content folder, or (tests) a build list made in code, which wins.
  std::filesystem::path content;
  std::vector<SceneEntry> scenes;
  // Not owned; kept across `restart`. Required.
  Store* store = nullptr;
  float dt = kDefaultFrameTime;
  // The screen in pixels (touch positions, camera rays), kept across `restart`.
  int width = kDefaultScreenWidth, height = kDefaultScreenHeight;
  // Seeds the game's random numbers (the same on every engine `restart` makes); without it
  // the game seeds from the clock.
  std::optional<uint64_t> seed;
  // Names the script in error lines ("script.txt:7: ...").
  std::string scriptName = "stdin";
  // Writes each command line to `out` ("> frames 60") before running it.
  bool echo = false;
  // Called on every engine the runner makes, before its first scene boots.
  std::function<void(Engine&)> onEngine;
  // The frame `shot` writes. Unset, the runner draws one itself; a window front end hands
  // over the frame it shows, so a shot is what the player saw.
  std::function<const Texture&(Engine&)> frame;
  // Called after every command (a window presents the frame and plays the sound here).
  std::function<void(Engine&)> afterCommand;
  // Opens the store when the game first starts and `store` is null, so a recording, which
  // brings its own saved game (`store` lines), never opens the player's. Null when it
  // cannot be used (it says why on `err`); the run then ends with kRunSetupFailed.
  std::function<Store*(std::ostream& err)> openStore;
  // When set, `hash` commands never end the run: each hands over its line number and the
  // hash of the frame drawn there (regenerating recordings whose frames changed on purpose).
  std::function<void(int line, uint64_t hash)> rehash;
  // Asked between commands: false ends the run there with kRunOk, as the end of the script
  // would (the player closed the window showing a replay).
  std::function<bool()> goOn;
};

// Exit statuses of Run, shared with the executable.
enum RunStatus : int {
  kRunOk = 0,
  kRunSetupFailed = 1,  // no usable game: content cannot be opened, empty build list
  kRunScriptError = 2,  // unknown command, path, type or operation, bad argument
  kRunGameFailed = 3,   // the game threw out of a frame or an operation
  kRunReplayDiffers = 4,  // a `hash` found another frame than the one recorded
};

class Runner {
 public:
  explicit Runner(RunnerOptions options);
  ~Runner();
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  // Boots build index 0, then runs every command of `script`. Dumps go to `out`; the one
  // line that ends a failed run, and content faults found on opening, go to `err`.
  int Run(std::istream& script, std::ostream& out, std::ostream& err);
  // The same a little at a time, for a front end that shows a replay at its own pace:
  // Begin, then each Step runs commands until `frames` frames have run (a command that needs
  // more goes on in the next Step). Step answers -1 while the script goes on, else Run's
  // status. The streams must outlive the run.
  void Begin(std::istream& script, std::ostream& out, std::ostream& err);
  int Step(long long frames);

  // The running engine, null before Run and after a failed start. For tests.
  Engine* engine() const { return engine_.get(); }

 private:
  struct Line {
    int number = 0;
    std::string text;                // as written, without the comment
    std::vector<std::string> words;  // quotes removed
  };
  struct ScriptError {
    std::string message;
  };
  struct SetupError {
    std::string message;
  };
  struct DiffersError {
    std::string message;
  };

  bool Start(std::ostream& err);
  void Stop();
  int StartGame();
  // Runs `work`; a fault ends the run with its line on err_ and its status in status_.
  bool Guarded(const std::function<void()>& work);
  void RunPending(long long& budget);
  void CommandDone();
  int Finish();
  // The script's settings before the game starts (seed, size, store, ...); false when the
  // command is none of them.
  bool Setting(const Line& line);
  void Execute(const Line& line, std::ostream& out);
  void Hash(const Line& line);
  void End(const Line& line);
  Renderer& renderer();
  // The frame of this moment: the front end's when it gives one, else drawn here.
  const Texture& CurrentFrame();
  std::string Place() const;  // "frame 600, second 10"
  Store& store() const { return *store_; }
  void Feed(Input& input);
  void SetTouch(const std::vector<std::string>& args);
  void Ads(const std::vector<std::string>& args);
  void Click(const std::vector<std::string>& args);
  void Call(const std::vector<std::string>& args, std::ostream& out);
  void Dump(const std::vector<std::string>& args, std::ostream& out);
  void Shot(const std::vector<std::string>& args);
  GameObject& FindObject(const std::string& path) const;

  RunnerOptions options_;
  std::unique_ptr<Content> content_;
  std::unique_ptr<Engine> engine_;
  float dt_;
  // Finger 0 as the next frame will report it; none when empty.
  std::optional<Touch> touch_;
  Vec2 lastPosition_{};  // finger 0's position as last reported
  int fingers_ = -1;     // reported finger count; -1 follows the record (1 or 0)
  bool adsManual_ = false;
  // Finger 0's taps on the advert overlay's close button; the interface's buttons take `click`.
  Taps adTaps_{nullptr};
  // Lines of engines already stopped by `restart`, bounded like the engine's own log, and
  // how many such lines were dropped before they reached a dump.
  BoundedLog<std::string> pendingLog_{Engine::kLogCapacity};
  uint64_t pendingDropped_ = 0;
  std::unique_ptr<Renderer> renderer_;   // made by the first `shot`; ends with the content
  std::unique_ptr<Texture> frame_;
  // The store of the run: options_.store, the one openStore gave, or the script's own.
  Store* store_ = nullptr;
  std::unique_ptr<Store> ownStore_;
  bool started_ = false;
  // The run in progress (Begin, Step).
  std::istream* script_ = nullptr;
  std::ostream* out_ = nullptr;
  std::ostream* err_ = nullptr;
  int status_ = -1;  // the run's status once it ended, else -1
  int number_ = 0;   // lines read
  Line line_;        // the command running
  bool stopped_ = false;
  // A fault found without an exception (a recording's): the status and the line's message.
  std::optional<std::pair<int, std::string>> failure_;
  // A `frames` or `seconds` command with frames still to run.
  bool pending_ = false;
  long long framesLeft_ = 0;
  double secondsUntil_ = 0;
  int firstCommand_ = 0;  // the line of the script's first command
  // A recording (`recording V BUILD` first): it must finish with its `end` line.
  bool recording_ = false;
  bool ended_ = false;
  // `taps on`: finger 0's records also press the interface's buttons and drag its sliders,
  // as the window's and the page's fingers do.
  bool tapsOn_ = false;
  std::unique_ptr<Taps> fingerTaps_;
};

}  // namespace sf
