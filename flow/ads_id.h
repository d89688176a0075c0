#pragma once
// The advertising test switch and the six unit ids. The switch is one process-wide flag,
// false at start, written by the boot scene and read by the advert identifiers; it outlives
// scenes, so it is an engine service: engine().Service<AdsID>().isTest. The ids are
// configuration in the content folder: the AdUnits asset in resources/Ads/.
#include <optional>
#include <string>

#include "platform/reflect/asset.h"

namespace sf {

class Engine;

// A production and a test unit id for each advert format.
class AdUnits : public Asset {
 public:
  std::string banner, interstitial, rewarded;
  std::string testBanner, testInterstitial, testRewarded;
};

struct AdsID {
  bool isTest = false;
  // The ids in use; read from the content on first use (tests may set them).
  std::optional<AdUnits> units;

  static std::string getBannerID(Engine& engine);
  static std::string getInterstitialID(Engine& engine);
  static std::string getRewardedID(Engine& engine);

  // "Ads/": resources/Ads holds one AdUnits asset.
  static constexpr const char* kFolder = "Ads/";
  static const AdUnits& Units(Engine& engine);
};

}  // namespace sf
