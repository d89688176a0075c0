#pragma once
// Triangle meshes the renderer draws: the authored primitives ("quad 4 4", "box 1 2 0.5",
// "cylinder 0.3 1.2", "sphere 0.5") and Wavefront OBJ files. Local space as the scene's:
// +y up, the camera's default view along +z; a quad faces -z (towards such a camera).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace sf {

struct Mesh {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;   // one per position
  std::vector<Vec2> uvs;       // one per position; v = 0 at the top of a texture
  std::vector<uint32_t> indices;  // three per triangle, counter-clockwise seen from outside
  // A solid whose inside is never seen: faces turned away from the camera are skipped.
  // Open surfaces (quads, mesh files, whose winding is the author's) show both sides.
  bool closed = false;
  size_t triangleCount() const { return indices.size() / 3; }
};

// A primitive from its authored form. Null, with `error` saying why, for anything else
// (unknown name, wrong number of sizes, a size that is not a positive finite number).
std::shared_ptr<Mesh> MakePrimitive(const std::string& shape, std::string* error = nullptr);
// Whether `shape` names a mesh file (an .obj path) rather than a primitive.
bool IsMeshFile(const std::string& shape);
// Any authored mesh: a primitive, an .obj path, or a bare name standing for the content's
// meshes/<name>.obj. `readFile` gives a content file's text (nullopt when it is missing).
std::shared_ptr<Mesh> LoadMesh(const std::string& shape,
                               const std::function<std::optional<std::string>(const std::string&)>& readFile,
                               std::string* error = nullptr);
// An OBJ file's text as one mesh (every shape, faces triangulated). `name` is used in the
// error line; missing normals are made from the faces, missing uvs are 0.
std::shared_ptr<Mesh> ParseObj(const std::string& text, const std::string& name, std::string* error = nullptr);

}  // namespace sf
