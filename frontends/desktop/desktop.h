#pragma once
// The desktop window (SDL2 behind this header): presents what the core redrew of each
// frame (nothing when nothing changed), letterboxed in a resizable portrait window, feeds
// the mouse or the first finger as finger 0, plays the sound and rumbles a game controller.
// The executable drives it, either in real time (Play) or from a script through the
// headless runner's commands.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "platform/core/defaults.h"
#include "platform/core/engine.h"
#include "platform/paint/texture.h"

namespace sf {

class Content;
class Store;

struct DesktopSettings {
  int width = kDefaultScreenWidth, height = kDefaultScreenHeight;  // the frame, and the engine's screen
  bool fullscreen = false;
  std::filesystem::path screenshots;  // where F12 saves the frame, F9 recordings and F10 reports
  // Run on the engine before its first scene boots (the executable's facility hooks).
  std::function<void(Engine&)> onEngine;
  // The game's random numbers; unset, a fresh seed each boot (recorded either way).
  std::optional<uint64_t> seed;
  // Record the play from its start into this file (F9 stops and saves it).
  std::optional<std::filesystem::path> record;
  // The first boot opens the spray tuning scene (--tuning): a recording from it says so.
  bool tuning = false;
};

class DesktopWindow {
 public:
  // Null, with one line on standard error pointing to --headless, when there is no display.
  // Without an audio device the game plays muted and says so once.
  static std::unique_ptr<DesktopWindow> Open(const DesktopSettings& settings, Content& content, Store& store);
  virtual ~DesktopWindow() = default;

  int width() const { return settings_.width; }
  int height() const { return settings_.height; }

  // The player's game in real time until they leave (Escape, closing the window). 1 when
  // the build list has no scenes, else 0. F9 starts a recording (the game boots afresh on
  // the saved game, so the recording replays exactly) and stops it; F10 saves the play
  // since the last boot with the frame, for a bug report.
  virtual int Play() = 0;
  // Played back from a script: after every frame the sound and the frame, then a wait until
  // the frame's moment at `speed` times real time; frames before game time `from` go by
  // unshown. False once the player closed the window (the rest plays unshown).
  virtual void ShowEveryFrame(Engine& engine, double speed, double from) = 0;
  virtual bool open() const = 0;

  // For a scripted run: devices for an engine about to boot; after each command the
  // window's events, the sound of the game time run, and the frame.
  virtual void Attach(Engine& engine) = 0;
  virtual bool Pump(Engine& engine) = 0;  // false when the player closed the window
  virtual void Sound(Engine& engine) = 0;
  virtual void Present(Engine& engine) = 0;
  // The frame last presented: the bytes the player saw.
  virtual const Texture& frame() const = 0;
  // The frame of the engine's present moment: the one shown, else drawn now (a replay's
  // frames that went by unshown).
  virtual const Texture& FrameOf(Engine& engine) = 0;
  // Lets the device play what is queued, a few seconds at most.
  virtual void DrainAudio() = 0;

 protected:
  explicit DesktopWindow(DesktopSettings settings) : settings_(std::move(settings)) {}
  DesktopSettings settings_;
};

}  // namespace sf
