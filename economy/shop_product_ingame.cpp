/*
 * Puts an announced material into one slot of a mesh renderer. OnEnable subscribes to the hub list
 * that the subclass's Channel() picks, each announcement runs ChangeFromShop, and OnDisable
 * unsubscribes with the same owner and name. Without a hub, both return without doing anything.
 */
#include "economy/shop_product_ingame.h"

#include "flow/ui_manager.h"
#include "platform/core/engine.h"
#include "platform/reflect/reflect.h"

namespace sf {

namespace {
template <class L>
void DescribeLook(TypeBuilder<L>& t) {
  // The fields are inherited, so &L::render has the base class's member type; the cast makes it a
  // member of L.
  t.Field("render", static_cast<Ref<MeshRenderer> L::*>(&L::render));
  t.Field("materialIndex", static_cast<int32_t L::*>(&L::materialIndex));
  t.StateOf("materials", [](const L& l) {
    std::vector<std::string> paths;
    for (const auto& m : l.materials) paths.push_back(m ? m->path : std::string());
    return paths;
  });
}
}  // namespace

SF_COMPONENT(BackgroundInGame, Component) { DescribeLook(t); }
SF_COMPONENT(GroundInGame, Component) { DescribeLook(t); }
SF_COMPONENT(TableInGame, Component) { DescribeLook(t); }

void ShopProductIngame::ChangeFromShop(std::shared_ptr<Material> material) {
  MeshRenderer* renderer = render.Get();
  if (!renderer) return;
  materials = renderer->materials;
  // The sign test comes first because the cast would turn -1 into a huge size. With 2 slots, 0 and
  // 1 pass and 2 is refused.
  if (materialIndex < 0 || static_cast<size_t>(materialIndex) >= materials.size()) {
    // An authored slot the renderer does not have: say so once per announcement, change nothing.
    engine().Log(TypeName() + " on '" + gameObject().Path() + "': materialIndex " + std::to_string(materialIndex) +
                 " names no slot of its renderer (" + std::to_string(materials.size()) + " slots)");
    return;
  }
  // Copied here before the next line moves the pointer away.
  materials[static_cast<size_t>(materialIndex)] = material;
  renderer->SetMaterial(materialIndex, std::move(material));
}

void ShopProductIngame::OnEnable() {
  UIManager* hub = UIManager::Instance();
  if (!hub) return;
  (hub->events.upgrade.*Channel()).AddListener(this, "ChangeFromShop", [this](std::shared_ptr<Material> m) {
    ChangeFromShop(std::move(m));
  });
}

void ShopProductIngame::OnDisable() {
  UIManager* hub = UIManager::Instance();
  if (!hub) return;
  (hub->events.upgrade.*Channel()).RemoveListener(this, "ChangeFromShop");
}

}  // namespace sf
