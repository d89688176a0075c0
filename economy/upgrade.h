#pragma once
// The upgrade shelves: each sells the looks of one part of the level (background, ground,
// table) in a fixed order. Product 0 is the starting look and is given away; the others are
// bought one after another, with saved coins (background, ground) or for a watched rewarded
// advert (table). Whenever a shelf settles the look in use it announces its material through
// the interface hub's UpgradeEvents, which the look components listen to.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "economy/advertisement.h"
#include "economy/product.h"
#include "flow/ui_events.h"
#include "platform/core/object.h"
#include "platform/ui/widgets.h"

namespace sf {

template <class T>
class Upgrade : public Component {
 public:
  std::vector<std::shared_ptr<T>> productTables;  // in the order of sale; 0 is the starting look
  std::shared_ptr<T> activeProduct;               // in use
  std::shared_ptr<T> nextProduct;                 // for sale; empty once everything is bought
  Ref<GameObject> button;                         // the buy control
  Ref<Text> levelText;                            // "Level n" or "MAX"
  Ref<GameObject> arrow;                          // hidden once everything is bought
  Ref<Image> productImage;                        // the picture of the look for sale (in use at MAX)
  bool IsSell = false;                            // outcome of the latest purchase attempt
  Ref<Text> price;                                // "$" and the price of nextProduct
  int32_t ActiveId = 0;

  int32_t Count() const { return static_cast<int32_t>(productTables.size()); }
  bool isFinishUpgrade() const { return ActiveId >= Count(); }
  int32_t getActiveId() const { return ActiveId; }
  int32_t getNextActiveId() const { return Clamp(ActiveId + 1); }
  Upgrade& SetActiveId(int32_t activeId) {
    ActiveId = Clamp(activeId);
    return *this;
  }
  virtual void Sell() = 0;
  Upgrade& SetProductImage(const std::string& sprite) {
    if (Image* image = productImage.Get()) image->SetSprite(sprite);
    return *this;
  }
  Upgrade& SetPrice(int32_t _price) {
    if (Text* label = price.Get()) label->SetText("$" + std::to_string(_price));
    return *this;
  }

 protected:
  // 0 ... number of products - 1; 0 for a shelf without products.
  int32_t Clamp(int32_t id) const {
    const int32_t last = Count() - 1;
    return id > last ? (last < 0 ? 0 : last) : (id < 0 ? 0 : id);
  }
};

class UpgradeMaterial : public Upgrade<ProductMaterial> {
 public:
  std::string Path = "Shop/";  // the resources folder of the shelf's products

  // Shown in place of a buy control the saved coins cannot pay for: it takes the player's tap
  // (the control itself is drawn disabled and answers nothing) to say why. Optional.
  Ref<GameObject> shortOfCoins;

  void OnCreate() override;
  void Start() override;
  void Update() override;
  // Coins: buys nextProduct with the saved coins when they reach its price.
  void Sell() override;
  void LoadProducts();
  virtual void InvokeNewProductEvent() = 0;

 protected:
  // Whether the buy control pays with coins (the table shelf's pays with an advert).
  virtual bool PaysWithCoins() const { return true; }

 private:
  void ShowPicture(const ProductMaterial& product);
  // The buy control answers only when the saved coins reach the price.
  void ShowAffordable();
  int32_t shownTotal_ = -1;  // the saved coins ShowAffordable last saw

 protected:
  // Announces on one of the hub's notifications, when it exists and someone listens.
  void Announce(Notification<std::shared_ptr<Material>> UpgradeEvents::*which);
};

class UpgradeBackground final : public UpgradeMaterial {
 public:
  void InvokeNewProductEvent() override;
};

class UpgradeGround final : public UpgradeMaterial {
 public:
  void InvokeNewProductEvent() override;
};

class UpgradeTable final : public UpgradeMaterial {
 public:
  bool PaysWithCoins() const override { return false; }
  std::unique_ptr<RewardedAdvertisement> sellAdvertisement;

  void Start() override;
  // Shows the rewarded advert; the reward sells the next table.
  void Sell() override;
  void SuccessSell();
  void InvokeNewProductEvent() override;
};

// A texture shelf is not part of the game: it loads nothing and sells nothing.
class UpgradeTexture final : public Upgrade<ProductTexture> {
 public:
  void Sell() override {}
};

}  // namespace sf
