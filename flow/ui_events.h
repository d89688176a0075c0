#pragma once
// The interface hub's event records: its copy of the game lists, and the shop notifications
// that tell the scene which background, ground and table look is in use.
#include <memory>

#include "flow/game_events.h"
#include "platform/core/events.h"

namespace sf {

class Material;  // the rendering facility's material asset

// Filled only at run time: the look components join and leave, the upgrade shelves announce.
// Each carries the material now in use.
struct UpgradeEvents {
  using OnChangeBackground = Notification<std::shared_ptr<Material>>;
  using OnChangeGround = Notification<std::shared_ptr<Material>>;
  using OnChangeTable = Notification<std::shared_ptr<Material>>;

  OnChangeBackground onChangeBackground;
  OnChangeGround onChangeGround;
  OnChangeTable onChangeTable;
};

struct UIEvents {
  GameEvents game;  // invoked by the game hub through the interface hub
  UpgradeEvents upgrade;
};

}  // namespace sf
