/*
 * Picks the unit id for an advert format. Each getter goes through Units, which reads the AdUnits
 * asset on first use and keeps a copy in the AdsID service. The getter then chooses the test or
 * production id by isTest at the moment of the call, so flipping the switch needs no reload.
 */
#include "flow/ads_id.h"

#include "platform/content/content.h"
#include "platform/core/engine.h"
#include "platform/reflect/reflect.h"

namespace sf {

SF_ASSET(AdUnits, Asset) {
  t.Field("banner", &AdUnits::banner);
  t.Field("interstitial", &AdUnits::interstitial);
  t.Field("rewarded", &AdUnits::rewarded);
  t.Field("testBanner", &AdUnits::testBanner);
  t.Field("testInterstitial", &AdUnits::testInterstitial);
  t.Field("testRewarded", &AdUnits::testRewarded);
}

const AdUnits& AdsID::Units(Engine& engine) {
  AdsID& ids = engine.Service<AdsID>();
  if (!ids.units) {
    auto found = engine.Service<Resources>().LoadAll<AdUnits>(kFolder);
    if (found.empty()) {
      // Adverts without ids never load; the game goes on without them.
      engine.Log(std::string("AdsID: no AdUnits asset in ") + Resources::ResourcePath(kFolder) +
                 "; adverts have no unit ids");
      // An empty record still fills units, so later calls neither search the folder nor log again.
      ids.units = AdUnits{};
    } else {
      ids.units = *found.front();
    }
  }
  return *ids.units;
}

std::string AdsID::getBannerID(Engine& engine) {
  const AdUnits& u = Units(engine);
  return engine.Service<AdsID>().isTest ? u.testBanner : u.banner;
}

std::string AdsID::getInterstitialID(Engine& engine) {
  const AdUnits& u = Units(engine);
  return engine.Service<AdsID>().isTest ? u.testInterstitial : u.interstitial;
}

std::string AdsID::getRewardedID(Engine& engine) {
  const AdUnits& u = Units(engine);
  return engine.Service<AdsID>().isTest ? u.testRewarded : u.rewarded;
}

}  // namespace sf
