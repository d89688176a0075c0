/*
 * Both Edit overloads share EditRenderer, which takes a fresh copy of the mesh's materials and
 * checks the slot against it before touching the mesh.
 */
#include "input/edit_material.h"

namespace sf {

bool EditMaterial::EditRenderer(MeshRenderer& mesh, const std::shared_ptr<Material>& material, int index) {
  mat_ = mesh.materials;
  if (index < 0 || index >= static_cast<int>(mat_.size())) return false;
  // The copy shows the new material whatever SetMaterial answers.
  mat_[index] = material;
  return mesh.SetMaterial(index, material);
}

bool EditMaterial::Edit(MeshDisplay& mesh, const std::shared_ptr<Material>& material, int index) {
  return EditRenderer(mesh, material, index);
}

bool EditMaterial::Edit(BlendShapeMesh& mesh, const std::shared_ptr<Material>& material, int index) {
  return EditRenderer(mesh, material, index);
}

}  // namespace sf
