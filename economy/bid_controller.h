#pragma once
// The bidding screen: sells the finished picture. It draws one offer from each authored price
// range, in a random order, shows them one at a time (counter 2/5, amount $150), raises the
// last to a best offer for a watched rewarded advert and can double that for another. Taking
// the money stores the next level, credits the pending coins and closes the screen, which
// lets the interface hub's earn check announce the win.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "economy/advertisement.h"
#include "platform/core/object.h"
#include "platform/ui/widgets.h"

namespace sf {

class Random;

// One price range: min included, max excluded.
struct RandomBid {
  std::string info;  // for the author; nothing reads it
  int32_t max = 0;
  int32_t min = 0;
  // min <= value < max; min when the range is empty.
  int32_t getRandom(Random& random) const;
};

struct Buttons {
  Ref<Button> accept;
  Ref<Button> finalyAccept;
  Ref<Button> next;
  Ref<Button> best;
  Ref<Button> doubleBtn;
};

struct BidTexts {
  Ref<Text> bidValue;        // the offer
  Ref<Text> remainingOffer;  // the counter
  BidTexts& WriteBidValue(const std::string& text);
  BidTexts& WriteRemaininOffer(const std::string& text);
};

class BidController : public Component {
 public:
  std::vector<RandomBid> tenderOffers;  // one range per offer; emptied by Shake
  Ref<GameObject> remainingGroup;
  Ref<GameObject> finalyBtnGroup;
  Buttons buttons;
  BidTexts texts;
  bool isEarn = false;  // nothing reads or writes it
  int32_t activeOffer = 0;
  std::vector<int32_t> offers;
  int32_t keepId = 0;
  int32_t length = 0;
  int32_t offerCounter = 0;
  int32_t highestOffer = 0;
  Ref<GameObject> adsLoadingPanel;  // never shown or hidden by the screen
  // The counter's words: prefix, the offer's number, join, the count ("Offer 2 of 5"); by
  // default it reads 2/5.
  std::string counterPrefix;
  std::string counterJoin = "/";
  // Runs when the doubled offer is taken, before the screen closes: the scene labels it.
  EventList<> onDoubled;
  // Runs when the screen closes: the scene puts its holder's pop-in away, which would
  // otherwise show the screen again if the money was taken while it was still popping in.
  EventList<> onClose;
  // Who makes the offer on show: `buyer` shows one of `buyerPictures`, the same one for the
  // same offer (each offer in turn the next buyer, from one picked by the first amount; the
  // best offer the buyer after the last). Without either, no buyer is shown.
  Ref<Image> buyer;
  std::vector<std::string> buyerPictures;
  std::unique_ptr<RewardedAdvertisement> bestAdvertisement;
  std::unique_ptr<RewardedAdvertisement> doubleAdvertisement;
  std::unique_ptr<InterstitialAdvertisement> claimAdvertisement;

  void Start() override;

  void Shake();
  void Next();
  void SetHighestOffer();
  void SetDoubleOffer();
  void BestBtnProgress();
  void Earn();
  void Close();
  void ShowAcceptAds();
  void ShowBestAds();
  void ShowDoubleAds();
  void WriteOfferValue(GameObject* label);
  void OpenAdLoadingPanel() {}
  void CloseAdLoadingPanel() {}
  void DoubleBtnProgress() {}

 private:
  bool closed_ = false;  // the money was taken: late advert rewards pay nothing
  void WriteCounter(int32_t shown);
  void WriteOffer();
  // The buyer of the offer in `place`: 0 to length - 1 for the drawn offers, length for the best.
  void ShowBuyer(int32_t place);
};

}  // namespace sf
