/*
 * Registers materials and the drawable components with the reflection system, and holds the rules
 * for reading and changing their slots. A colour given to a slot goes into the renderer's own
 * override list, is preferred over the material's colour when read back, and is dropped when the
 * slot gets another material. Slot and weight indices are range-checked first, so a bad index
 * changes nothing and reads give a fallback.
 */
#include "platform/ui/display.h"

#include <cmath>
#include <utility>

#include "platform/reflect/reflect.h"
#include "platform/paint/texture_ref.h"

namespace sf {

SF_ASSET(Material, Asset) {
  t.Field("color", &Material::color);
  t.Field("texture", &Material::texture);
}

SF_COMPONENT(SpriteDisplay, Component) {
  t.Field("sprite", &SpriteDisplay::sprite);
  t.Field("size", &SpriteDisplay::size);
  t.Field("color", &SpriteDisplay::color);
}

SF_COMPONENT(MeshRenderer, Component) { t.Field("materials", &MeshRenderer::materials); }

SF_COMPONENT(MeshDisplay, MeshRenderer) {
  t.Field("mesh", &MeshDisplay::mesh);
  // A misnamed mesh would otherwise draw nothing, with one log line once the game runs.
  t.Check([](const MeshDisplay& d, ReadContext& ctx) {
    if (d.mesh.empty()) return;
    ctx.Push("mesh");
    ctx.ResolveResource("mesh", d.mesh);
    ctx.Pop();
  });
}

SF_COMPONENT(BlendShapeMesh, MeshRenderer) {
  t.Field("mesh", &BlendShapeMesh::mesh);
  t.Field("shapes", &BlendShapeMesh::shapes);
  t.Field("weights", &BlendShapeMesh::weights);
  // An empty base mesh is passed over, while each entry of `shapes` is resolved, even an empty
  // one. Every Push has its Pop, so the second shape is looked up under "shapes" then "1" and the
  // next one starts from "shapes" again.
  t.Check([](const BlendShapeMesh& d, ReadContext& ctx) {
    if (!d.mesh.empty()) {
      ctx.Push("mesh");
      ctx.ResolveResource("mesh", d.mesh);
      ctx.Pop();
    }
    ctx.Push("shapes");
    for (size_t i = 0; i < d.shapes.size(); ++i) {
      ctx.Push(std::to_string(i));
      ctx.ResolveResource("mesh", d.shapes[i]);
      ctx.Pop();
    }
    ctx.Pop();
  });
}

namespace {
// An empty list has no valid index, so callers need no separate check for it.
bool InRange(int index, size_t count) { return index >= 0 && static_cast<size_t>(index) < count; }
}  // namespace

bool MeshRenderer::SetMaterial(int slot, std::shared_ptr<Material> material) {
  if (!InRange(slot, materials.size())) return false;
  materials[static_cast<size_t>(slot)] = std::move(material);
  // The override list may be shorter than the materials, so the slot is checked again. Without the
  // reset the old colour would go on hiding the new material's.
  if (InRange(slot, colorOverrides_.size())) colorOverrides_[static_cast<size_t>(slot)].reset();
  return true;
}

std::shared_ptr<Material> MeshRenderer::GetMaterial(int slot) const {
  return InRange(slot, materials.size()) ? materials[static_cast<size_t>(slot)] : nullptr;
}

bool MeshRenderer::SetColor(Color c) { return SetColor(0, c); }

bool MeshRenderer::SetColor(int slot, Color c) {
  if (!InRange(slot, materials.size())) return false;
  // Slots added here hold no colour and still show their material's: with three materials,
  // colouring slot 2 first takes the list from 0 to 3 entries, only the last one set.
  if (colorOverrides_.size() < materials.size()) colorOverrides_.resize(materials.size());
  colorOverrides_[static_cast<size_t>(slot)] = c;
  return true;
}

Color MeshRenderer::GetColor(int slot) const {
  if (!InRange(slot, materials.size())) return Color::White();
  const auto i = static_cast<size_t>(slot);
  if (i < colorOverrides_.size() && colorOverrides_[i]) return *colorOverrides_[i];
  return materials[i] ? materials[i]->color : Color::White();
}

bool BlendShapeMesh::SetBlendShapeWeight(int index, float weight) {
  // The range comes from `weights`, not from `shapes`. Finite weights are stored unclamped, so 120
  // or -10 is kept as given.
  if (!InRange(index, weights.size()) || !std::isfinite(weight)) return false;
  weights[static_cast<size_t>(index)] = weight;
  return true;
}

float BlendShapeMesh::GetBlendShapeWeight(int index) const {
  return InRange(index, weights.size()) ? weights[static_cast<size_t>(index)] : 0.0f;
}

}  // namespace sf
