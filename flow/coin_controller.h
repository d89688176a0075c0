#pragma once
// The coin wallet: the saved coins live in the store under "Coin", the coins earned in the
// running level are held apart as pending coins until a save folds them in. Operations update
// the record and return it so that label writes chain: SpendCoin(price).WriteTotalCoin().
// No operation redraws a label unless it says so.
#include <cstdint>
#include <string>
#include <functional>
#include <vector>

#include "platform/core/object.h"
#include "platform/ui/widgets.h"

namespace sf {

class Store;
template <class T>
class TypeBuilder;

class CoinController {
 public:
  int32_t currentCoint = 0;             // pending coins of the running level
  std::vector<Ref<Text>> totalCoinTexts;  // each shows "$" + saved coins; may be empty
  Ref<Text> currentCoinText;            // shows the pending coins as a plain number; may be absent
  std::string currentCoinPrefix;        // written before that number, so the figure says what it is

  CoinController() = default;
  explicit CoinController(Store& store) : store_(&store) {}
  // The hub binds its wallet to the engine's store on creation. An unbound wallet reads 0 and
  // stores nothing.
  void UseStore(Store& store) { store_ = &store; }

  CoinController& Start();
  int32_t getTotalCoin() const;
  CoinController& AddCoin(int32_t coin);
  CoinController& MultiCoin(int32_t coin);
  CoinController& WriteCurrentCoin();
  CoinController& WriteTotalCoin();
  CoinController& SaveCoin();
  bool MoneyEnough(int32_t value) const;
  CoinController& SpendCoin(int32_t value);

  int32_t totalCoin() const { return totalCoin_; }

  static void Describe(TypeBuilder<CoinController>& t);

  // Called after a spend took coins (a purchase); the interface hub sets it.
  std::function<void()> onSpent;

 private:
  int32_t totalCoin_ = 0;  // the last value this wallet stored under "Coin"
  Store* store_ = nullptr;
};

}  // namespace sf
