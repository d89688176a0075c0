/*
 * Turns the authored ranges into a shuffled list of drawn offers and walks through them until one
 * is taken. Start draws the offers through Shake, then prepares the adverts and wires the buttons;
 * Next moves offerCounter along the list. The amount on show is held in activeOffer, which Next,
 * SetHighestOffer and SetDoubleOffer replace and Earn pays out. The best and double paths wait for
 * an earned reward, while ShowAcceptAds pays at once. Both ways of taking the money call Earn
 * before Close, and closed_ then turns late rewards away.
 */
#include "economy/bid_controller.h"

#include <limits>

#include "flow/keys.h"
#include "flow/scene_control.h"
#include "flow/ui_manager.h"
#include "platform/core/engine.h"
#include "platform/core/random.h"
#include "platform/reflect/reflect.h"
#include "platform/store/store.h"

namespace sf {

SF_RECORD(RandomBid) {
  t.Field("info", &RandomBid::info);
  t.Field("max", &RandomBid::max);
  t.Field("min", &RandomBid::min);
}

SF_RECORD(Buttons) {
  t.Field("accept", &Buttons::accept);
  t.Field("finalyAccept", &Buttons::finalyAccept);
  t.Field("next", &Buttons::next);
  t.Field("best", &Buttons::best);
  t.Field("doubleBtn", &Buttons::doubleBtn);
}

SF_RECORD(BidTexts) {
  t.Field("bidValue", &BidTexts::bidValue);
  t.Field("remainingOffer", &BidTexts::remainingOffer);
}

SF_COMPONENT(BidController, Component) {
  t.Field("tenderOffers", &BidController::tenderOffers);
  t.Field("remainingGroup", &BidController::remainingGroup);
  t.Field("finalyBtnGroup", &BidController::finalyBtnGroup);
  t.Field("buttons", &BidController::buttons);
  t.Field("texts", &BidController::texts);
  t.Field("adsLoadingPanel", &BidController::adsLoadingPanel);
  t.Field("counterPrefix", &BidController::counterPrefix);
  t.Field("counterJoin", &BidController::counterJoin);
  t.Field("onDoubled", &BidController::onDoubled);
  t.Field("onClose", &BidController::onClose);
  t.Field("buyer", &BidController::buyer);
  t.Field("buyerPictures", &BidController::buyerPictures);
  // The running state is registered through getters that take a const controller and return
  // copies, so no member pointer for writing it is handed over as it is for the fields above.
  t.StateOf("isEarn", [](const BidController& b) { return b.isEarn; });
  t.StateOf("activeOffer", [](const BidController& b) { return b.activeOffer; });
  t.StateOf("offers", [](const BidController& b) { return b.offers; });
  t.StateOf("keepId", [](const BidController& b) { return b.keepId; });
  t.StateOf("length", [](const BidController& b) { return b.length; });
  t.StateOf("offerCounter", [](const BidController& b) { return b.offerCounter; });
  t.StateOf("highestOffer", [](const BidController& b) { return b.highestOffer; });
  t.Op("Shake", &BidController::Shake);
  t.Op("Next", &BidController::Next);
  t.Op("SetHighestOffer", &BidController::SetHighestOffer);
  t.Op("SetDoubleOffer", &BidController::SetDoubleOffer);
  t.Op("BestBtnProgress", &BidController::BestBtnProgress);
  t.Op("Earn", &BidController::Earn);
  t.Op("Close", &BidController::Close);
  t.Op("ShowAcceptAds", &BidController::ShowAcceptAds);
  t.Op("ShowBestAds", &BidController::ShowBestAds);
  t.Op("ShowDoubleAds", &BidController::ShowDoubleAds);
  t.Op("WriteOfferValue", &BidController::WriteOfferValue);
  t.Op("OpenAdLoadingPanel", &BidController::OpenAdLoadingPanel);
  t.Op("CloseAdLoadingPanel", &BidController::CloseAdLoadingPanel);
  t.Op("DoubleBtnProgress", &BidController::DoubleBtnProgress);
}

namespace {
// Offers are authored 32-bit amounts; raising and doubling them saturates instead of wrapping.
int32_t Saturate(int64_t v) {
  // The caller computes in 64 bits and narrows only here: doubling 1,500,000,000 gives
  // 3,000,000,000, which becomes 2,147,483,647 instead of a negative amount.
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}
void SetShown(const Ref<Button>& button, bool on) {
  if (Button* b = button.Get()) b->gameObject().SetActive(on);
}
}  // namespace

int32_t RandomBid::getRandom(Random& random) const { return random.Range(min, max); }

BidTexts& BidTexts::WriteBidValue(const std::string& text) {
  if (Text* t = bidValue.Get()) t->SetText(text);
  return *this;
}

BidTexts& BidTexts::WriteRemaininOffer(const std::string& text) {
  if (Text* t = remainingOffer.Get()) t->SetText(text);
  return *this;
}

// The number is counted from 1 while offerCounter is counted from 0, so callers add one.
void BidController::WriteCounter(int32_t shown) {
  texts.WriteRemaininOffer(counterPrefix + std::to_string(shown) + counterJoin + std::to_string(length));
}

void BidController::WriteOffer() { texts.WriteBidValue("$" + std::to_string(activeOffer)); }

// The first drawn amount picks the starting picture and place steps on from it, wrapping at the
// end. With 4 pictures and a first offer of 150, place 0 shows picture 2, place 1 picture 3 and
// place 2 picture 0. A first offer of -3 leaves remainder -3, which adding 4 turns into 1.
void BidController::ShowBuyer(int32_t place) {
  Image* image = buyer.Get();
  if (!image || buyerPictures.empty()) return;
  const int64_t n = static_cast<int64_t>(buyerPictures.size());
  const int64_t first = offers.empty() ? 0 : offers.front();
  // Amounts are never negative when authored so, but a negative one must not index before the list.
  const int64_t at = (((first % n) + n) % n + place) % n;
  image->SetSprite(buyerPictures[static_cast<size_t>(at)]);
}

void BidController::Start() {
  // Must come first: it fills offers and length, which everything below reads.
  Shake();
  offerCounter = 0;
  // Without ranges there is no offer to show; with one the first offer is already the last.
  activeOffer = offers.empty() ? 0 : offers.front();
  WriteCounter(offers.empty() ? 0 : 1);
  WriteOffer();
  ShowBuyer(0);
  // Next returns early when there is no further offer, so with a single one it would never swap
  // these buttons; the swap has to happen here.
  if (length <= 1) {
    SetShown(buttons.next, false);
    SetShown(buttons.best, true);
  }

  Engine& e = engine();
  // Each rewarded advert has its own listener, so the advert that was watched decides whether the
  // offer is doubled or raised. The listeners are attached before the request goes out.
  doubleAdvertisement = std::make_unique<RewardedAdvertisement>(e);
  // A reward that arrives once the screen has closed (the money already taken) pays nothing.
  doubleAdvertisement->onUserEarnedReward().AddListener(this, "SetDoubleOffer", [this](const AdReward&) {
    if (!closed_) SetDoubleOffer();
  });
  doubleAdvertisement->Request();
  bestAdvertisement = std::make_unique<RewardedAdvertisement>(e);
  bestAdvertisement->onUserEarnedReward().AddListener(this, "SetHighestOffer", [this](const AdReward&) {
    if (!closed_) SetHighestOffer();
  });
  bestAdvertisement->Request();
  claimAdvertisement = std::make_unique<InterstitialAdvertisement>(e);
  claimAdvertisement->Request();

  if (Button* next = buttons.next.Get()) next->onClick.AddListener(this, "Next", [this] { Next(); });
  if (UIManager* hub = UIManager::Instance()) {
    // The click handler keeps a Ref rather than the raw pointer, so a hub that has gone by the
    // time of the click is skipped.
    Ref<UIManager> at(hub);
    for (Button* b : {buttons.finalyAccept.Get(), buttons.doubleBtn.Get()})
      if (b) b->onClick.AddListener(hub, "StartCheckProgress", [at] {
          if (UIManager* h = at.Get()) h->StartCheckProgress();
        });
  }
}

// Draws without replacement: each pass picks one of the ranges left, takes an amount from it and
// erases it, so every range gives exactly one offer. The loop bound is length, fixed beforehand,
// because tenderOffers shrinks on each pass. A second call would find no ranges and leave no
// offers.
void BidController::Shake() {
  Random& random = engine().Service<Random>();
  length = static_cast<int32_t>(tenderOffers.size());
  offers.clear();
  for (int32_t i = 0; i < length; ++i) {
    keepId = random.Range(0, static_cast<int32_t>(tenderOffers.size()));
    offers.push_back(tenderOffers[static_cast<size_t>(keepId)].getRandom(random));
    tenderOffers.erase(tenderOffers.begin() + keepId);
  }
  // The search starts from the value highestOffer already has, 0 at first; offers of 80, 200 and
  // 150 make it 200.
  for (int32_t offer : offers)
    if (offer > highestOffer) highestOffer = offer;
}

void BidController::Next() {
  // Past the last offer there is nothing further to show.
  if (offerCounter + 1 >= length) return;
  ++offerCounter;
  if (offerCounter < length) WriteCounter(offerCounter + 1);
  // The last offer swaps the next button for the best one. With 5 offers this happens when
  // offerCounter reaches 4 and the counter shows 5.
  if (offerCounter >= length - 1) {
    SetShown(buttons.next, false);
    SetShown(buttons.best, true);
    WriteCounter(offerCounter + 1);
  }
  activeOffer = offers[static_cast<size_t>(offerCounter)];
  WriteOffer();
  ShowBuyer(offerCounter);
}

void BidController::SetHighestOffer() {
  // Adds a random part of up to half the highest offer, the upper bound excluded: 200 becomes 200
  // to 299. The base is highestOffer, not the amount on show, and the sum is made in 64 bits
  // before it is clamped.
  activeOffer = Saturate(int64_t{highestOffer} + engine().Service<Random>().Range(0, highestOffer / 2));
  WriteOffer();
  ShowBuyer(length);
  BestBtnProgress();
}

void BidController::BestBtnProgress() {
  if (GameObject* g = finalyBtnGroup.Get()) g->SetActive(true);
  SetShown(buttons.accept, false);
  if (GameObject* g = remainingGroup.Get()) g->SetActive(false);
  SetShown(buttons.best, false);
}

// The order matters: the doubled amount is in activeOffer before onDoubled runs, so a handler that
// calls WriteOfferValue writes the new figure, and Earn then credits that same figure.
void BidController::SetDoubleOffer() {
  activeOffer = Saturate(int64_t{activeOffer} * 2);
  WriteOffer();
  onDoubled.Invoke();
  Earn();
  Close();
}

// Without a hub nothing is stored or credited. A hub without a scene control still gets the money,
// but the next level is not saved.
void BidController::Earn() {
  UIManager* hub = UIManager::Instance();
  if (!hub) return;
  if (SceneControl* sc = hub->sceneControl.Get()) engine().store().SetInt(keys::levelId, sc->nextLevelId());
  hub->SetEarnMoney(activeOffer);
  hub->AddCoin(activeOffer);
}

void BidController::Close() {
  // Set before the hub flag and the onClose handlers, so a reward raised from here on finds the
  // screen closed.
  closed_ = true;
  if (UIManager* hub = UIManager::Instance()) hub->isEarn = true;
  gameObject().SetActive(false);
  onClose.Invoke();
}

void BidController::ShowAcceptAds() {
  // The routine's first step shows an interstitial that has loaded; one that has not is never
  // shown, since closing the screen ends the routine.
  if (claimAdvertisement) StartRoutine(claimAdvertisement->Show());
  Earn();
  Close();
}

// Only starts the advert; the offer is raised by the listener attached in Start, if the reward is
// earned. The routine runs on this component, so closing the screen ends the wait.
void BidController::ShowBestAds() {
  if (bestAdvertisement) StartRoutine(bestAdvertisement->Show());
}

void BidController::ShowDoubleAds() {
  if (doubleAdvertisement) StartRoutine(doubleAdvertisement->Show());
}

void BidController::WriteOfferValue(GameObject* label) {
  if (!label) return;
  if (Text* t = label->GetComponent<Text>()) t->SetText("$" + std::to_string(activeOffer));
}

}  // namespace sf
