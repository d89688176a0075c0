/*
 * Registers Coin and exposes its whenGetCoin event list by name.
 */
#include "flow/coin.h"

#include "platform/reflect/reflect.h"

namespace sf {

SF_COMPONENT(Coin, Component) { t.Field("whenGetCoin", &Coin::whenGetCoin); }

}  // namespace sf
