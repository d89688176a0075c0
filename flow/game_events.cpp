/*
 * Registers the event records and fires the end-of-game lists; a win or a loss also fires
 * defaultEnd, which can be fired alone.
 */
#include "flow/game_events.h"

#include "platform/reflect/reflect.h"

namespace sf {

SF_RECORD(EndGameEvents) {
  t.Field("defaultEnd", &EndGameEvents::defaultEnd);
  t.Field("win", &EndGameEvents::win);
  t.Field("lose", &EndGameEvents::lose);
}

SF_RECORD(GameEvents) {
  t.Field("onLoadScene", &GameEvents::onLoadScene);
  t.Field("onStartGame", &GameEvents::onStartGame);
  t.Field("onCompletePaint", &GameEvents::onCompletePaint);
  t.Field("endEvents", &GameEvents::endEvents);
}

// The shared defaultEnd list is invoked ahead of the specific one; InvokeLose keeps the same
// order.
void EndGameEvents::InvokeWin() const {
  defaultEnd.Invoke();
  win.Invoke();
}

void EndGameEvents::InvokeLose() const {
  defaultEnd.Invoke();
  lose.Invoke();
}

void EndGameEvents::InvokeDefaultEnd() const { defaultEnd.Invoke(); }

}  // namespace sf
