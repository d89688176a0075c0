#pragma once
// A coin pickup in the scene: any collider entering its volume fires whenGetCoin.
#include "platform/core/events.h"
#include "platform/core/object.h"

namespace sf {

class Coin : public Component {
 public:
  EventList<> whenGetCoin;

  void OnContactEnter(Collider&) override { whenGetCoin.Invoke(); }
};

}  // namespace sf
