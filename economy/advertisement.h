#pragma once
// The advert wrappers and the banner: the thin layer between the screens that sell and the
// advertising service. A wrapper makes its advert object for the unit id of its format
// (production or test, by AdsID.isTest), loads it on Request, and Show() gives a routine that
// shows it as soon as it has loaded. Owners attach to the earned-reward notification
// themselves and start Show() on their own component, so the wait ends with them.
#include <memory>

#include "platform/ads/ads.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"

namespace sf {

class Engine;

template <class T>
class BaseAdvertisement {
 public:
  virtual ~BaseAdvertisement() = default;
  T advertisement;
  virtual void Request() = 0;
  virtual Routine Show() = 0;
};

// Both formats hold the service's advert object.
class AdvertisementOf : public BaseAdvertisement<std::shared_ptr<Advert>> {
 public:
  void Request() override;
  Routine Show() override;
  // The earned-reward notification of the advert object (rewarded adverts raise it).
  Notification<AdReward>& onUserEarnedReward() { return advertisement->onUserEarnedReward; }

 protected:
  AdvertisementOf(Engine& engine, AdKind kind);
  AdNetwork* network_;

 private:
  static Routine ShowWhenLoaded(AdNetwork* network, std::shared_ptr<Advert> advert);
};

class InterstitialAdvertisement final : public AdvertisementOf {
 public:
  explicit InterstitialAdvertisement(Engine& engine);
};

class RewardedAdvertisement final : public AdvertisementOf {
 public:
  explicit RewardedAdvertisement(Engine& engine);
};

// The bottom banner: made and loaded in the component's first frame; the service draws it
// once it has loaded and keeps it across scenes.
class BannerAds : public Component {
 public:
  std::shared_ptr<Advert> bannerView;
  std::shared_ptr<Advert> Interstitial;  // never set
  std::shared_ptr<Advert> rewarded;      // never set

  void Start() override;
  void RequestBanner();
};

}  // namespace sf
