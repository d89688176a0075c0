#pragma once
// The advertising service as the game sees it: initialise, a banner view at the bottom of
// the screen, interstitial and rewarded advert objects per unit id, background loads, the
// loaded test, show, and the earned-reward notification. `AdNetwork` is the narrow interface a
// real network's SDK would implement; `SimulatedAds` is the stand-in every build has, with no
// network: its loads complete (or fail) on a thread of its own, and what that thread raises
// reaches the game through the engine's main-thread queue, never directly.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>  // Describe() hands its JSON to callers

#include "platform/core/events.h"
#include "platform/core/object.h"
#include "platform/core/registry.h"

namespace sf {

class Engine;
class MainQueue;
class AdOverlay;

enum class AdKind : uint8_t { Banner, Interstitial, Rewarded };
const char* AdKindName(AdKind kind);

enum class AdLoadState : uint8_t { Created, Pending, Loaded, Failed };
const char* AdLoadStateName(AdLoadState state);

struct AdReward {
  std::string type = "reward";
  int32_t amount = 1;
};

// The standard banner, in density-independent pixels, and where the network draws it.
struct BannerSize {
  int width = 320, height = 50;
};
enum class BannerPosition : uint8_t { Top, Bottom };

// One advert object of the network: a banner view, an interstitial or a rewarded advert.
// Made by the network, held by whoever asked for it; its load state may change on the
// network's thread, everything else happens on the frame loop's thread.
class Advert {
 public:
  Advert(AdKind kind, std::string unitId, MainQueue& queue) : kind_(kind), unitId_(std::move(unitId)), queue_(&queue) {}
  Advert(const Advert&) = delete;
  Advert& operator=(const Advert&) = delete;

  AdKind kind() const { return kind_; }
  const std::string& unitId() const { return unitId_; }
  bool IsLoaded() const;
  AdLoadState state() const;

  // Rewarded adverts: raised on the frame loop's thread once the player has watched to the end.
  Notification<AdReward> onUserEarnedReward;

  BannerSize bannerSize;
  BannerPosition bannerPosition = BannerPosition::Bottom;

  // For networks: the outcome of a load, from any thread.
  void SetState(AdLoadState state);
  // For networks, from their own thread: hands the reward to the frame loop, which raises
  // onUserEarnedReward at the start of its next frame (skipped if the advert is gone by then).
  void RaiseEarnedRewardFromNetworkThread(AdReward reward, std::weak_ptr<Advert> self);

 private:
  const AdKind kind_;
  const std::string unitId_;
  MainQueue* queue_;
  mutable std::mutex mutex_;
  AdLoadState state_ = AdLoadState::Created;
};

// What the game calls on the advertising SDK.
class AdNetwork {
 public:
  virtual ~AdNetwork() = default;
  // Repeatable; later calls are harmless. `done` runs on the frame loop's thread.
  virtual void Initialize(std::function<void()> done) = 0;
  virtual std::shared_ptr<Advert> CreateBanner(const std::string& unitId, BannerSize size,
                                               BannerPosition position) = 0;
  // Interstitial or rewarded.
  virtual std::shared_ptr<Advert> CreateAdvert(AdKind kind, const std::string& unitId) = 0;
  // Loads an empty request in the background; a failure is silent (the state tells).
  virtual void Load(const std::shared_ptr<Advert>& advert) = 0;
  // Shows a loaded interstitial or rewarded advert over the game. False, and nothing shown,
  // when it has not loaded or another advert is showing.
  virtual bool Show(const std::shared_ptr<Advert>& advert) = 0;
};

// The stand-in network. Unit ids read "sim/<kind>/<name>" (kind: banner, interstitial,
// rewarded); any other id, or one of another kind, fails its loads.
//
// Auto mode (the default): a request loads `loadDelay` seconds of game time after it was made
// (or fails, with `failLoads`); a shown advert plays for its length, a rewarded one then earns
// its reward, and it closes itself. Manual mode: requests wait for LoadNext, a shown advert
// waits for GrantReward and Close. Either way the player may close an advert once it can be
// closed (`closableAfter` seconds in auto mode, at once in manual mode); a rewarded advert
// closed before its end earns nothing.
class SimulatedAds final : public AdNetwork {
 public:
  struct Settings {
    double loadDelay = 0.5;
    bool failLoads = false;
    double interstitialSeconds = 3.0;
    double rewardedSeconds = 5.0;
    double closableAfter = 1.0;
  };

  explicit SimulatedAds(Engine& engine);
  ~SimulatedAds() override;

  void Initialize(std::function<void()> done) override;
  std::shared_ptr<Advert> CreateBanner(const std::string& unitId, BannerSize size, BannerPosition position) override;
  std::shared_ptr<Advert> CreateAdvert(AdKind kind, const std::string& unitId) override;
  void Load(const std::shared_ptr<Advert>& advert) override;
  bool Show(const std::shared_ptr<Advert>& advert) override;

  Settings settings;
  void SetManual(bool manual);
  bool manual() const { return manual_; }

  // Manual control. Each answers "" when done, else the reason nothing happened.
  std::string LoadNext(bool succeed);  // the oldest pending request
  std::string GrantReward();           // the showing rewarded advert, watched to the end
  std::string Close();                 // the showing advert, as the player closes it

  // What is there, for dumps, tests and the renderer.
  int initializeCount() const { return initializeCount_; }
  std::shared_ptr<Advert> banner() const { return banner_; }
  std::vector<std::shared_ptr<Advert>> Pending() const;
  std::vector<std::shared_ptr<Advert>> Loaded() const;
  struct Showing {
    std::shared_ptr<Advert> advert;
    double elapsed = 0;
    bool canClose = false;
    bool rewardEarned = false;
  };
  // Null while nothing shows.
  const Showing* showing() const { return showing_.advert ? &showing_ : nullptr; }
  // Seconds until the showing advert may be closed (0 once it may), and how long it plays
  // before it ends by itself (0 in manual mode, where it plays until closed).
  double ClosableIn() const;
  double ShowingLength() const;
  Json Describe() const;

  // The overlay object ended with its scene: the advert is gone from the screen, unrewarded.
  void OverlayGone(const AdOverlay* overlay);

 private:
  struct Request {
    std::weak_ptr<Advert> advert;
    double due = 0;
  };
  void Keep(const std::shared_ptr<Advert>& advert);
  void Complete(const std::shared_ptr<Advert>& advert, bool succeed);
  void EnsureTick();
  void Tick();
  void EndShowing(bool destroyOverlay);
  bool Succeeds(const Advert& advert) const;
  // Runs `job` on the network's thread and waits for it, so runs stay repeatable.
  void OnNetworkThread(std::function<void()> job);
  void StartWorker();  // with jobMutex_ held
  void Refresh();  // the showing advert's elapsed time and closability

  Engine* engine_;
  bool manual_ = false;
  int initializeCount_ = 0;
  bool tickPosted_ = false;
  std::shared_ptr<Advert> banner_;
  std::vector<std::weak_ptr<Advert>> adverts_;
  std::vector<Request> requests_;
  Showing showing_;
  double shownAt_ = 0;
  Ref<AdOverlay> overlay_;

  std::mutex jobMutex_;
  std::condition_variable jobCv_;
  std::deque<std::function<void()>> jobs_;
  uint64_t submitted_ = 0, finished_ = 0;
  bool stop_ = false;
  bool noThread_ = false;  // no threads to be had (a web build without them): work runs in place
  std::thread worker_;
};

// The advert shown over the game: an object in the scene that a frontend draws and the player
// closes. It ends with its advert (or with the scene, which takes the advert off the screen).
class AdOverlay : public Component {
 public:
  // What the renderer reads. An overlay that no network shows (one written into a scene
  // file) is not an advert on show.
  bool onShow() const { return network_ && network_->showing(); }
  AdKind kind() const { return kind_; }
  const std::string& unitId() const { return unitId_; }
  bool canClose() const;
  bool rewardEarned() const;
  // Seconds on show, and until the player may close it (0 once closable): the countdown.
  double elapsed() const;
  double closableIn() const;
  // How long the advert plays before it ends by itself; 0 when it plays until closed.
  double length() const;
  // The player's close; false, and nothing closed, while it cannot be closed yet.
  bool Close();

  void OnDestroy() override;

 private:
  friend class SimulatedAds;
  SimulatedAds* network_ = nullptr;
  AdKind kind_ = AdKind::Interstitial;
  std::string unitId_;
};

// The engine's advertising service: the simulated network unless a frontend installs a real one.
class Ads {
 public:
  static AdNetwork& Of(Engine& engine);
  // Null when the network in use is not the simulated one.
  static SimulatedAds* Simulated(Engine& engine);
  static void Use(Engine& engine, std::unique_ptr<AdNetwork> network);

 private:
  std::unique_ptr<AdNetwork> network_;
};

}  // namespace sf
