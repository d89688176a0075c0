#pragma once
// The event records a hub announces a level's moments through. Invoking a list runs its
// authored listeners, then the run-time ones; a list nobody authored or joined does nothing.
#include "platform/core/events.h"

namespace sf {

// The end of a level: defaultEnd fires at every end, before the specific list.
struct EndGameEvents {
  EventList<> defaultEnd;
  EventList<> win;
  EventList<> lose;

  void InvokeWin() const;
  void InvokeLose() const;
  void InvokeDefaultEnd() const;
};

struct GameEvents {
  EventList<> onLoadScene;
  EventList<> onStartGame;
  EventList<> onCompletePaint;
  EndGameEvents endEvents;

  void InvokeLoadScene() const { onLoadScene.Invoke(); }
  void InvokeStartGame() const { onStartGame.Invoke(); }
  void InvokeOnCompletePaint() const { onCompletePaint.Invoke(); }
  void InvokeWin() const { endEvents.InvokeWin(); }
  void InvokeLose() const { endEvents.InvokeLose(); }
};

}  // namespace sf
