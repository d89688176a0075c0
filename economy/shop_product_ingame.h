#pragma once
// The bought looks in the scene: a look component on the background, the ground or the table
// listens, while it is enabled, to its shelf's announcements in the interface hub's
// UpgradeEvents and puts the announced material into one slot of its renderer.
#include <cstdint>
#include <memory>
#include <vector>

#include "flow/ui_events.h"
#include "platform/core/object.h"
#include "platform/ui/display.h"

namespace sf {

class ShopProductIngame : public Component {
 public:
  Ref<MeshRenderer> render;
  int32_t materialIndex = 0;
  std::vector<std::shared_ptr<Material>> materials;  // the renderer's list as last read and written

  void ChangeFromShop(std::shared_ptr<Material> material);
  void OnEnable() override;
  void OnDisable() override;

 protected:
  virtual Notification<std::shared_ptr<Material>> UpgradeEvents::*Channel() const = 0;
};

class BackgroundInGame final : public ShopProductIngame {
 protected:
  Notification<std::shared_ptr<Material>> UpgradeEvents::*Channel() const override {
    return &UpgradeEvents::onChangeBackground;
  }
};

class GroundInGame final : public ShopProductIngame {
 protected:
  Notification<std::shared_ptr<Material>> UpgradeEvents::*Channel() const override {
    return &UpgradeEvents::onChangeGround;
  }
};

class TableInGame final : public ShopProductIngame {
 protected:
  Notification<std::shared_ptr<Material>> UpgradeEvents::*Channel() const override {
    return &UpgradeEvents::onChangeTable;
  }
};

}  // namespace sf
