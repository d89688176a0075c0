#pragma once
// Shop products: an authored product table (the thing sold, its picture, its price) builds a
// product record when loaded; the record's sold state lives only in the store, under "sell"
// followed by the asset's name (sellRed), 1 for sold. Product names are unique across shelves.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "flow/keys.h"
#include "platform/paint/texture_ref.h"
#include "platform/reflect/asset.h"
#include "platform/store/store.h"
#include "platform/ui/display.h"

namespace sf {

template <class T>
class ProductData {
 public:
  ProductData(Store& store, std::string name, TextureRef image, int32_t _price, T product) : store_(&store) {
    Price = _price;
    Image = std::move(image);
    productName = std::move(name);
    SetProduct(std::move(product));
    Load();
  }

  std::string productName;
  T Product{};
  TextureRef Image;
  int32_t Price = 0;

  bool isSell() const { return store_->GetInt(SellDataName()) == 1; }
  std::string SellDataName() const { return keys::Sell(productName); }

  void Load() {
    if (!store_->HasKey(SellDataName())) SetSell(false);
  }
  ProductData& SetSell(bool _isSell) {
    store_->SetInt(SellDataName(), _isSell ? 1 : 0);
    return *this;
  }
  // `_price` is the money the buyer has; the caller pays.
  bool Sell(int32_t _price) {
    if (_price < Price) return false;
    SetSell(true);
    return true;
  }
  void SetSellAdvertisement() { SetSell(true); }
  void SetProduct(T product) { Product = std::move(product); }

 private:
  Store* store_;
};

template <class T>
class ProductTable : public Asset {
 public:
  std::optional<ProductData<T>> productData;  // empty until the first Load
  T product{};
  TextureRef image;
  int32_t price = 0;
  bool isSelll = false;  // the sold state as of the latest Load

  virtual ProductTable& Load(Store& store) {
    productData.emplace(store, name, image, price, product);
    isSelll = productData->isSell();
    return *this;
  }
  std::string Info() const {
    return "Product Name : " + name + ", Price : " + std::to_string(price) +
           ", IsSell : " + (productData && productData->isSell() ? "True" : "False");
  }
};

class ProductMaterial : public ProductTable<std::shared_ptr<Material>> {};
class ProductTexture : public ProductTable<TextureRef> {};
// A template object, named as scenes name templates ("#Chair"); no shelf sells these.
class ProductObject : public ProductTable<std::string> {};

}  // namespace sf
