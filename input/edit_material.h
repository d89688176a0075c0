#pragma once
// Puts a material into one slot of a mesh display or a blend-shape mesh.
#include <memory>
#include <vector>

#include "platform/ui/display.h"

namespace sf {

struct EditMaterial {
  // False, with the mesh unchanged, for a slot outside its list; `mat` then holds the
  // unchanged copy.
  bool Edit(MeshDisplay& mesh, const std::shared_ptr<Material>& material, int index);
  bool Edit(BlendShapeMesh& mesh, const std::shared_ptr<Material>& material, int index);

  const std::vector<std::shared_ptr<Material>>& mat() const { return mat_; }

 private:
  bool EditRenderer(MeshRenderer& mesh, const std::shared_ptr<Material>& material, int index);
  std::vector<std::shared_ptr<Material>> mat_;
};

}  // namespace sf
