#include "flow/coin_controller.h"

#include <limits>
#include <string>

#include "flow/keys.h"
#include "platform/reflect/reflect.h"
#include "platform/store/store.h"

namespace sf {

SF_RECORD(CoinController) { CoinController::Describe(t); }

void CoinController::Describe(TypeBuilder<CoinController>& t) {
  t.Field("totalCoin", &CoinController::totalCoin_);
  t.Field("currentCoint", &CoinController::currentCoint);
  t.Field("totalCoinTexts", &CoinController::totalCoinTexts);
  t.Field("currentCoinText", &CoinController::currentCoinText);
  t.Field("currentCoinPrefix", &CoinController::currentCoinPrefix);
}

namespace {
// Coin sums are worked out in 64 bits and pinned to the 32-bit range: a player who piles up
// more than two billion coins keeps the most the store can hold instead of wrapping negative.
int32_t Saturate(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}
}  // namespace

CoinController& CoinController::Start() {
  currentCoint = 0;
  if (store_ && !store_->HasKey(keys::coin)) store_->SetInt(keys::coin, 0);
  return WriteCurrentCoin().WriteTotalCoin();
}

int32_t CoinController::getTotalCoin() const { return store_ ? store_->GetInt(keys::coin) : 0; }

// A negative amount would turn each of these around (adding takes away, multiplying flips the
// sign, spending pays the player), so it is refused and the wallet stays as it was.
CoinController& CoinController::AddCoin(int32_t coin) {
  if (coin < 0) return *this;
  currentCoint = Saturate(int64_t{currentCoint} + coin);
  return *this;
}

CoinController& CoinController::MultiCoin(int32_t coin) {
  if (coin < 0) return *this;
  currentCoint = Saturate(int64_t{currentCoint} * coin);
  return *this;
}

CoinController& CoinController::WriteCurrentCoin() {
  if (Text* text = currentCoinText.Get()) text->SetText(currentCoinPrefix + std::to_string(currentCoint));
  return *this;
}

CoinController& CoinController::WriteTotalCoin() {
  // A fresh read for each label: a listener of one label cannot make the next one stale.
  for (const Ref<Text>& label : totalCoinTexts)
    if (Text* text = label.Get()) text->SetText("$" + std::to_string(getTotalCoin()));
  return *this;
}

CoinController& CoinController::SaveCoin() {
  if (!store_) return *this;
  int32_t t = Saturate(int64_t{getTotalCoin()} + currentCoint);
  // Store first: when a write fails (the file store throws), the pending coins are still held.
  store_->SetInt(keys::coin, t);
  totalCoin_ = t;
  currentCoint = 0;
  return *this;
}

bool CoinController::MoneyEnough(int32_t value) const { return getTotalCoin() >= value; }

CoinController& CoinController::SpendCoin(int32_t value) {
  if (!store_ || value < 0 || !MoneyEnough(value)) return *this;
  int64_t left = int64_t{getTotalCoin()} - value;
  if (left < 0) left = 0;
  int32_t t = Saturate(left);
  store_->SetInt(keys::coin, t);
  totalCoin_ = t;
  if (value > 0 && onSpent) onSpent();
  return *this;
}

}  // namespace sf
