#pragma once
// What the renderer draws from: materials, sprite and mesh displays, mesh renderers with
// their material slots, and blend-shape weights. Headless they are plain state that tests
// and dumps read.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/reflect/asset.h"
#include "platform/paint/texture_ref.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace sf {

// A surface look shared by every renderer that names it; never changed at run time (a
// renderer's colour change stays on that renderer).
class Material : public Asset {
 public:
  Color color = Color::White();
  TextureRef texture;
};

// A flat picture in the scene: a quad `size` units wide and high (before the object's scale)
// in the object's XY plane, facing -z.
class SpriteDisplay : public Component {
 public:
  TextureRef sprite;
  Vec2 size{1, 1};
  Color color = Color::White();
  void SetSprite(const TextureRef& s) { sprite = s; }
  bool visible() const { return IsActiveAndEnabled() && static_cast<bool>(sprite); }
};

// Anything drawn with materials, one per slot. A renderer's colour change stays on that
// renderer: the shared material assets are never written.
class MeshRenderer : public Component {
 public:
  std::vector<std::shared_ptr<Material>> materials;

  // Puts a material in a slot (and drops that slot's colour change). False, and no change,
  // for a slot outside the list.
  bool SetMaterial(int slot, std::shared_ptr<Material> material);
  // Null for a slot outside the list.
  std::shared_ptr<Material> GetMaterial(int slot = 0) const;
  // Colours the first slot; False, and no change, without any material.
  bool SetColor(Color c);
  bool SetColor(int slot, Color c);
  // The colour drawn in a slot: its change, else its material's colour, else white.
  Color GetColor(int slot = 0) const;
  bool visible() const { return IsActiveAndEnabled(); }

 private:
  std::vector<std::optional<Color>> colorOverrides_;  // by slot; may be shorter than materials
};

// A mesh drawn while switched on and active, with its material slots. `mesh` is a primitive
// ("quad W H", "box X Y Z", "cylinder R H", "sphere R"), a content-relative .obj file, or a
// bare name for the content's meshes/<name>.obj ("spray_can").
class MeshDisplay : public MeshRenderer {
 public:
  std::string mesh;
};

// A mesh with blend shapes (one weight per shape, usually 0 to 100) and material slots.
// Shape k is the mesh `shapes[k]` (same vertex count as `mesh`): at weight 100 the mesh
// takes that shape, in between it moves that share of the way.
class BlendShapeMesh : public MeshRenderer {
 public:
  std::string mesh;
  std::vector<std::string> shapes;
  std::vector<float> weights;

  // False, and no change, for an index outside the list or a weight that is not finite.
  bool SetBlendShapeWeight(int index, float weight);
  // 0 for an index outside the list.
  float GetBlendShapeWeight(int index) const;
};

}  // namespace sf
