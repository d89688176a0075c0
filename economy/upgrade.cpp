#include "economy/upgrade.h"

#include "flow/ui_manager.h"
#include "platform/content/content.h"
#include "platform/core/engine.h"
#include "platform/reflect/reflect.h"

namespace sf {

namespace {
template <class S>
void DescribeShelf(TypeBuilder<S>& t) {
  // The fields live in the generic base; the registry wants them as members of S.
  t.Field("button", static_cast<Ref<GameObject> S::*>(&S::button));
  t.Field("levelText", static_cast<Ref<Text> S::*>(&S::levelText));
  t.Field("arrow", static_cast<Ref<GameObject> S::*>(&S::arrow));
  t.Field("price", static_cast<Ref<Text> S::*>(&S::price));
  t.Field("productImage", static_cast<Ref<Image> S::*>(&S::productImage));
  t.StateOf("ActiveId", [](const S& s) { return s.ActiveId; });
  t.StateOf("IsSell", [](const S& s) { return s.IsSell; });
  t.StateOf("activeProduct", [](const S& s) { return s.activeProduct ? s.activeProduct->name : std::string(); });
  t.StateOf("nextProduct", [](const S& s) { return s.nextProduct ? s.nextProduct->name : std::string(); });
}
template <class S>
void DescribeMaterialShelf(TypeBuilder<S>& t) {
  DescribeShelf(t);
  t.Field("Path", static_cast<std::string S::*>(&S::Path));
  t.Field("shortOfCoins", static_cast<Ref<GameObject> S::*>(&S::shortOfCoins));
  t.Op("Sell", static_cast<void (S::*)()>(&S::Sell));
  t.Op("LoadProducts", static_cast<void (S::*)()>(&S::LoadProducts));
}
}  // namespace

SF_COMPONENT(UpgradeBackground, Component) { DescribeMaterialShelf(t); }
SF_COMPONENT(UpgradeGround, Component) { DescribeMaterialShelf(t); }
SF_COMPONENT(UpgradeTable, Component) {
  DescribeMaterialShelf(t);
  t.Op("SuccessSell", &UpgradeTable::SuccessSell);
}
SF_COMPONENT(UpgradeTexture, Component) {
  DescribeShelf(t);
  t.Op("Sell", &UpgradeTexture::Sell);
}

void UpgradeMaterial::OnCreate() {
  Engine& e = engine();
  productTables = e.Service<Resources>().LoadAll<ProductMaterial>(Path);
  // An empty folder is reported by the resources; the shelf then stays as authored and
  // announces nothing.
  if (productTables.empty()) return;
  Store& store = e.store();
  // The starting look is given away: priced 0, it becomes sold.
  productTables.front()->Load(store);
  productTables.front()->productData->Sell(0);
  for (auto& product : productTables) product->Load(store);
}

void UpgradeMaterial::Start() { LoadProducts(); }

void UpgradeMaterial::LoadProducts() {
  if (productTables.empty()) return;
  activeProduct.reset();
  nextProduct.reset();
  bool found = false;
  // Only products from index 1 on count: the starting look is in use whether or not it is
  // marked sold, and nothing past the first unsold product is offered.
  for (int32_t k = 1; k < Count(); ++k) {
    const auto& product = productTables[static_cast<size_t>(k)];
    if (!product->productData) product->Load(engine().store());
    if (product->productData->isSell()) continue;
    SetActiveId(k - 1);
    activeProduct = productTables[static_cast<size_t>(ActiveId)];
    nextProduct = productTables[static_cast<size_t>(getNextActiveId())];
    if (Text* label = levelText.Get()) label->SetText("Level " + std::to_string(k));
    found = true;
    break;
  }
  if (!found) {
    SetActiveId(Count() - 1);
    activeProduct = productTables.back();
    if (GameObject* b = button.Get()) b->SetActive(false);
    if (GameObject* a = arrow.Get()) a->SetActive(false);
    if (GameObject* cover = shortOfCoins.Get()) cover->SetActive(false);
    ShowPicture(*activeProduct);
    InvokeNewProductEvent();
    if (Text* label = levelText.Get()) label->SetText("MAX");
    return;
  }
  SetPrice(nextProduct->price);
  ShowPicture(*nextProduct);
  shownTotal_ = -1;
  ShowAffordable();
  InvokeNewProductEvent();
}

void UpgradeMaterial::Update() { ShowAffordable(); }

// The saved total moves under the shelf (a win saves the level's coins, another shelf
// spends), so the buy control follows it every frame; only a change touches the widgets.
void UpgradeMaterial::ShowAffordable() {
  if (!PaysWithCoins() || !nextProduct || !nextProduct->productData) return;
  UIManager* hub = UIManager::Instance();
  if (!hub) return;
  const int32_t total = hub->coinController.getTotalCoin();
  if (total == shownTotal_) return;
  shownTotal_ = total;
  const bool affordable = nextProduct->productData->isSell() || total >= nextProduct->productData->Price;
  if (GameObject* b = button.Get())
    if (Button* control = b->GetComponent<Button>()) control->SetInteractable(affordable);
  if (GameObject* cover = shortOfCoins.Get()) cover->SetActive(!affordable && button && button->activeSelf());
}

// The player sees what the buy control gets them; a full shelf shows the look it ended on.
void UpgradeMaterial::ShowPicture(const ProductMaterial& product) {
  SetProductImage(product.productData ? product.productData->Image.path : product.image.path);
}

void UpgradeMaterial::Sell() {
  if (!nextProduct || !nextProduct->productData) return;
  IsSell = nextProduct->productData->isSell();
  if (IsSell) return;
  UIManager* hub = UIManager::Instance();
  if (!hub) return;  // no wallet to pay from
  // Only the saved coins buy; the pending coins of the running level do not count.
  const int32_t total = hub->coinController.getTotalCoin();
  IsSell = nextProduct->productData->Sell(total);
  if (IsSell) hub->coinController.SpendCoin(nextProduct->productData->Price).WriteTotalCoin();
  LoadProducts();
}

void UpgradeMaterial::Announce(Notification<std::shared_ptr<Material>> UpgradeEvents::*which) {
  UIManager* hub = UIManager::Instance();
  if (!hub || !activeProduct || !activeProduct->productData) return;
  const auto& list = hub->events.upgrade.*which;
  if (list.Empty()) return;
  list.Invoke(activeProduct->productData->Product);
}

void UpgradeBackground::InvokeNewProductEvent() { Announce(&UpgradeEvents::onChangeBackground); }
void UpgradeGround::InvokeNewProductEvent() { Announce(&UpgradeEvents::onChangeGround); }
void UpgradeTable::InvokeNewProductEvent() { Announce(&UpgradeEvents::onChangeTable); }

void UpgradeTable::Start() {
  sellAdvertisement = std::make_unique<RewardedAdvertisement>(engine());
  sellAdvertisement->onUserEarnedReward().AddListener(this, "SuccessSell", [this](const AdReward&) { SuccessSell(); });
  sellAdvertisement->Request();
  LoadProducts();
}

void UpgradeTable::Sell() {
  // No coins: the price label still shows the authored price of the next table.
  if (sellAdvertisement) StartRoutine(sellAdvertisement->Show());
}

void UpgradeTable::SuccessSell() {
  if (!nextProduct || !nextProduct->productData) return;
  IsSell = nextProduct->productData->isSell();
  if (IsSell) return;
  nextProduct->productData->SetSellAdvertisement();
  LoadProducts();
}

}  // namespace sf
