#include "platform/core/engine.h"

#include <iterator>
#include <stdexcept>
#include <string>

namespace sf {

float ScriptedClock::NextFrameTime() {
  if (times_.empty()) return 1.0f / 60.0f;
  float t = times_[next_ < times_.size() ? next_ : times_.size() - 1];
  if (next_ < times_.size()) ++next_;
  return t;
}

void MainQueue::Post(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(mutex_);
  pending_.push_back({std::move(fn), {}, false});
}

void MainQueue::Post(std::weak_ptr<Liveness> owner, std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(mutex_);
  pending_.push_back({std::move(fn), std::move(owner), true});
}

size_t MainQueue::Pending() {
  std::lock_guard<std::mutex> lock(mutex_);
  return pending_.size();
}

void MainQueue::Drain() {
  std::vector<Item> work;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    work.swap(pending_);
  }
  for (size_t i = 0; i < work.size(); ++i) {
    Item& item = work[i];
    if (item.owned) {
      auto life = item.owner.lock();
      if (!life || !life->alive) continue;
    }
    try {
      item.fn();
    } catch (...) {
      // Nothing posted is lost: what had not run yet goes back in front of newer posts.
      std::lock_guard<std::mutex> lock(mutex_);
      pending_.insert(pending_.begin(), std::make_move_iterator(work.begin() + static_cast<std::ptrdiff_t>(i) + 1),
                      std::make_move_iterator(work.end()));
      throw;
    }
  }
}

Engine::Engine(Store& store, std::unique_ptr<Clock> clock) : store_(&store), clock_(std::move(clock)) {}

Engine::~Engine() {
  // The scene's endings may still reach engine facilities, so it goes first.
  scene_.reset();
}

void Engine::SetBuildList(std::vector<SceneEntry> scenes) { buildList_ = std::move(scenes); }

int Engine::SceneIndex(const std::string& name) const {
  for (size_t i = 0; i < buildList_.size(); ++i)
    if (buildList_[i].name == name) return static_cast<int>(i);
  return -1;
}

namespace {
// Frames and boots replace or step the scene, so neither may start inside another: that
// would free the scene under the step that called it.
struct FrameGuard {
  bool& flag;
  FrameGuard(bool& f, const char* what) : flag(f) {
    if (flag) throw std::logic_error(std::string(what) + ": called from inside a frame or a boot; use LoadScene");
    flag = true;
  }
  ~FrameGuard() { flag = false; }
  FrameGuard(const FrameGuard&) = delete;
  FrameGuard& operator=(const FrameGuard&) = delete;
};
}  // namespace

void Engine::Boot(int index) {
  if (index < 0 || index >= SceneCount())
    throw std::out_of_range("Boot: no scene at build index " + std::to_string(index));
  FrameGuard guard(inFrame_, "Boot");
  pendingLoad_ = -1;
  LoadNow(index);
}

void Engine::EndScene() {
  FrameGuard guard(inFrame_, "EndScene");
  pendingLoad_ = -1;
  scene_.reset();
  pendingLoad_ = -1;  // a load asked for by the endings goes nowhere either
}

void Engine::LoadScene(int index) {
  if (index < 0 || index >= SceneCount()) {
    Log("LoadScene: no scene at build index " + std::to_string(index) + " (the build list has " +
        std::to_string(SceneCount()) + ")");
    return;
  }
  pendingLoad_ = index;
}

void Engine::LoadScene(const std::string& name) {
  int index = SceneIndex(name);
  if (index < 0) {
    Log("LoadScene: no scene named '" + name + "' in the build list");
    return;
  }
  pendingLoad_ = index;
}

void Engine::LoadNow(int index) {
  if (index < 0 || index >= SceneCount()) {  // the build list changed since the request
    Log("LoadScene: no scene at build index " + std::to_string(index) + " any more");
    return;
  }
  // A copy: the build step may replace the build list.
  SceneEntry entry = buildList_[static_cast<size_t>(index)];
  // The old scene ends completely before the new one is built; a load its endings request
  // belongs to it and ends with it.
  scene_.reset();
  pendingLoad_ = -1;
  scene_ = std::make_unique<Scene>(*this, entry.name, index);
  if (entry.build) entry.build(*scene_);
  scene_->Awaken();
}

void Engine::Frame() {
  FrameGuard guard(inFrame_, "Frame");
  deltaTime_ = clock_->NextFrameTime();
  if (!(deltaTime_ >= 0)) deltaTime_ = 0;
  time_ += deltaTime_;
  ++frame_;
  // Static lookups (singletons) answer for the scene whose frame this is.
  if (scene_) scene_->MakeCurrent();
  queue_.Drain();
  if (inputSource_) inputSource_(input_);
  if (Scene* s = scene_.get()) {
    s->RunInput();
    s->RunStarts();
    s->RunUpdates();
    s->RunContacts();
    s->RunDelayedCalls();
    s->RunTimedRoutines();
    s->RunEndOfFrame();
    s->CollectGarbage();
  }
  if (pendingLoad_ >= 0) {
    int index = pendingLoad_;
    pendingLoad_ = -1;
    LoadNow(index);
  }
  if (afterFrame_) afterFrame_(*this);
}

void Engine::RunFrames(int n) {
  for (int i = 0; i < n; ++i) Frame();
}

void Engine::RunSeconds(double seconds) {
  double until = time_ + seconds - 1e-9;
  while (time_ < until) {
    double before = time_;
    Frame();
    if (time_ <= before) break;  // a zero frame time would never get there
  }
}

void Engine::Log(std::string line) { log_.Push(std::move(line)); }

std::vector<std::string> Engine::TakeLog(uint64_t* dropped) { return log_.Take(dropped); }

}  // namespace sf
