/*
 * Makes the adverts through the engine's ad service and shows each one only after it has loaded.
 * The constructor creates the advert for its format, Request starts the load, and Show waits frame
 * by frame, so Request has to come first. The banner component creates and loads its own advert in
 * one step.
 */
#include "economy/advertisement.h"

#include "flow/ads_id.h"
#include "platform/core/engine.h"
#include "platform/reflect/reflect.h"

namespace sf {

SF_COMPONENT(BannerAds, Component) {
  t.StateOf("bannerView", [](const BannerAds& b) { return b.bannerView ? b.bannerView->unitId() : std::string(); });
  t.Op("RequestBanner", &BannerAds::RequestBanner);
}

AdvertisementOf::AdvertisementOf(Engine& engine, AdKind kind) : network_(&Ads::Of(engine)) {
  network_->Initialize(nullptr);
  // Every kind other than Rewarded takes the interstitial unit id.
  const std::string unit =
      kind == AdKind::Rewarded ? AdsID::getRewardedID(engine) : AdsID::getInterstitialID(engine);
  advertisement = network_->CreateAdvert(kind, unit);
}

InterstitialAdvertisement::InterstitialAdvertisement(Engine& engine)
    : AdvertisementOf(engine, AdKind::Interstitial) {}

RewardedAdvertisement::RewardedAdvertisement(Engine& engine) : AdvertisementOf(engine, AdKind::Rewarded) {}

void AdvertisementOf::Request() { network_->Load(advertisement); }

Routine AdvertisementOf::Show() { return ShowWhenLoaded(network_, advertisement); }

// Holds its own share of the advert, so the routine never outlives what it shows.
Routine AdvertisementOf::ShowWhenLoaded(AdNetwork* network, std::shared_ptr<Advert> advert) {
  while (!advert->IsLoaded()) co_await EndOfFrame{};
  // Reached only once IsLoaded is true; until then the loop gives way at each end of frame.
  network->Show(advert);
}

void BannerAds::Start() {
  AdNetwork& network = Ads::Of(engine());
  network.Initialize(nullptr);
  RequestBanner();
}

void BannerAds::RequestBanner() {
  AdNetwork& network = Ads::Of(engine());
  bannerView = network.CreateBanner(AdsID::getBannerID(engine()), BannerSize{}, BannerPosition::Bottom);
  network.Load(bannerView);
}

}  // namespace sf
