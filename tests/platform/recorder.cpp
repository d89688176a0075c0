// Registration of the shared recording fixture. The macro is used outside namespace sf on
// purpose: test types live in their own namespace.
#include "tests/platform/recorder.h"

#include "platform/reflect/reflect.h"

namespace sftest {

SF_COMPONENT(Recorder, sf::Component) {
  t.Field("label", &Recorder::label);
  t.Field("target", &Recorder::target);
  t.Field("peer", &Recorder::peer);
  t.Field("onPing", &Recorder::onPing);
  t.Field("logUpdates", &Recorder::logUpdates);
  t.Op("Ping", &Recorder::Ping);
  t.Op("Pong", &Recorder::Pong);
  t.Op("TakeFloat", &Recorder::TakeFloat);
  t.Op("TakeInt", &Recorder::TakeInt);
  t.Op("TakeBool", &Recorder::TakeBool);
  t.Op("TakeString", &Recorder::TakeString);
  t.Op("TakeObject", &Recorder::TakeObject);
}

}  // namespace sftest
