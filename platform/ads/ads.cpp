/*
 * Plays the part of an advert network on game time. Load queues a request and Show puts an
 * AdOverlay into the active scene; a Tick on the engine's main queue moves both along and posts
 * itself again while either is left. Load results and rewards pass through a worker thread that
 * the frame loop waits for, and a reward then returns through the main queue to the listeners. The
 * overlay reads its state from the network and reports its own destruction, so advert and overlay
 * end together. In manual mode Tick does nothing, and LoadNext, GrantReward and Close drive the
 * same steps.
 */
#include "platform/ads/ads.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "platform/core/engine.h"
#include "platform/reflect/reflect.h"

namespace sf {

SF_COMPONENT(AdOverlay, Component) {
  t.StateOf("kind", [](const AdOverlay& o) { return std::string(AdKindName(o.kind())); });
  t.State("unitId", &AdOverlay::unitId);
  t.State("canClose", &AdOverlay::canClose);
  t.State("rewardEarned", &AdOverlay::rewardEarned);
  t.Op("Close", &AdOverlay::Close);
}

const char* AdKindName(AdKind kind) {
  switch (kind) {
    case AdKind::Banner: return "banner";
    case AdKind::Interstitial: return "interstitial";
    case AdKind::Rewarded: return "rewarded";
  }
  return "?";
}

const char* AdLoadStateName(AdLoadState state) {
  switch (state) {
    case AdLoadState::Created: return "created";
    case AdLoadState::Pending: return "pending";
    case AdLoadState::Loaded: return "loaded";
    case AdLoadState::Failed: return "failed";
  }
  return "?";
}

// ---- advert objects ----

bool Advert::IsLoaded() const { return state() == AdLoadState::Loaded; }

// Locked because the worker may write the state while the frame loop reads it.
AdLoadState Advert::state() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return state_;
}

void Advert::SetState(AdLoadState state) {
  std::lock_guard<std::mutex> lock(mutex_);
  state_ = state;
}

void Advert::RaiseEarnedRewardFromNetworkThread(AdReward reward, std::weak_ptr<Advert> self) {
  // The listeners change labels and scene objects: they run on the frame loop's thread only.
  queue_->Post([self = std::move(self), reward = std::move(reward)] {
    // The queued job holds the advert weakly, so a reward on its way does not prolong its life.
    // Once locked, it stays alive until its listeners have run.
    if (auto advert = self.lock()) advert->onUserEarnedReward.Invoke(reward);
  });
}

// ---- the simulated network ----

SimulatedAds::SimulatedAds(Engine& engine) : engine_(&engine) {}

SimulatedAds::~SimulatedAds() {
  if (worker_.joinable()) {
    {
      // Set under the mutex, so the worker cannot miss it between testing its condition and going
      // to sleep. The worker finishes the jobs still queued before it returns, and the join keeps
      // the members it uses alive until then.
      std::lock_guard<std::mutex> lock(jobMutex_);
      stop_ = true;
    }
    jobCv_.notify_all();
    worker_.join();
  }
}

// Each job gets the next ticket and the caller sleeps until as many jobs have finished: the third
// job has ticket 3 and returns once finished_ reaches 3. A job must not call this itself, as the
// worker would then wait for its own progress.
void SimulatedAds::OnNetworkThread(std::function<void()> job) {
  std::unique_lock<std::mutex> lock(jobMutex_);
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  noThread_ = true;  // a web build without threads: the work runs in place, in the same order
#endif
  if (!worker_.joinable() && !noThread_) {
    try {
      // std::thread throws system_error when no thread can be started. From then on noThread_
      // stays set and work runs on the caller's thread.
      StartWorker();
    } catch (const std::system_error&) {
      noThread_ = true;
    }
  }
  if (noThread_) {
    // Released first, so the job runs without the mutex here just as it does on the worker.
    lock.unlock();
    job();
    return;
  }
  jobs_.push_back(std::move(job));
  const uint64_t ticket = ++submitted_;
  // One condition variable serves both directions, new work and finished work, so everyone is
  // woken and tests its own condition.
  jobCv_.notify_all();
  jobCv_.wait(lock, [&] { return finished_ >= ticket; });
}

// The caller holds jobMutex_, so the new thread blocks on its first lock until the caller waits,
// by which time the first job is in the queue.
void SimulatedAds::StartWorker() {
  {
    worker_ = std::thread([this] {
      std::unique_lock<std::mutex> l(jobMutex_);
      for (;;) {
        jobCv_.wait(l, [this] { return stop_ || !jobs_.empty(); });
        if (jobs_.empty()) return;  // stopping, nothing left
        std::function<void()> next = std::move(jobs_.front());
        jobs_.pop_front();
        // Unlocked while the job runs, so that the mutex guards only the queue and the counters.
        l.unlock();
        next();
        // Its captures (adverts) go before the frame loop is told, so none dies on this thread.
        next = nullptr;
        l.lock();
        ++finished_;
        jobCv_.notify_all();
      }
    });
  }
}

void SimulatedAds::Initialize(std::function<void()> done) {
  ++initializeCount_;
  // Initialisation completes at the next frame; adverts may load before that.
  if (done) engine_->queue().Post(std::move(done));
}

void SimulatedAds::Keep(const std::shared_ptr<Advert>& advert) {
  // Adverts end with the scenes that made them; a weak pointer still holds the advert's
  // memory (made in one block with its count), so the ended ones are let go here.
  adverts_.erase(std::remove_if(adverts_.begin(), adverts_.end(), [](const std::weak_ptr<Advert>& w) { return w.expired(); }),
                 adverts_.end());
  adverts_.push_back(advert);
}

// The network holds the newest banner strongly, so it outlives its maker until another banner
// replaces it. Adverts from CreateAdvert are held only weakly outside a showing.
std::shared_ptr<Advert> SimulatedAds::CreateBanner(const std::string& unitId, BannerSize size,
                                                   BannerPosition position) {
  auto advert = std::make_shared<Advert>(AdKind::Banner, unitId, engine_->queue());
  advert->bannerSize = size;
  advert->bannerPosition = position;
  // One banner place on the screen: a new banner view takes the place of the previous one.
  banner_ = advert;
  Keep(advert);
  return advert;
}

std::shared_ptr<Advert> SimulatedAds::CreateAdvert(AdKind kind, const std::string& unitId) {
  auto advert = std::make_shared<Advert>(kind, unitId, engine_->queue());
  Keep(advert);
  return advert;
}

void SimulatedAds::Load(const std::shared_ptr<Advert>& advert) {
  // A pending advert is not queued twice. A loaded or failed one may be loaded again and goes back
  // to Pending, so it cannot be shown until that request completes.
  if (!advert || advert->state() == AdLoadState::Pending) return;
  advert->SetState(AdLoadState::Pending);
  // Due in game time: a request made at 2.0 with a loadDelay of 0.5 is due at 2.5.
  requests_.push_back({advert, engine_->time() + settings.loadDelay});
  EnsureTick();
}

// For a rewarded advert the prefix is "sim/rewarded/", 13 characters. "sim/rewarded/x" passes, the
// bare prefix fails for want of a name, and "sim/banner/x" fails as another kind.
bool SimulatedAds::Succeeds(const Advert& advert) const {
  const std::string prefix = std::string("sim/") + AdKindName(advert.kind()) + "/";
  const std::string& id = advert.unitId();
  return id.size() > prefix.size() && id.compare(0, prefix.size(), prefix) == 0;
}

// The outcome is settled here and only the state is written on the network's thread. Since that
// call waits, the advert is already Loaded or Failed on return.
void SimulatedAds::Complete(const std::shared_ptr<Advert>& advert, bool succeed) {
  const bool ok = succeed && Succeeds(*advert);
  OnNetworkThread([advert, ok] { advert->SetState(ok ? AdLoadState::Loaded : AdLoadState::Failed); });
}

bool SimulatedAds::Show(const std::shared_ptr<Advert>& advert) {
  if (!advert || advert->kind() == AdKind::Banner || !advert->IsLoaded() || showing_.advert) return false;
  // Looked up before showing_ is filled, so a refused Show leaves nothing behind.
  Scene* scene = engine_->activeScene();
  if (!scene) return false;
  showing_ = Showing{advert, 0, manual_, false};
  shownAt_ = engine_->time();
  GameObject* object = scene->CreateObject("AdOverlay");
  auto* overlay = object->AddComponent<AdOverlay>();
  // Until this is set, the overlay answers as one that is not on show.
  overlay->network_ = this;
  overlay->kind_ = advert->kind();
  overlay->unitId_ = advert->unitId();
  overlay_ = overlay;
  Refresh();
  EnsureTick();
  return true;
}

// Turning manual on lets a tick already posted lapse; turning it off needs EnsureTick to start the
// chain again. Time on show in manual mode counts, so an advert past its length ends at the first
// tick after the switch.
void SimulatedAds::SetManual(bool manual) {
  manual_ = manual;
  Refresh();
  EnsureTick();
}

void SimulatedAds::Refresh() {
  if (!showing_.advert) return;
  // Measured from the start, not added up per tick, so stretches without ticks lose no time.
  showing_.elapsed = engine_->time() - shownAt_;
  showing_.canClose = manual_ || showing_.elapsed >= settings.closableAfter;
}

void SimulatedAds::EnsureTick() {
  // The flag keeps at most one tick in the queue, however many callers ask for one.
  if (manual_ || tickPosted_) return;
  if (requests_.empty() && !showing_.advert) return;
  tickPosted_ = true;
  engine_->queue().Post([this] { Tick(); });
}

void SimulatedAds::Tick() {
  // Cleared first, or the EnsureTick at the end could not post the next tick.
  tickPosted_ = false;
  if (manual_) return;
  const double now = engine_->time();
  // Requests in the order made; each due one completes on the network's thread.
  std::vector<Request> waiting;
  std::vector<std::shared_ptr<Advert>> due;
  for (Request& r : requests_) {
    auto advert = r.advert.lock();
    // Nobody holds the advert any more, so its request goes into neither list and is dropped.
    if (!advert) continue;
    // The small margin absorbs rounding in summed frame times: ten steps of 0.1 give
    // 0.9999999999999999, which must still count as 1.
    if (now + 1e-9 >= r.due) due.push_back(std::move(advert));
    else waiting.push_back(r);
  }
  requests_ = std::move(waiting);
  for (auto& advert : due) Complete(advert, !settings.failLoads);

  if (showing_.advert) {
    Refresh();
    const bool rewarded = showing_.advert->kind() == AdKind::Rewarded;
    const double length = rewarded ? settings.rewardedSeconds : settings.interstitialSeconds;
    if (showing_.elapsed + 1e-9 >= length) {
      // The reward comes before EndShowing, which clears the record GrantReward works from. If it
      // was already granted, the call refuses and nothing is paid twice.
      if (rewarded) GrantReward();
      EndShowing(true);
    }
  }
  EnsureTick();
}

// Ignores the due time, so in auto mode it completes a request early. The answer is "" even when
// the load fails; the outcome is in the advert's state.
std::string SimulatedAds::LoadNext(bool succeed) {
  while (!requests_.empty()) {
    auto advert = requests_.front().advert.lock();
    requests_.erase(requests_.begin());
    if (!advert) continue;  // its owner let it go
    Complete(advert, succeed);
    return "";
  }
  return "no advert request is pending";
}

std::string SimulatedAds::GrantReward() {
  if (!showing_.advert) return "no advert is showing";
  if (showing_.advert->kind() != AdKind::Rewarded) return "the advert showing is not a rewarded one";
  if (showing_.rewardEarned) return "the advert showing has already granted its reward";
  showing_.rewardEarned = true;
  std::weak_ptr<Advert> weak = showing_.advert;
  std::shared_ptr<Advert> advert = showing_.advert;
  // The job holds the advert strongly while it runs, but passes on only the weak pointer for the
  // frame loop.
  OnNetworkThread([advert, weak] { advert->RaiseEarnedRewardFromNetworkThread(AdReward{}, weak); });
  return "";
}

std::string SimulatedAds::Close() {
  if (!showing_.advert) return "no advert is showing";
  // The record is only as fresh as the last refresh: with closableAfter at 1.0, a close at 1.2
  // would be refused if the last tick ran at 0.9.
  Refresh();
  if (!showing_.canClose) return "the advert showing cannot be closed yet";
  EndShowing(true);
  return "";
}

void SimulatedAds::EndShowing(bool destroyOverlay) {
  // The record and the reference are cleared before Destroy, so when the overlay's OnDestroy
  // reports back there is no showing left to end.
  showing_ = Showing{};
  AdOverlay* overlay = overlay_.Get();
  overlay_.Reset();
  if (destroyOverlay && overlay) overlay->scene().Destroy(&overlay->gameObject());
}

void SimulatedAds::OverlayGone(const AdOverlay* overlay) {
  // An overlay destroyed late, when the next advert already has its own, matches neither test and
  // leaves that advert showing.
  if (overlay_.Get() == overlay || !overlay_) EndShowing(false);
}

double SimulatedAds::ClosableIn() const {
  if (!showing_.advert || showing_.canClose) return 0;
  // Counts from the last refresh: closableAfter 1.0 with 0.25 elapsed leaves 0.75. The clamp
  // matters if the setting is lowered during a showing.
  const double left = settings.closableAfter - showing_.elapsed;
  return left > 0 ? left : 0;
}

double SimulatedAds::ShowingLength() const {
  if (!showing_.advert || manual_) return 0;
  return showing_.advert->kind() == AdKind::Rewarded ? settings.rewardedSeconds : settings.interstitialSeconds;
}

// Oldest first, the order in which LoadNext takes them.
std::vector<std::shared_ptr<Advert>> SimulatedAds::Pending() const {
  std::vector<std::shared_ptr<Advert>> out;
  for (const Request& r : requests_)
    if (auto a = r.advert.lock()) out.push_back(std::move(a));
  return out;
}

std::vector<std::shared_ptr<Advert>> SimulatedAds::Loaded() const {
  std::vector<std::shared_ptr<Advert>> out;
  for (const auto& weak : adverts_)
    if (auto a = weak.lock())
      if (a->kind() != AdKind::Banner && a->IsLoaded()) out.push_back(std::move(a));
  return out;
}

Json SimulatedAds::Describe() const {
  auto entry = [](const Advert& a) { return Json{{"kind", AdKindName(a.kind())}, {"unit", a.unitId()}}; };
  // Every key is written in each case, with null or an empty array where there is nothing, so
  // readers need not test for missing keys.
  Json j;
  j["mode"] = manual_ ? "manual" : "auto";
  j["initialized"] = initializeCount_;
  if (banner_)
    j["banner"] = {{"unit", banner_->unitId()},
                   {"position", banner_->bannerPosition == BannerPosition::Bottom ? "bottom" : "top"},
                   {"size", {banner_->bannerSize.width, banner_->bannerSize.height}},
                   {"state", AdLoadStateName(banner_->state())}};
  else
    j["banner"] = nullptr;
  j["pending"] = Json::array();
  for (auto& a : Pending()) j["pending"].push_back(entry(*a));
  j["loaded"] = Json::array();
  for (auto& a : Loaded()) j["loaded"].push_back(entry(*a));
  if (const Showing* s = showing()) {
    Json shown = entry(*s->advert);
    shown["canClose"] = s->canClose;
    shown["rewardEarned"] = s->rewardEarned;
    j["shown"] = std::move(shown);
  } else {
    j["shown"] = nullptr;
  }
  return j;
}

// ---- the overlay ----

bool AdOverlay::canClose() const {
  // Asks the network each time instead of keeping a copy, so an overlay whose advert has ended
  // answers false.
  const auto* s = network_ ? network_->showing() : nullptr;
  return s && s->canClose;
}

bool AdOverlay::rewardEarned() const {
  const auto* s = network_ ? network_->showing() : nullptr;
  return s && s->rewardEarned;
}

double AdOverlay::elapsed() const {
  const auto* s = network_ ? network_->showing() : nullptr;
  return s ? s->elapsed : 0;
}

double AdOverlay::closableIn() const { return network_ && network_->showing() ? network_->ClosableIn() : 0; }

double AdOverlay::length() const { return network_ && network_->showing() ? network_->ShowingLength() : 0; }

// The network answers with a reason for refusing, so an empty string means closed.
bool AdOverlay::Close() { return network_ && network_->Close().empty(); }

void AdOverlay::OnDestroy() {
  if (network_) network_->OverlayGone(this);
  network_ = nullptr;
}

// ---- the engine's service ----

AdNetwork& Ads::Of(Engine& engine) {
  Ads& ads = engine.Service<Ads>();
  if (!ads.network_) ads.network_ = std::make_unique<SimulatedAds>(engine);
  return *ads.network_;
}

// Goes through Of, so asking also creates the simulated network when none is installed.
SimulatedAds* Ads::Simulated(Engine& engine) { return dynamic_cast<SimulatedAds*>(&Of(engine)); }

// Destroys the network used before. Passing null makes the next Of build a simulated one.
void Ads::Use(Engine& engine, std::unique_ptr<AdNetwork> network) { engine.Service<Ads>().network_ = std::move(network); }

}  // namespace sf
