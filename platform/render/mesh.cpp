/*
 * Makes triangle meshes from a short authored string or from OBJ text. LoadMesh chooses: a
 * primitive's words go to MakePrimitive, which calls the matching shape builder, while a path or
 * bare name is read through the caller's callback and passed to ParseObj. All of them append
 * vertices through Add, so positions, normals and uvs stay the same length and one index serves
 * all three. Failures return null and put a reason in `error` when one was given.
 */
#include "platform/render/mesh.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>
#include <sstream>

#include "platform/core/det_math.h"

// The loader's implementation is compiled here from Debian's header, so the browser build
// needs no library of its own.
#define TINYOBJLOADER_IMPLEMENTATION
#include <tiny_obj_loader.h>

namespace sf {
namespace {

void Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
}

// Never merges equal vertices: corners that share a position but not a normal need their own
// entries to keep an edge sharp.
uint32_t Add(Mesh& m, Vec3 p, Vec3 n, Vec2 uv) {
  m.positions.push_back(p);
  m.normals.push_back(n);
  m.uvs.push_back(uv);
  return static_cast<uint32_t>(m.positions.size() - 1);
}

void Tri(Mesh& m, uint32_t a, uint32_t b, uint32_t c) { m.indices.insert(m.indices.end(), {a, b, c}); }

// A flat face from four corners given counter-clockwise as seen from outside.
void Face(Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
  // The first corner takes the texture's lower left, since v = 0 is the top; the face is cut along
  // the diagonal from a to c.
  uint32_t i0 = Add(m, a, n, {0, 1}), i1 = Add(m, b, n, {1, 1}), i2 = Add(m, c, n, {1, 0}),
           i3 = Add(m, d, n, {0, 0});
  Tri(m, i0, i1, i2);
  Tri(m, i0, i2, i3);
}

std::shared_ptr<Mesh> Quad(float w, float h) {
  auto m = std::make_shared<Mesh>();
  float x = w / 2, y = h / 2;
  Face(*m, {-x, -y, 0}, {x, -y, 0}, {x, y, 0}, {-x, y, 0}, {0, 0, -1});
  return m;
}

std::shared_ptr<Mesh> Box(float sx, float sy, float sz) {
  auto m = std::make_shared<Mesh>();
  float x = sx / 2, y = sy / 2, z = sz / 2;
  // Each face has four vertices of its own, 24 in all, because a corner shared by three faces
  // needs three normals.
  Face(*m, {-x, -y, -z}, {x, -y, -z}, {x, y, -z}, {-x, y, -z}, {0, 0, -1});  // front
  Face(*m, {x, -y, z}, {-x, -y, z}, {-x, y, z}, {x, y, z}, {0, 0, 1});      // back
  Face(*m, {-x, -y, z}, {-x, -y, -z}, {-x, y, -z}, {-x, y, z}, {-1, 0, 0});  // left
  Face(*m, {x, -y, -z}, {x, -y, z}, {x, y, z}, {x, y, -z}, {1, 0, 0});      // right
  Face(*m, {-x, y, -z}, {x, y, -z}, {x, y, z}, {-x, y, z}, {0, 1, 0});      // top
  Face(*m, {-x, -y, z}, {x, -y, z}, {x, -y, -z}, {-x, -y, -z}, {0, -1, 0});  // bottom
  return m;
}

constexpr int kSegments = 24;

Vec2 Around(int i) {
  double s = 0, c = 1;
  detmath::SinCos(2 * detmath::kPi * i / kSegments, s, c);
  return {static_cast<float>(c), static_cast<float>(s)};
}

// Upright along y, centred on the origin.
std::shared_ptr<Mesh> Cylinder(float r, float h) {
  auto m = std::make_shared<Mesh>();
  float y = h / 2;
  for (int i = 0; i < kSegments; ++i) {
    Vec2 a = Around(i), b = Around(i + 1);
    // u reaches 1 at the last segment instead of wrapping to 0, so the texture is not squeezed
    // backwards across the seam.
    float u0 = static_cast<float>(i) / kSegments, u1 = static_cast<float>(i + 1) / kSegments;
    uint32_t i0 = Add(*m, {a.x * r, -y, a.y * r}, {a.x, 0, a.y}, {u0, 1});
    uint32_t i1 = Add(*m, {b.x * r, -y, b.y * r}, {b.x, 0, b.y}, {u1, 1});
    uint32_t i2 = Add(*m, {b.x * r, y, b.y * r}, {b.x, 0, b.y}, {u1, 0});
    uint32_t i3 = Add(*m, {a.x * r, y, a.y * r}, {a.x, 0, a.y}, {u0, 0});
    Tri(*m, i0, i1, i2);
    Tri(*m, i0, i2, i3);
    // The caps repeat the rim positions with vertical normals, which keeps the rim sharply lit.
    uint32_t top = Add(*m, {0, y, 0}, {0, 1, 0}, {0.5f, 0.5f});
    uint32_t t0 = Add(*m, {a.x * r, y, a.y * r}, {0, 1, 0}, {0.5f + a.x / 2, 0.5f - a.y / 2});
    uint32_t t1 = Add(*m, {b.x * r, y, b.y * r}, {0, 1, 0}, {0.5f + b.x / 2, 0.5f - b.y / 2});
    Tri(*m, top, t0, t1);
    uint32_t bottom = Add(*m, {0, -y, 0}, {0, -1, 0}, {0.5f, 0.5f});
    uint32_t b0 = Add(*m, {a.x * r, -y, a.y * r}, {0, -1, 0}, {0.5f + a.x / 2, 0.5f + a.y / 2});
    uint32_t b1 = Add(*m, {b.x * r, -y, b.y * r}, {0, -1, 0}, {0.5f + b.x / 2, 0.5f + b.y / 2});
    Tri(*m, bottom, b1, b0);
  }
  return m;
}

std::shared_ptr<Mesh> Sphere(float r) {
  auto m = std::make_shared<Mesh>();
  const int rings = kSegments / 2;
  for (int j = 0; j <= rings; ++j) {
    double s = 0, c = 1;
    detmath::SinCos(detmath::kPi * j / rings, s, c);
    // Runs to 24 inclusive: the last column repeats the first one's positions with u = 1. That
    // makes 13 rows of 25 vertices.
    for (int i = 0; i <= kSegments; ++i) {
      Vec2 a = Around(i);
      Vec3 n{a.x * static_cast<float>(s), static_cast<float>(c), a.y * static_cast<float>(s)};
      Add(*m, n * r, n, {static_cast<float>(i) / kSegments, static_cast<float>(j) / rings});
    }
  }
  const uint32_t row = kSegments + 1;
  for (uint32_t j = 0; j < static_cast<uint32_t>(rings); ++j)
    for (uint32_t i = 0; i < static_cast<uint32_t>(kSegments); ++i) {
      // a and b are neighbours on one ring, c and d lie below them: for j = 1, i = 0 they are 25,
      // 26, 50 and 51. At the poles a ring shrinks to a point, so one triangle of each pair there
      // has practically no area.
      uint32_t a = j * row + i, b = a + 1, c = a + row, d = c + 1;
      Tri(*m, a, d, b);
      Tri(*m, a, c, d);
    }
  return m;
}

// Faces of more corners are refused: no authored mesh needs them (and the OBJ library keeps
// a face's corner count in a byte).
constexpr size_t kMaxFaceCorners = 255;

// The first face line of more corners than the limit: its line number and corner count.
std::pair<size_t, size_t> OverlongFace(const std::string& text) {
  size_t lineNo = 1;
  for (size_t at = 0; at < text.size(); ++lineNo) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    size_t k = at;
    while (k < end && (text[k] == ' ' || text[k] == '\t')) ++k;
    if (k + 1 < end && text[k] == 'f' && (text[k + 1] == ' ' || text[k + 1] == '\t')) {
      size_t corners = 0;
      bool inWord = false;
      // A corner is a run of non-blank characters, so "f 1/1 2/2 3/3" counts 3; taking '\r' as
      // blank keeps a CRLF line end from counting as one.
      for (size_t j = k + 1; j < end; ++j) {
        const bool space = text[j] == ' ' || text[j] == '\t' || text[j] == '\r';
        if (!space && !inWord) ++corners;
        inWord = !space;
      }
      if (corners > kMaxFaceCorners) return {lineNo, corners};
    }
    at = end + 1;
  }
  return {0, 0};
}

// A face's triangles in linear time: a quad is cut along its shorter diagonal (as the OBJ
// library does, so the shipped meshes keep their look), a larger face is fanned from its
// first corner, which assumes it is convex.
void Triangulate(const tinyobj::index_t* face, size_t count, const std::vector<tinyobj::real_t>& v,
                 std::vector<tinyobj::index_t>& out) {
  if (count < 3) return;
  if (count == 4) {
    // Reads positions without a range test: ParseObj must have tested the vertex indices before
    // calling.
    auto at = [&](size_t k, int axis) { return v[static_cast<size_t>(face[k].vertex_index) * 3 + static_cast<size_t>(axis)]; };
    tinyobj::real_t d02 = 0, d13 = 0;
    for (int axis = 0; axis < 3; ++axis) {
      const tinyobj::real_t a = at(2, axis) - at(0, axis), b = at(3, axis) - at(1, axis);
      d02 += a * a;
      d13 += b * b;
    }
    // Corners (0,0), (2,0), (3,1), (0,1) have squared diagonals 10 and 5, so the cut runs from 1
    // to 3. A tie, as in a square, also cuts there.
    if (d02 < d13) out.insert(out.end(), {face[0], face[1], face[2], face[0], face[2], face[3]});
    else out.insert(out.end(), {face[0], face[1], face[3], face[1], face[2], face[3]});
    return;
  }
  // Five corners give 0-1-2, 0-2-3 and 0-3-4: always two triangles fewer than corners.
  for (size_t k = 1; k + 1 < count; ++k) out.insert(out.end(), {face[0], face[k], face[k + 1]});
}

}  // namespace

bool IsMeshFile(const std::string& shape) {
  return shape.size() > 4 && shape.compare(shape.size() - 4, 4, ".obj") == 0;
}

std::shared_ptr<Mesh> MakePrimitive(const std::string& shape, std::string* error) {
  std::istringstream in(shape);
  std::string name;
  in >> name;
  std::vector<float> sizes;
  for (std::string word; in >> word;) {
    char* end = nullptr;
    float v = std::strtof(word.c_str(), &end);
    // The whole word must be a number: "2m" stops strtof at the m, "1e99" overflows to infinity,
    // and 0 or a negative fails the last test.
    if (end == word.c_str() || *end != '\0' || !std::isfinite(v) || !(v > 0)) {
      Fail(error, "mesh '" + shape + "': size '" + word + "' is not a positive number");
      return nullptr;
    }
    sizes.push_back(v);
  }
  struct Kind {
    const char* name;
    size_t sizes;
    const char* usage;
  };
  static const Kind kinds[] = {{"quad", 2, "quad WIDTH HEIGHT"},
                               {"box", 3, "box X Y Z"},
                               {"cylinder", 2, "cylinder RADIUS HEIGHT"},
                               {"sphere", 1, "sphere RADIUS"}};
  for (const Kind& k : kinds) {
    if (name != k.name) continue;
    if (sizes.size() != k.sizes) {
      Fail(error, "mesh '" + shape + "': expected " + k.usage);
      return nullptr;
    }
    // Returned before `closed` is set, since a quad has no inside and is shown from both sides.
    if (name == "quad") return Quad(sizes[0], sizes[1]);
    std::shared_ptr<Mesh> m = name == "box"        ? Box(sizes[0], sizes[1], sizes[2])
                              : name == "cylinder" ? Cylinder(sizes[0], sizes[1])
                                                   : Sphere(sizes[0]);
    m->closed = true;
    return m;
  }
  Fail(error, "mesh '" + shape +
                  "': expected a primitive (quad W H, box X Y Z, cylinder R H, sphere R) or an .obj file");
  return nullptr;
}

std::shared_ptr<Mesh> LoadMesh(const std::string& shape,
                               const std::function<std::optional<std::string>(const std::string&)>& readFile,
                               std::string* error) {
  // A single word that is neither a primitive's name nor an .obj path is a bare name: "tree" reads
  // meshes/tree.obj. A lone "box" is kept out so that MakePrimitive can answer with its usage; an
  // empty string goes there too.
  const bool named = !shape.empty() && shape.find(' ') == std::string::npos && !IsMeshFile(shape) &&
                     shape != "quad" && shape != "box" && shape != "cylinder" && shape != "sphere";
  if (!IsMeshFile(shape) && !named) return MakePrimitive(shape, error);
  const std::string path = named ? "meshes/" + shape + ".obj" : shape;
  std::optional<std::string> text = readFile ? readFile(path) : std::nullopt;
  if (!text) {
    Fail(error, path + ": mesh file not found");
    return nullptr;
  }
  return ParseObj(*text, path, error);
}

std::shared_ptr<Mesh> ParseObj(const std::string& text, const std::string& name, std::string* error) {
  if (auto [line, corners] = OverlongFace(text); line != 0) {
    Fail(error, name + ":" + std::to_string(line) + ": a face has " + std::to_string(corners) + " corners (at most " +
                    std::to_string(kMaxFaceCorners) + ")");
    return nullptr;
  }
  tinyobj::ObjReaderConfig config;
  // The library's own triangulation clips ears in quadratic time; faces are split here instead.
  config.triangulate = false;
  config.vertex_color = false;
  tinyobj::ObjReader reader;
  if (!reader.ParseFromString(text, "", config)) {
    std::string why = reader.Error();
    while (!why.empty() && (why.back() == '\n' || why.back() == '\r')) why.pop_back();
    // Joins a report of several lines with semicolons so the error stays one line.
    for (char& c : why)
      if (c == '\n') c = ';';
    Fail(error, name + ": " + (why.empty() ? "not a readable OBJ file" : why));
    return nullptr;
  }
  const tinyobj::attrib_t& at = reader.GetAttrib();
  auto m = std::make_shared<Mesh>();
  auto bad = [&](const std::string& why) {
    Fail(error, name + ": " + why);
    return nullptr;
  };
  for (const tinyobj::shape_t& shape : reader.GetShapes()) {
    // All indices of the shape are tested before any of its triangles is cut, because Triangulate
    // and the loop after it read positions by them. With 8 vertices (24 floats) index 7 ends at 23
    // and passes, while index 8 would end at 26.
    for (const tinyobj::index_t& ix : shape.mesh.indices)
      if (ix.vertex_index < 0 || static_cast<size_t>(ix.vertex_index) * 3 + 2 >= at.vertices.size())
        return bad("face of shape '" + shape.name + "' names a vertex that does not exist");
    std::vector<tinyobj::index_t> corners;
    size_t at0 = 0;
    for (const unsigned int count : shape.mesh.num_face_vertices) {
      if (at0 + count > shape.mesh.indices.size()) return bad("a face of shape '" + shape.name + "' is cut short");
      Triangulate(&shape.mesh.indices[at0], count, at.vertices, corners);
      at0 += count;
    }
    for (const tinyobj::index_t& ix : corners) {
      size_t v = static_cast<size_t>(ix.vertex_index) * 3;
      Vec3 p{at.vertices[v], at.vertices[v + 1], at.vertices[v + 2]};
      // A missing or out-of-range normal stays zero, which marks it for the last loop; a bad uv
      // index just leaves (0, 0).
      Vec3 n{};
      if (ix.normal_index >= 0 && static_cast<size_t>(ix.normal_index) * 3 + 2 < at.normals.size()) {
        size_t k = static_cast<size_t>(ix.normal_index) * 3;
        n = Vec3{at.normals[k], at.normals[k + 1], at.normals[k + 2]}.Normalized();
      }
      Vec2 uv{};
      if (ix.texcoord_index >= 0 && static_cast<size_t>(ix.texcoord_index) * 2 + 1 < at.texcoords.size()) {
        size_t k = static_cast<size_t>(ix.texcoord_index) * 2;
        uv = {at.texcoords[k], 1 - at.texcoords[k + 1]};  // OBJ's v runs upwards
      }
      // Each triangle corner becomes a separate vertex, so a cube of six quads yields 36. The last
      // loop relies on this: giving one triangle its face normal cannot change a neighbour's.
      m->indices.push_back(Add(*m, p, n, uv));
    }
  }
  if (m->indices.empty()) return bad("no faces");
  // A solid seen only from outside says so in a comment line of its own ("# closed"): its
  // back faces are not drawn, as the primitives' are not.
  m->closed = text.rfind("# closed", 0) == 0 || text.find("\n# closed") != std::string::npos;
  for (float f : at.vertices)
    if (!std::isfinite(f)) return bad("a vertex position is not a finite number");
  // Faces without normals get their face's own.
  for (size_t t = 0; t + 2 < m->indices.size(); t += 3) {
    uint32_t a = m->indices[t], b = m->indices[t + 1], c = m->indices[t + 2];
    // For a quad facing -z, edges (1, 0, 0) and (1, 1, 0) cross to (0, 0, 1), so the negation
    // below gives the outward normal.
    Vec3 face = Cross(m->positions[b] - m->positions[a], m->positions[c] - m->positions[a]).Normalized();
    // OBJ winds counter-clockwise in a right-handed frame; the scene's is left-handed.
    face = -face;
    // Authored normals are kept, even when other corners of the same triangle lack one.
    for (uint32_t i : {a, b, c})
      if (m->normals[i] == Vec3{}) m->normals[i] = face;
  }
  return m;
}

}  // namespace sf
