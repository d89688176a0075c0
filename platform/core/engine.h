#pragma once
// The frame loop, the build list, game time and the state that outlives scenes.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/bounded_log.h"
#include "platform/core/defaults.h"
#include "platform/core/input.h"
#include "platform/core/scene.h"

namespace sf {

// The event lists now running on one engine, and whether their chain passed the limit and was
// stopped (detail::EventNesting in events.h counts here).
struct EventNestingCount {
  int depth = 0;
  bool stopped = false;
};

class Store;

// Frame times. Tests use a fixed or scripted clock; the desktop uses real time.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual float NextFrameTime() = 0;
};

class FixedClock final : public Clock {
 public:
  explicit FixedClock(float dt = 1.0f / 60.0f) : dt_(dt) {}
  void Set(float dt) { dt_ = dt; }
  float NextFrameTime() override { return dt_; }

 private:
  float dt_;
};

// Plays back the given frame times, then repeats the last one.
class ScriptedClock final : public Clock {
 public:
  explicit ScriptedClock(std::vector<float> times) : times_(std::move(times)) {}
  float NextFrameTime() override;

 private:
  std::vector<float> times_;
  size_t next_ = 0;
};

// Work posted from other threads, run by the frame loop at the start of a frame, in the
// order of posting. Work posted while the queue drains runs in the next frame.
class MainQueue {
 public:
  void Post(std::function<void()> fn);
  // Work that belongs to something with a liveness token (take `component->Life().Weak()` on
  // the frame loop's thread, before handing it to the other thread): skipped when its owner
  // is dead by the time the queue drains, for instance after a scene load.
  void Post(std::weak_ptr<Liveness> owner, std::function<void()> fn);
  // Runs what was posted before the call. When one item throws, the items after it stay
  // queued for the next drain and the exception propagates.
  void Drain();
  size_t Pending();

 private:
  struct Item {
    std::function<void()> fn;
    std::weak_ptr<Liveness> owner;
    bool owned = false;
  };
  std::mutex mutex_;
  std::vector<Item> pending_;
};

// One entry of the build list: a scene built by code (tests) or from a file (the loader).
struct SceneEntry {
  std::string name;
  std::function<void(Scene&)> build;
};

class Engine {
 public:
  Engine(Store& store, std::unique_ptr<Clock> clock = std::make_unique<FixedClock>());
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine();

  void SetBuildList(std::vector<SceneEntry> scenes);
  int SceneCount() const { return static_cast<int>(buildList_.size()); }
  int SceneIndex(const std::string& name) const;  // -1 when absent
  const SceneEntry& SceneAt(int index) const { return buildList_.at(index); }

  // Loads build index 0 (or `index`) at once, before the first frame.
  void Boot(int index = 0);
  // Ends the running scene (all its endings run) and leaves the engine without one, as the
  // game does when it stops. A pending load is dropped.
  void EndScene();
  // Requests a load at the end of this frame; the last request of a frame wins. An index or
  // name outside the build list is refused with a diagnostic line.
  void LoadScene(int index);
  void LoadScene(const std::string& name);
  bool LoadPending() const { return pendingLoad_ >= 0; }

  // One frame; see docs/engine.md for the order of its phases. Neither Frame nor Boot may be
  // called from inside a frame (a component's step): that throws std::logic_error.
  void Frame();
  void RunFrames(int n);
  // Runs frames until `seconds` more of game time have passed.
  void RunSeconds(double seconds);

  Scene* activeScene() const { return scene_.get(); }
  double time() const { return time_; }
  float deltaTime() const { return deltaTime_; }
  uint64_t frameCount() const { return frame_; }
  Clock& clock() { return *clock_; }
  void SetClock(std::unique_ptr<Clock> c) { clock_ = std::move(c); }

  Store& store() { return *store_; }
  Input& input() { return input_; }
  // The screen in pixels (portrait 540 x 960 unless the runner or the window says otherwise);
  // touch positions and camera rays use it, and the renderer draws at this size.
  struct ScreenSize {
    int width = kDefaultScreenWidth, height = kDefaultScreenHeight;
  };
  ScreenSize screen() const { return screen_; }
  // Sizes below 1 pixel are raised to 1.
  void SetScreenSize(int width, int height) { screen_ = {width < 1 ? 1 : width, height < 1 ? 1 : height}; }
  MainQueue& queue() { return queue_; }
  // Fills the input at the start of every frame (a scripted or device source); none by default,
  // in which case the input keeps whatever was last set on it.
  void SetInputSource(std::function<void(Input&)> source) { inputSource_ = std::move(source); }
  // Called at the very end of every frame, after a requested scene load took effect: what a
  // screen shows of the frame is what the scene holds then (tests draw each frame here).
  void SetAfterFrame(std::function<void(Engine&)> after) { afterFrame_ = std::move(after); }

  // Diagnostic lines ("PaintTrue", refused loads, ...), kept for the runner's dumps: the
  // newest kLogCapacity of them, so a long session cannot grow the record without bound.
  static constexpr size_t kLogCapacity = 1000;
  void Log(std::string line);
  // The kept lines, oldest first; `dropped` (if given) gets how many older lines were lost
  // since the last take.
  std::vector<std::string> TakeLog(uint64_t* dropped = nullptr);
  std::vector<std::string> log() const { return log_.Entries(); }

  // Process-wide facilities that outlive scenes (audio pause, adverts, haptics, ...), made
  // on first use and kept for the engine's life.
  EventNestingCount& eventNesting() { return eventNesting_; }

  template <class T>
  T& Service() {
    auto& slot = services_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>();
    return *std::static_pointer_cast<T>(slot);
  }

 private:
  void LoadNow(int index);

  Store* store_;
  std::unique_ptr<Clock> clock_;
  Input input_;
  ScreenSize screen_;
  MainQueue queue_;
  std::function<void(Input&)> inputSource_;
  std::function<void(Engine&)> afterFrame_;
  std::vector<SceneEntry> buildList_;
  std::unique_ptr<Scene> scene_;
  int pendingLoad_ = -1;
  double time_ = 0;
  float deltaTime_ = 0;
  uint64_t frame_ = 0;
  bool inFrame_ = false;
  BoundedLog<std::string> log_{kLogCapacity};
  std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
  EventNestingCount eventNesting_;
};

}  // namespace sf
