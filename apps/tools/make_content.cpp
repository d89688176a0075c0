// Makes the shipped game's generated content from the level table below: every level's mask
// textures, preview pictures and symbol pictures, its tool tables and recipe, its scene (from
// the one level template in apps/tools/content/level_template.json), the interface images,
// the tools' meshes and newsprint, and the build list. After changing a level:
//
//   cmake --build --preset release --target content   (or: sf_make_content [CONTENT_DIR])
//
// The output is the same byte for byte on every run, so the committed files only change when
// the table or the template does.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "apps/tools/content/interface.h"
#include "apps/tools/level_table.h"
#include "apps/tools/studio_art.h"
#include "platform/core/foreign_code.h"
#include "platform/paint/texture.h"

#include <zlib.h>

// Deflate at zlib's best for the PNG writer below: its own packs runs of one colour loosely.
static unsigned char* ZlibCompress(unsigned char* data, int size, int* outSize, int quality) {
  uLongf bound = compressBound(static_cast<uLong>(size));
  auto* out = static_cast<unsigned char*>(std::malloc(bound));
  if (!out || compress2(out, &bound, data, static_cast<uLong>(size), quality) != Z_OK) {
    std::free(out);
    return nullptr;
  }
  *outSize = static_cast<int>(bound);
  return out;
}

// The PNG writer compiled into this tool alone, for its grey and three-channel pictures.
SF_FOREIGN_CODE_BEGIN
#define STBIW_ZLIB_COMPRESS ZlibCompress
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>
SF_FOREIGN_CODE_END

namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

// Mask, preview and symbol pictures and the sheet's resolution: the sheet is about 660 pixels
// wide on a 1080 x 1920 phone, so its pictures stay sharp at any pixel ratio.
constexpr int kSide = 1024;
constexpr float kSheet = 4;
constexpr int kCountTolerance = 32;  // the template's CountedColor.tolerance    // the sheet's side in world units, centred on the origin

using namespace sfcontent;

// ---- Pictures ------------------------------------------------------------------------------

const sf::Rgba8 kPaper{240, 236, 226, 255};

sf::Rgba8 Hex(const char* hex) {
  unsigned r = 0, g = 0, b = 0;
  if (std::sscanf(hex, "#%02x%02x%02x", &r, &g, &b) != 3) throw std::runtime_error(std::string("bad colour ") + hex);
  return {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), 255};
}

// Pixel centres in picture coordinates of a `side` x `side` picture.
template <class F>
void EachPixel(int side, F&& f) {
  const float n = static_cast<float>(side);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) f(x, y, (static_cast<float>(x) + 0.5f) / n, (static_cast<float>(y) + 0.5f) / n);
}

// How much of each pixel of a kSide picture a shape covers, 0 to 255, rows top to bottom:
// pixels whose corners and centre agree are wholly in or out, the others are sampled 8 x 8,
// so edges are smooth at little cost.
std::vector<uint8_t> Coverage(const Shape& s) {
  const int n = kSide, corners = n + 1;
  const float side = static_cast<float>(n);
  std::vector<uint8_t> corner(static_cast<size_t>(corners) * static_cast<size_t>(corners));
  for (int y = 0; y < corners; ++y)
    for (int x = 0; x < corners; ++x)
      corner[static_cast<size_t>(y * corners + x)] = s(static_cast<float>(x) / side, static_cast<float>(y) / side) ? 1 : 0;
  std::vector<uint8_t> out(static_cast<size_t>(n) * static_cast<size_t>(n));
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      auto at = [&](int cx, int cy) { return corner[static_cast<size_t>(cy * corners + cx)]; };
      const int sum = at(x, y) + at(x + 1, y) + at(x, y + 1) + at(x + 1, y + 1);
      const bool centre = s((static_cast<float>(x) + 0.5f) / side, (static_cast<float>(y) + 0.5f) / side);
      uint8_t& c = out[static_cast<size_t>(y * n + x)];
      if ((sum == 4 && centre) || (sum == 0 && !centre)) {
        c = centre ? 255 : 0;
        continue;
      }
      int in = 0;
      for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i)
          in += s((static_cast<float>(x) + (static_cast<float>(i) + 0.5f) / 8) / side,
                  (static_cast<float>(y) + (static_cast<float>(j) + 0.5f) / 8) / side)
                    ? 1
                    : 0;
      c = static_cast<uint8_t>((in * 255 + 32) / 64);
    }
  return out;
}

float AreaOf(const std::vector<uint8_t>& cover) {
  double in = 0;
  for (uint8_t c : cover) in += c;
  return static_cast<float>(in / 255.0 / static_cast<double>(cover.size()));
}

// Whether a grid cell holds enough of the shape to be worth spraying (a fiftieth of it: a
// step must not end with a visible sliver of its part bare).
bool CellWanted(const std::vector<uint8_t>& cover, int c, int r, int w, int h) {
  const int x0 = c * kSide / w, x1 = (c + 1) * kSide / w, y0 = r * kSide / h, y1 = (r + 1) * kSide / h;
  int64_t in = 0, n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x, ++n) in += cover[static_cast<size_t>(y * kSide + x)];
  return n > 0 && in * 50 >= n * 255;
}

void Save(const fs::path& path, const sf::Texture& t) {
  fs::create_directories(path.parent_path());
  std::string error;
  if (!sf::SavePng(path.string(), t, &error)) throw std::runtime_error(error);
}

// Grey and opaque pictures written with one and three channels: the level pictures are
// large and flat, and PNG keeps them small that way.
void WritePng(const fs::path& path, int w, int h, int channels, const uint8_t* data) {
  fs::create_directories(path.parent_path());
  std::vector<uint8_t> encoded;
  auto append = [](void* context, void* bytes, int size) {
    auto* o = static_cast<std::vector<uint8_t>*>(context);
    o->insert(o->end(), static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
  };
  stbi_write_png_compression_level = 9;
  if (!stbi_write_png_to_func(append, &encoded, w, h, channels, data, w * channels))
    throw std::runtime_error(path.string() + ": cannot encode PNG image");
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(encoded.data()), static_cast<std::streamsize>(encoded.size()));
  if (!file) throw std::runtime_error(path.string() + ": cannot write file");
}
void SaveGrey(const fs::path& path, const std::vector<uint8_t>& grey, int w, int h) { WritePng(path, w, h, 1, grey.data()); }

// A picture of at most 256 colours as an indexed PNG (a palette, with a transparency entry per
// colour when any is see-through): a byte a pixel before deflating, so the level's previews and
// symbols, flat colours with smooth edges, take a few kilobytes each. False when the picture has
// more colours; nothing is written then.
bool SaveIndexed(const fs::path& path, const sf::Texture& t) {
  std::map<uint32_t, uint8_t> index;
  std::vector<sf::Rgba8> palette;
  std::vector<uint8_t> rows(static_cast<size_t>(t.height()) * (static_cast<size_t>(t.width()) + 1));
  size_t at = 0;
  for (int y = 0; y < t.height(); ++y) {
    rows[at++] = 0;  // no filter: the indices are not a signal a predictor helps
    for (int x = 0; x < t.width(); ++x) {
      const sf::Rgba8 c = t.At(x, y);
      const uint32_t key = static_cast<uint32_t>(c.r) << 24 | static_cast<uint32_t>(c.g) << 16 | static_cast<uint32_t>(c.b) << 8 | c.a;
      auto [it, fresh] = index.emplace(key, static_cast<uint8_t>(palette.size()));
      if (fresh) {
        if (palette.size() == 256) return false;
        palette.push_back(c);
      }
      rows[at++] = it->second;
    }
  }
  uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()), 9) != Z_OK)
    throw std::runtime_error(path.string() + ": cannot deflate the picture");
  packed.resize(packedSize);
  std::string png("\x89PNG\r\n\x1a\n", 8);
  auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
    const uint32_t n = static_cast<uint32_t>(data.size());
    for (int s = 24; s >= 0; s -= 8) png.push_back(static_cast<char>((n >> s) & 0xFF));
    std::string body(type, 4);
    body.append(reinterpret_cast<const char*>(data.data()), data.size());
    const uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    png += body;
    for (int s = 24; s >= 0; s -= 8) png.push_back(static_cast<char>((crc >> s) & 0xFF));
  };
  auto be32 = [](std::vector<uint8_t>& v, uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<uint8_t>((x >> s) & 0xFF));
  };
  std::vector<uint8_t> header;
  be32(header, static_cast<uint32_t>(t.width()));
  be32(header, static_cast<uint32_t>(t.height()));
  header.insert(header.end(), {8, 3, 0, 0, 0});  // 8-bit indices, palette, deflate, no interlace
  std::vector<uint8_t> plte, trns;
  bool seeThrough = false;
  for (const sf::Rgba8& c : palette) {
    plte.insert(plte.end(), {c.r, c.g, c.b});
    trns.push_back(c.a);
    seeThrough = seeThrough || c.a != 255;
  }
  chunk("IHDR", header);
  chunk("PLTE", plte);
  if (seeThrough) chunk("tRNS", trns);
  chunk("IDAT", packed);
  chunk("IEND", {});
  fs::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(png.data(), static_cast<std::streamsize>(png.size()));
  if (!file) throw std::runtime_error(path.string() + ": cannot write file");
  return true;
}
void SaveRgb(const fs::path& path, const sf::Texture& t) {
  std::vector<uint8_t> rgb(t.pixelCount() * 3);
  for (size_t i = 0; i < t.pixelCount(); ++i)
    for (size_t c = 0; c < 3; ++c) rgb[i * 3 + c] = t.data()[i * 4 + c];
  WritePng(path, t.width(), t.height(), 3, rgb.data());
}

// The coin, the lock and the panels of the interface, drawn as plain shapes.
void InterfaceImages(const fs::path& out) {
  auto draw = [](int w, int h, const std::function<sf::Rgba8(float, float)>& at) {
    sf::Texture t(w, h, sf::Rgba8{0, 0, 0, 0});
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        t.Set(x, y, at((static_cast<float>(x) + 0.5f) / static_cast<float>(w), (static_cast<float>(y) + 0.5f) / static_cast<float>(h)));
    return t;
  };
  const sf::Rgba8 clear{0, 0, 0, 0};
  Save(out / "coin.png", draw(64, 64, [&](float u, float v) {
         const float d = std::hypot(u - 0.5f, v - 0.5f);
         if (d > 0.47f) return clear;
         if (d > 0.4f) return sf::Rgba8{199, 140, 20, 255};
         return Rect(0.44f, 0.22f, 0.56f, 0.78f)(u, v) ? sf::Rgba8{199, 140, 20, 255} : sf::Rgba8{255, 202, 40, 255};
       }));
  Save(out / "lock.png", draw(64, 64, [&](float u, float v) {
         const bool shackle = v < 0.5f && std::hypot(u - 0.5f, v - 0.42f) < 0.24f && std::hypot(u - 0.5f, v - 0.42f) > 0.15f;
         if (Rect(0.2f, 0.45f, 0.8f, 0.9f)(u, v)) return Circle(0.5f, 0.62f, 0.06f)(u, v) ? sf::Rgba8{40, 40, 40, 255} : sf::Rgba8{96, 100, 110, 255};
         return shackle ? sf::Rgba8{160, 165, 175, 255} : clear;
       }));
  auto rounded = [&](sf::Rgba8 fill, sf::Rgba8 edge) {
    return [=](float u, float v) {
      const float r = 0.18f, x = std::min(u, 1 - u), y = std::min(v, 1 - v);
      if (x < r && y < r && std::hypot(r - x, r - y) > r) return sf::Rgba8{0, 0, 0, 0};
      return (x < 0.04f || y < 0.06f) ? edge : fill;
    };
  };
  // The shelf's marker that a better look is for sale: a green arrow up on a white disc.
  // The finished picture's shine: a soft slanted band of light, swept across the sheet.
  Save(out / "shine.png", draw(48, 160, [&](float u, float v) {
         const float across = (u - 0.5f - (v - 0.5f) * 0.3f) / 0.16f;
         const float a = std::exp(-across * across) * std::min(1.0f, std::min(v, 1 - v) * 12);
         return sf::Rgba8{255, 255, 255, static_cast<uint8_t>(std::lround(a * 230))};
       }));
  Save(out / "arrow.png", draw(64, 64, [&](float u, float v) {
         const float d = std::hypot(u - 0.5f, v - 0.5f);
         if (d > 0.48f) return clear;
         if (d > 0.41f) return sf::Rgba8{255, 255, 255, 255};
         const bool head = Poly({{0.5f, 0.16f}, {0.8f, 0.5f}, {0.2f, 0.5f}})(u, v);
         const bool shaft = Rect(0.39f, 0.48f, 0.61f, 0.82f)(u, v);
         return head || shaft ? sf::Rgba8{255, 255, 255, 255} : sf::Rgba8{46, 160, 67, 255};
       }));
  Save(out / "button.png", draw(128, 64, rounded({255, 143, 0, 255}, {191, 90, 0, 255})));
  Save(out / "panel.png", draw(128, 128, rounded({255, 250, 240, 235}, {120, 90, 60, 255})));
}

// The pictures of the shop's looks, multiplied by their materials' colours: a starry night
// for the background, tiles for the ground.
void LookImages(const fs::path& out) {
  sf::Texture stars(128, 128, sf::Rgba8{200, 200, 210, 255});
  const Shape twinkles = Any({Star(0.2f, 0.25f, 0.05f, 0.02f), Star(0.7f, 0.15f, 0.04f, 0.016f),
                              Star(0.55f, 0.6f, 0.06f, 0.024f), Star(0.15f, 0.75f, 0.035f, 0.014f),
                              Star(0.85f, 0.8f, 0.045f, 0.018f), Circle(0.4f, 0.4f, 0.01f), Circle(0.9f, 0.45f, 0.012f),
                              Circle(0.32f, 0.9f, 0.01f)});
  EachPixel(256, [&](int x, int y, float u, float v) {
    if (twinkles(u, v)) stars.Set(x, y, {255, 255, 255, 255});
  });
  Save(out / "stars.png", stars);
  sf::Texture tiles(128, 128, sf::Rgba8{255, 255, 255, 255});
  EachPixel(256, [&](int x, int y, float, float) {
    if (x % 32 < 2 || y % 32 < 2) tiles.Set(x, y, {150, 150, 150, 255});
  });
  Save(out / "tiles.png", tiles);
}

// The studio's materials and its light and shadows (apps/tools/studio_art.h).
void StudioImages(const fs::path& textures) {
  for (const StudioPicture& p : StudioPictures())
    if (!p.indexed || !SaveIndexed(textures / p.file, p.picture)) Save(textures / p.file, p.picture);
}

// ---- Meshes: the spray can, the hand and the scraper's handle, as OBJ files -----------------

struct V3 {
  float x = 0, y = 0, z = 0;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
V3 Unit(V3 a) {
  const float l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
  return l > 0 ? a * (1 / l) : V3{0, 1, 0};
}

// Triangles with a normal and a texture point per corner (SaveObj writes each shared value
// once).
struct ObjMesh {
  std::vector<V3> p, n;
  std::vector<std::pair<float, float>> uv;
  std::vector<std::array<uint32_t, 3>> f;
  uint32_t Add(V3 pos, V3 nor, float u = 0, float v = 0) {
    p.push_back(pos);
    n.push_back(Unit(nor));
    uv.push_back({u, v});
    return static_cast<uint32_t>(p.size() - 1);
  }
  void Append(const ObjMesh& o) {
    const uint32_t base = static_cast<uint32_t>(p.size());
    p.insert(p.end(), o.p.begin(), o.p.end());
    n.insert(n.end(), o.n.begin(), o.n.end());
    uv.insert(uv.end(), o.uv.begin(), o.uv.end());
    for (auto t : o.f) f.push_back({t[0] + base, t[1] + base, t[2] + base});
  }
  // Every point and normal through `move` (positions) and `turn` (normals).
  template <class M, class T>
  void Transform(M move, T turn) {
    for (V3& q : p) q = move(q);
    for (V3& q : n) q = Unit(turn(q));
  }
  void Scale(V3 s) {
    Transform([&](V3 q) { return V3{q.x * s.x, q.y * s.y, q.z * s.z}; },
              [&](V3 q) { return V3{q.x / s.x, q.y / s.y, q.z / s.z}; });
  }
};

// A surface of revolution: `profile` is (radius, height) pairs along the axis `axis` from
// `base`; each profile edge is its own band, so corners stay sharp and curves are made of
// short edges. `e1` and `e2` span the plane across the axis.
ObjMesh Lathe(const std::vector<std::pair<float, float>>& profile, V3 base, V3 axis, V3 e1, V3 e2, int segments = 32) {
  ObjMesh m;
  for (size_t k = 0; k + 1 < profile.size(); ++k) {
    const auto [r0, h0] = profile[k];
    const auto [r1, h1] = profile[k + 1];
    // The edge's outward normal in the (radius, height) plane.
    const float dr = r1 - r0, dh = h1 - h0, l = std::sqrt(dr * dr + dh * dh);
    if (!(l > 0)) continue;
    const float nr = dh / l, nh = -dr / l;
    for (int i = 0; i < segments; ++i) {
      const float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
      const float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(segments);
      auto ring = [&](float a) { return e1 * std::cos(a) + e2 * std::sin(a); };
      const V3 d0 = ring(a0), d1 = ring(a1);
      // A picture wraps once round the axis, its top at the profile's end.
      const float u0 = static_cast<float>(i) / static_cast<float>(segments), u1 = static_cast<float>(i + 1) / static_cast<float>(segments);
      const float v0 = 1 - static_cast<float>(k) / static_cast<float>(profile.size() - 1);
      const float v1 = 1 - static_cast<float>(k + 1) / static_cast<float>(profile.size() - 1);
      const uint32_t q0 = m.Add(base + axis * h0 + d0 * r0, d0 * nr + axis * nh, u0, v0);
      const uint32_t q1 = m.Add(base + axis * h0 + d1 * r0, d1 * nr + axis * nh, u1, v0);
      const uint32_t q2 = m.Add(base + axis * h1 + d1 * r1, d1 * nr + axis * nh, u1, v1);
      const uint32_t q3 = m.Add(base + axis * h1 + d0 * r1, d0 * nr + axis * nh, u0, v1);
      if (r0 > 0) m.f.push_back({q0, q1, q2});
      if (r1 > 0) m.f.push_back({q0, q2, q3});
    }
  }
  return m;
}
ObjMesh Upright(const std::vector<std::pair<float, float>>& profile, int segments = 32) {
  return Lathe(profile, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, segments);
}
// A rounded rod from `a` to `b` of radius r, with half-ball ends.
ObjMesh Capsule(V3 a, V3 b, float r, int segments = 12) {
  const V3 axis = Unit(b - a);
  const float len = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
  V3 e1 = std::fabs(axis.z) < 0.9f ? V3{axis.y, -axis.x, 0} : V3{0, axis.z, -axis.y};
  e1 = Unit(e1);
  const V3 e2 = Unit(V3{axis.y * e1.z - axis.z * e1.y, axis.z * e1.x - axis.x * e1.z, axis.x * e1.y - axis.y * e1.x});
  std::vector<std::pair<float, float>> profile;
  for (int i = 0; i <= 4; ++i) {
    const float t = kPi / 2 * static_cast<float>(i) / 4;
    profile.push_back({r * std::sin(t), -r * std::cos(t)});
  }
  for (int i = 0; i <= 4; ++i) {
    const float t = kPi / 2 * static_cast<float>(i) / 4;
    profile.push_back({r * std::cos(t), len + r * std::sin(t)});
  }
  return Lathe(profile, a, axis, e1, e2, segments);
}

// Positions, normals and texture points are each written once, however many corners share
// them, and faces index them separately, as OBJ allows.
void SaveObj(const fs::path& path, const ObjMesh& m, const std::string& about, bool closed = false) {
  fs::create_directories(path.parent_path());
  std::ostringstream head, faces;
  head << "# " << about << "\n# Made by sf_make_content (apps/tools/make_content.cpp); regenerate, do not edit.\n";
  if (closed) head << "# closed: seen only from outside, its back faces are not drawn\n";
  std::ostringstream vs, ns, ts;
  std::map<std::string, size_t> seen[3];
  auto index = [&](int kind, const std::string& line, std::ostringstream& list) {
    auto [it, fresh] = seen[kind].emplace(line, seen[kind].size() + 1);
    if (fresh) list << line;
    return it->second;
  };
  char line[96];
  std::vector<std::array<size_t, 3>> corner(m.p.size());
  for (size_t i = 0; i < m.p.size(); ++i) {
    std::snprintf(line, sizeof line, "v %.5f %.5f %.5f\n", static_cast<double>(m.p[i].x), static_cast<double>(m.p[i].y),
                  static_cast<double>(m.p[i].z));
    corner[i][0] = index(0, line, vs);
    std::snprintf(line, sizeof line, "vt %.4f %.4f\n", static_cast<double>(m.uv[i].first), static_cast<double>(m.uv[i].second));
    corner[i][1] = index(1, line, ts);
    std::snprintf(line, sizeof line, "vn %.4f %.4f %.4f\n", static_cast<double>(m.n[i].x), static_cast<double>(m.n[i].y),
                  static_cast<double>(m.n[i].z));
    corner[i][2] = index(2, line, ns);
  }
  for (const auto& t : m.f) {
    faces << "f";
    for (uint32_t i : t) faces << ' ' << corner[i][0] << '/' << corner[i][1] << '/' << corner[i][2];
    faces << "\n";
  }
  std::ofstream(path, std::ios::binary) << head.str() << vs.str() << ts.str() << ns.str() << faces.str();
}

// The spray can's shape, in the can's own frame: the axis is +y from the floor, the nozzle
// points along -x. Heights and radii in world units.
constexpr float kCanRadius = 0.28f, kCanSide = 0.92f, kShoulderTop = 1.1f, kNeck = 0.15f;
constexpr float kCapTop = 1.3f, kCapRadius = 0.13f, kNozzleY = 1.22f, kNozzleTip = 0.2f;
// The can is turned about its axis so the nozzle points into the sheet as much as to the side.
constexpr float kCanYaw = 40;

V3 CanToTool(V3 q) {
  const float a = kCanYaw * kPi / 180, c = std::cos(a), s = std::sin(a);
  // The nozzle's tip is the can's origin, so the can swings about where the paint leaves it.
  q = q - V3{-kNozzleTip, kNozzleY, 0};
  return {q.x * c + q.z * s, q.y, -q.x * s + q.z * c};
}
V3 CanTurn(V3 q) {
  const float a = kCanYaw * kPi / 180, c = std::cos(a), s = std::sin(a);
  return {q.x * c + q.z * s, q.y, -q.x * s + q.z * c};
}

// Where the jet leaves the nozzle, its direction, in the can's frame after the turn.
V3 NozzleDirection() { return CanTurn({-1, 0, 0}); }

void CanMeshes(const fs::path& meshes) {
  auto finish = [&](ObjMesh m, const char* file, const std::string& about) {
    m.Transform(CanToTool, CanTurn);
    SaveObj(meshes / file, m, about, /*closed=*/true);  // the can is only ever seen from outside
  };
  // Body and shoulder, in the paint's colour: a straight side, a rounded shoulder up to the
  // neck.
  std::vector<std::pair<float, float>> shell = {{kCanRadius - 0.02f, 0.06f}, {kCanRadius, 0.09f}, {kCanRadius, kCanSide}};
  for (int i = 1; i <= 8; ++i) {
    const float t = kPi / 2 * static_cast<float>(i) / 8;
    shell.push_back({kNeck + (kCanRadius - kNeck) * std::cos(t), kCanSide + (kShoulderTop - kCanSide) * std::sin(t)});
  }
  finish(Upright(shell), "spray_can.obj", "Spray can body and shoulder (the paint's colour); origin at the nozzle's tip.");
  // The label band round the middle, a little proud of the body.
  finish(Upright({{kCanRadius + 0.006f, 0.3f}, {kCanRadius + 0.006f, 0.72f}}), "spray_can_band.obj", "Spray can label band.");
  // Metal: the bottom rim and the valve cup on the neck.
  ObjMesh metal = Upright({{0, 0}, {kCanRadius - 0.03f, 0}, {kCanRadius + 0.004f, 0.03f}, {kCanRadius + 0.004f, 0.1f}, {kCanRadius - 0.005f, 0.1f}});
  metal.Append(Upright({{kNeck + 0.01f, kShoulderTop - 0.01f}, {kNeck + 0.01f, kShoulderTop + 0.03f}, {kCapRadius, kShoulderTop + 0.04f}}));
  finish(metal, "spray_can_metal.obj", "Spray can rim and valve cup.");
  // The cap: the push button with its nozzle sticking out towards -x.
  std::vector<std::pair<float, float>> cap = {{0, kShoulderTop + 0.04f}, {kCapRadius, kShoulderTop + 0.04f}, {kCapRadius, kCapTop - 0.04f}};
  for (int i = 1; i <= 4; ++i) {
    const float t = kPi / 2 * static_cast<float>(i) / 4;
    cap.push_back({kCapRadius - 0.04f + 0.04f * std::cos(t), kCapTop - 0.04f + 0.04f * std::sin(t)});
  }
  cap.push_back({0, kCapTop});
  ObjMesh capMesh = Upright(cap);
  capMesh.Append(Lathe({{0.04f, 0}, {0.04f, kNozzleTip - 0.01f}, {0.025f, kNozzleTip}, {0, kNozzleTip}}, {0, kNozzleY, 0}, {-1, 0, 0},
                       {0, 1, 0}, {0, 0, 1}, 16));
  finish(capMesh, "spray_can_cap.obj", "Spray can push button and nozzle.");
}

// The can's label, wrapped once round the band: a cream ground between two thin rules, with
// a burst of the paint's colour twice round (a window onto the can's body, which wears the
// step's colour), one of them where the turned can faces the camera.
void CanLabel(const fs::path& out) {
  const int w = 256, h = 64;
  // The share of the way round that faces the camera: the can is turned kCanYaw about its
  // axis, and the band's picture starts at its +x.
  const float front = 1 - (90 - kCanYaw) / 360;
  sf::Texture t(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float u = (static_cast<float>(x) + 0.5f) / w, v = (static_cast<float>(y) + 0.5f) / h;
      sf::Rgba8 c{244, 240, 228, 255};
      if (v < 0.08f || v > 0.92f) c = {70, 72, 80, 255};
      float k = std::fmod(u - front + 2.25f, 0.5f) - 0.25f;  // twice round, 0 at the front
      const float bx = k * 8, by = (v - 0.5f) * 1.6f;
      const float r = std::hypot(bx, by), a = std::atan2(by, bx);
      // The burst is a window in the label: the can's own colour, the step's, shows through.
      if (r < 0.3f + 0.1f * std::sin(a * 7)) c = {236, 64, 122, 0};
      if (r < 0.13f + 0.03f * std::sin(a * 5 + 1)) c = {255, 255, 255, 255};
      t.Set(x, y, c);
    }
  Save(out / "textures/tools/can_label.png", t);
}

// A right hand seen from its back, palm down, fingers along +y, about 1.1 units long: the
// flat tools' hand.
void HandMesh(const fs::path& meshes) {
  ObjMesh hand = Upright({{0, -0.34f}, {0.22f, -0.3f}, {0.3f, -0.1f}, {0.31f, 0.12f}, {0.28f, 0.26f}, {0, 0.3f}}, 24);
  hand.Scale({1, 1, 0.38f});
  const float fingers[4][3] = {{-0.2f, 0.3f, 0.34f}, {-0.07f, 0.33f, 0.42f}, {0.07f, 0.32f, 0.4f}, {0.2f, 0.27f, 0.3f}};
  for (const auto& g : fingers) hand.Append(Capsule({g[0], g[1] - 0.06f, 0}, {g[0] * 1.12f, g[1] + g[2], 0}, 0.068f));
  hand.Append(Capsule({-0.22f, -0.12f, 0}, {-0.46f, 0.14f, 0}, 0.08f));
  SaveObj(meshes / "hand.obj", hand, "A hand, back up, fingers along +y.");
}

// The scraper's wooden handle and the ferrule that holds the blade, along -x from the blade.
void ScraperMesh(const fs::path& meshes) {
  ObjMesh handle = Lathe({{0.1f, 0}, {0.1f, 0.12f}, {0.075f, 0.16f}, {0.09f, 0.6f}, {0.1f, 0.85f}, {0.06f, 0.92f}, {0, 0.93f}},
                         {0, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 20);
  SaveObj(meshes / "scraper_handle.obj", handle, "Scraper handle, from the blade along -x.");
}

void SaveJson(const fs::path& path, const Json& j);

// ---- The shop's pictures ------------------------------------------------------------------

// A material's colour as authored: "#RRGGBB" or [r, g, b, a] from 0 to 1.
sf::Rgba8 ColorOf(const nlohmann::json& c, const std::string& where) {
  if (c.is_string()) return Hex(c.get<std::string>().c_str());
  if (c.is_array() && c.size() >= 3) {
    auto k = [&](size_t i) { return static_cast<uint8_t>(std::lround(std::clamp(c[i].get<float>(), 0.0f, 1.0f) * 255)); };
    return {k(0), k(1), k(2), 255};
  }
  throw std::runtime_error(where + ": the material has no colour the shop's picture can show");
}

sf::Rgba8 Times(sf::Rgba8 a, sf::Rgba8 b) {
  auto m = [](uint8_t x, uint8_t y) { return static_cast<uint8_t>((x * y + 127) / 255); };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), 255};
}
sf::Rgba8 Shade(sf::Rgba8 c, float k) {
  auto f = [k](uint8_t v) { return static_cast<uint8_t>(std::clamp(static_cast<float>(v) * k, 0.0f, 255.0f)); };
  return {f(c.r), f(c.g), f(c.b), 255};
}

// One look's picture on its shelf: a little scene of the part it dresses, in the look's colour
// and texture (the background as a wall above a floor, the ground as a floor below a wall,
// the table as a table in front of a wall), in a rounded frame.
sf::Texture LookPicture(const std::string& kind, sf::Rgba8 color, const sf::Texture* texture) {
  constexpr int side = 96;
  const sf::Rgba8 wall{232, 226, 208, 255}, floor{176, 170, 160, 255}, frame{90, 70, 50, 255};
  auto look = [&](float u, float v) {
    if (!texture) return color;
    const int x = std::min(texture->width() - 1, static_cast<int>(u * static_cast<float>(texture->width())));
    const int y = std::min(texture->height() - 1, static_cast<int>(v * static_cast<float>(texture->height())));
    return Times(color, texture->At(x, y));
  };
  sf::Texture t(side, side, sf::Rgba8{0, 0, 0, 0});
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const float u = (static_cast<float>(x) + 0.5f) / side, v = (static_cast<float>(y) + 0.5f) / side;
      const float r = 0.16f, cx = std::min(u, 1 - u), cy = std::min(v, 1 - v);
      if (cx < r && cy < r && std::hypot(r - cx, r - cy) > r) continue;  // the rounded corners stay clear
      sf::Rgba8 c;
      if (kind == "Background") {
        c = v < 0.74f ? look(u, v) : (v < 0.77f ? Shade(floor, 0.8f) : floor);
      } else if (kind == "Ground") {
        c = v < 0.4f ? wall : (v < 0.43f ? Shade(look(u, v), 0.8f) : look(u, v));
      } else {
        c = v < 0.8f ? wall : floor;
        const bool top = u >= 0.1f && u < 0.9f && v >= 0.42f && v < 0.52f;
        const bool edge = u >= 0.1f && u < 0.9f && v >= 0.52f && v < 0.57f;
        const bool leg = ((u >= 0.18f && u < 0.27f) || (u >= 0.73f && u < 0.82f)) && v >= 0.57f && v < 0.88f;
        if (top) c = look(u, v);
        if (edge) c = Shade(look(u, v), 0.78f);
        if (leg) c = Shade(look(u, v), 0.68f);
      }
      if (cx < 0.035f || cy < 0.035f || (cx < r && cy < r && std::hypot(r - cx, r - cy) > r - 0.035f)) c = frame;
      t.Set(x, y, c);
    }
  return t;
}

// Every look on the shelves gets a picture when its product has none: made from its material
// into textures/shop/, and the product names it. A picture an author gave a product stays.
void ShopPicture(const fs::path& source, const fs::path& out, const std::string& kind, const fs::path& file) {
  std::ifstream in(file);
  Json product = Json::parse(in);
  const std::string name = file.stem().string(), picture = "textures/shop/" + name + ".png";
  Json& fields = product.at("fields");
  if (!fields["image"].is_null() && fields["image"] != picture) return;
  const std::string materialPath = fields.at("product").get<std::string>();
  std::ifstream mat(source / materialPath);
  if (!mat) throw std::runtime_error("its material " + materialPath + " cannot be read");
  const nlohmann::json material = nlohmann::json::parse(mat).at("fields");
  std::optional<sf::Texture> texture;
  if (material.contains("texture") && material["texture"].is_string()) {
    const std::string tex = material["texture"].get<std::string>();
    std::string error;
    // The looks' textures are made by this tool: read the fresh one.
    texture = sf::LoadPng((fs::exists(out / tex) ? out / tex : source / tex).string(), &error);
    if (!texture) throw std::runtime_error(materialPath + ": " + error);
  }
  Save(out / picture, LookPicture(kind, ColorOf(material.at("color"), materialPath), texture ? &*texture : nullptr));
  fields["image"] = picture;
  SaveJson(out / fs::relative(file, source), product);
}

void ShopPictures(const fs::path& source, const fs::path& out) {
  for (const char* kind : {"Background", "Ground", "Table"}) {
    std::vector<fs::path> products;
    for (const fs::directory_entry& e : fs::directory_iterator(source / "resources/Shop" / kind))
      if (e.path().extension() == ".json") products.push_back(e.path());
    std::sort(products.begin(), products.end());
    for (const fs::path& file : products) {
      try {
        ShopPicture(source, out, kind, file);
      } catch (const std::exception& e) {
        throw std::runtime_error(file.string() + ": " + e.what());
      }
    }
  }
}

// ---- JSON output: objects one key a line, short arrays and records kept on one line -------

// One line, with a blank after each comma and colon, as the hand-written files have it.
std::string Compact(const Json& j) {
  if (j.is_array()) {
    std::string s = "[";
    for (size_t i = 0; i < j.size(); ++i) s += (i ? ", " : "") + Compact(j[i]);
    return s + "]";
  }
  if (j.is_object()) {
    std::string s = "{";
    size_t i = 0;
    for (auto it = j.begin(); it != j.end(); ++it, ++i) s += (i ? ", " : "") + Json(it.key()).dump() + ": " + Compact(it.value());
    return s + "}";
  }
  return j.dump(-1, ' ', false);
}

bool Flat(const Json& j) {
  if (!j.is_structured()) return true;
  for (const auto& e : j) {
    if (e.is_object()) return false;
    if (e.is_array())
      for (const auto& x : e)
        if (x.is_structured()) return false;
  }
  return true;
}

void Write(std::ostream& o, const Json& j, int indent) {
  const std::string in(static_cast<size_t>(indent), ' '), in2(static_cast<size_t>(indent) + 2, ' ');
  if (!j.is_structured() || j.empty() || (Flat(j) && Compact(j).size() <= 100)) {
    o << Compact(j);
    return;
  }
  if (j.is_array()) {
    o << "[\n";
    for (size_t i = 0; i < j.size(); ++i) {
      o << in2;
      Write(o, j[i], indent + 2);
      o << (i + 1 < j.size() ? ",\n" : "\n");
    }
    o << in << "]";
    return;
  }
  o << "{\n";
  size_t i = 0;
  for (auto it = j.begin(); it != j.end(); ++it, ++i) {
    o << in2 << Json(it.key()).dump() << ": ";
    Write(o, it.value(), indent + 2);
    o << (i + 1 < j.size() ? ",\n" : "\n");
  }
  o << in << "}";
}

void SaveJson(const fs::path& path, const Json& j) {
  fs::create_directories(path.parent_path());
  std::ostringstream s;
  Write(s, j, 0);
  s << "\n";
  std::ofstream(path, std::ios::binary) << s.str();
}

Json Asset(const std::string& type, Json fields) {
  Json a;
  a["$schema"] = "../../../schema/asset.schema.json";
  a["format"] = 1;
  a["type"] = type;
  a["fields"] = std::move(fields);
  return a;
}

// ---- Scene patching: the template is a whole level; the table changes its level's parts ----

Json& Child(Json& parent, const std::string& name) {
  Json& list = parent.contains("objects") ? parent["objects"] : parent["children"];
  for (Json& o : list)
    if (o["name"] == name) return o;
  throw std::runtime_error("the level template has no object " + name);
}

Json& At(Json& scene, const std::string& path) {
  Json* at = &scene;
  std::istringstream parts(path);
  for (std::string name; std::getline(parts, name, '/');) at = &Child(*at, name);
  return *at;
}

Json& Fields(Json& object, const std::string& type) {
  for (Json& c : object["components"])
    if (c["type"] == type) {
      if (!c.contains("fields")) c["fields"] = Json::object();
      return c["fields"];
    }
  throw std::runtime_error("the level template's " + object["name"].get<std::string>() + " has no " + type);
}

Json Call(const std::string& target, const std::string& type, const std::string& op) {
  return Json{{"target", target}, {"type", type}, {"op", op}};
}
template <class A>
Json Call(const std::string& target, const std::string& type, const std::string& op, A arg) {
  Json j = Call(target, type, op);
  j["arg"] = arg;
  return j;
}

const char* ToolObject(Kind k) {
  switch (k) {
    case Kind::grid:
    case Kind::share: return "Spray";
    case Kind::hand: return "Hand";
    case Kind::scrapper: return "Scrapper";
    case Kind::newsPaper: return "NewsPaper";
    case Kind::bowl: return "Bowl";
    case Kind::stencil: return "Stencil";
  }
  return "";
}

const char* TypeName(Kind k) {
  switch (k) {
    case Kind::grid:
    case Kind::share: return "spray";
    case Kind::hand: return "hand";
    case Kind::scrapper: return "scrapper";
    case Kind::newsPaper: return "newsPaper";
    case Kind::bowl: return "bowl";
    case Kind::stencil: return "stencil";
  }
  return "";
}

// Where a part lies on the sheet, in world units (x right, y up, the sheet's centre at 0).
struct Area {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::string color;
};

struct Written {
  std::string recipe;
  std::vector<std::string> symbols[2];  // bowl, stencil pictures of the level, in step order
  std::string stencilCard;              // the stencil's card with the part cut out
  std::vector<std::pair<Kind, Area>> flat;  // the hand, scraper and newspaper steps' parts
  std::vector<Area> parts;                  // every step's part, in step order
};

// The world rectangle round every pixel a shape touches.
Area AreaBox(const std::vector<uint8_t>& cover) {
  int x0 = kSide, y0 = kSide, x1 = -1, y1 = -1;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      if (cover[static_cast<size_t>(y * kSide + x)]) {
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
  if (x1 < 0) return {};
  const float k = kSheet / static_cast<float>(kSide);
  return {-kSheet / 2 + static_cast<float>(x0) * k, kSheet / 2 - static_cast<float>(y1 + 1) * k,
          -kSheet / 2 + static_cast<float>(x1 + 1) * k, kSheet / 2 - static_cast<float>(y0) * k, ""};
}

// The stencil: a card round the part, the part cut out of it with a dark lip, the rest of the
// sheet clear. Half the sheet's resolution is plenty for a card held over it.
sf::Texture StencilCard(const std::vector<uint8_t>& cover) {
  constexpr int kStep = 2;  // sheet pixels a card pixel across
  const int side = kSide / kStep;
  const Area a = AreaBox(cover);
  const float m = 0.35f;  // the card's margin round the part, world units
  auto px = [&](float wx) { return (wx + kSheet / 2) / kSheet * static_cast<float>(side); };
  auto py = [&](float wy) { return (kSheet / 2 - wy) / kSheet * static_cast<float>(side); };
  const float cx0 = px(a.x0 - m), cx1 = px(a.x1 + m), cy0 = py(a.y1 + m), cy1 = py(a.y0 - m);
  const float round = 0.12f / kSheet * static_cast<float>(side);
  sf::Texture t(side, side, sf::Rgba8{176, 190, 197, 0});
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
      // Distance outside the card's rounded rectangle, in pixels.
      const float dx = std::max({cx0 + round - fx, fx - (cx1 - round), 0.0f});
      const float dy = std::max({cy0 + round - fy, fy - (cy1 - round), 0.0f});
      const float outside = std::hypot(dx, dy) - round;
      const float card = std::clamp(0.5f - outside, 0.0f, 1.0f);
      if (card <= 0) continue;
      // The part's share of this pixel, from the 4 x 4 sheet pixels under it, and of the
      // ring just round it for the lip.
      int hole = 0, near = 0;
      for (int j = -3 * kStep; j < 4 * kStep; ++j)
        for (int i = -3 * kStep; i < 4 * kStep; ++i) {
          const int sx = std::clamp(x * kStep + i, 0, kSide - 1), sy = std::clamp(y * kStep + j, 0, kSide - 1);
          const int c = cover[static_cast<size_t>(sy * kSide + sx)];
          if (i >= 0 && i < kStep && j >= 0 && j < kStep) hole += c;
          near = std::max(near, c);
        }
      const float open = static_cast<float>(hole) / (kStep * kStep * 255);
      const bool lip = near > 0 && open < 1;
      const float edge = std::min({fx - cx0, cx1 - fx, fy - cy0, cy1 - fy});
      sf::Rgba8 c = lip ? sf::Rgba8{84, 96, 110, 255} : (edge < 5.0f ? sf::Rgba8{120, 134, 145, 255} : sf::Rgba8{176, 190, 197, 255});
      c.a = static_cast<uint8_t>(std::lround(255 * card * (1 - open) * 0.92f));
      t.Set(x, y, c);
    }
  return t;
}

// Newsprint for the newspaper's page: a masthead, a headline, a photo and columns of lines,
// drawn upright as the page is seen (it lies turned a quarter on the sheet, see LevelScene).
void Newsprint(const fs::path& out) {
  const int w = 512, h = 512;
  auto screen = [](float sx, float sy) -> sf::Rgba8 {
    const sf::Rgba8 paper{236, 233, 222, 255}, ink{52, 52, 56, 255}, grey{128, 128, 132, 255};
    if (sx < 0.04f || sx > 0.96f || sy < 0.04f || sy > 0.96f) return paper;
    if (sy < 0.13f) return (sy > 0.05f && sy < 0.12f && sx > 0.12f && sx < 0.88f && std::fmod(sx * 37, 1.0f) < 0.8f) ? ink : paper;
    if (sy < 0.14f) return ink;  // the rule under the masthead
    if (sy > 0.17f && sy < 0.24f) return (sx < 0.8f && std::fmod(sx * 19, 1.0f) < 0.82f) ? ink : paper;  // headline
    // Three columns; the photo in the first two, lines of text everywhere else.
    const int column = static_cast<int>((sx - 0.04f) / 0.92f * 3);
    const float inColumn = std::fmod((sx - 0.04f) / 0.92f * 3, 1.0f);
    if (inColumn > 0.92f) return paper;
    if (column < 2 && sy > 0.28f && sy < 0.55f) {
      const bool hill = sy > 0.47f - 0.06f * std::sin(sx * 9);
      return hill ? sf::Rgba8{96, 96, 100, 255} : sf::Rgba8{170, 170, 174, 255};
    }
    const float line = (sy - 0.28f) / 0.026f;
    if (line < 0 || std::fmod(line, 1.0f) > 0.5f) return paper;
    // Each line ends somewhere of its own, the last of a paragraph short.
    const int k = static_cast<int>(line) * 3 + column;
    const float end = (k % 7 == 6) ? 0.45f : 0.86f + 0.06f * static_cast<float>((k * 5) % 3) / 2;
    return inColumn < end && std::fmod(inColumn * 23 + static_cast<float>(k % 5) * 0.3f, 1.0f) < 0.85f ? grey : paper;
  };
  sf::Texture t(w, h);
  for (int ty = 0; ty < h; ++ty)
    for (int tx = 0; tx < w; ++tx) {
      const float u = (static_cast<float>(tx) + 0.5f) / static_cast<float>(w), v = (static_cast<float>(ty) + 0.5f) / static_cast<float>(h);
      t.Set(tx, ty, screen(1 - v, u));
    }
  SaveRgb(out / "textures/tools/newsprint.png", t);
}


std::string FileName(const char* what) {
  std::string s(what);
  std::replace(s.begin(), s.end(), ' ', '_');
  return s;
}

// Pictures and assets of one level.
Written LevelArt(const fs::path& out, const Level& level, const std::string& name) {
  Written w;
  const std::string tex = "textures/levels/" + name + "/", assets = "assets/levels/" + name + "/";
  // The previews are a guide shown faintly over the sheet and cut to the part still to paint:
  // half the sheet's resolution is plenty, and a quarter of the bytes.
  constexpr int kPreview = kSide / 2;
  sf::Texture preview(kPreview, kPreview, kPaper);
  // The sheet's paint as the steps leave it (symbols are pictures over it, not paint): a spray
  // step is counted by its colour on its part, so its part must not show that colour already.
  std::vector<sf::Rgba8> painted(static_cast<size_t>(kSide) * kSide, kPaper);
  Json tables = Json::array();
  bool symbolsCleared = false;
  for (size_t i = level.steps.size(); i-- > 0;) {
    if (level.steps[i].removeAllSymbol) symbolsCleared = true;
    if (level.steps[i].kind == Kind::bowl && symbolsCleared)
      throw std::runtime_error(name + " step " + std::to_string(i + 1) + " (" + level.steps[i].what +
                               "): a later step clears every symbol, the bowl's too; put the bowl after it");
  }
  for (size_t i = 0; i < level.steps.size(); ++i) {
    const Step& s = level.steps[i];
    const std::string stem = std::to_string(i + 1) + "_" + FileName(s.what);
    const std::string where = name + " step " + std::to_string(i + 1) + " (" + s.what + ")";
    const sf::Rgba8 color = Hex(s.color);
    const std::vector<uint8_t> cover = Coverage(s.shape);
    if (AreaOf(cover) <= 0) throw std::runtime_error(where + ": its shape covers nothing of the sheet");
    w.parts.push_back(AreaBox(cover));
    const bool paints = s.kind != Kind::bowl && s.kind != Kind::stencil;
    if (s.kind == Kind::grid || s.kind == Kind::share) {
      int64_t part = 0, showing = 0;
      for (size_t p = 0; p < cover.size(); ++p) {
        if (cover[p] < 128) continue;
        ++part;
        const sf::Rgba8 c = painted[p];
        showing += std::abs(c.r - color.r) <= kCountTolerance && std::abs(c.g - color.g) <= kCountTolerance &&
                   std::abs(c.b - color.b) <= kCountTolerance;
      }
      if (showing * 5 > part)
        throw std::runtime_error(where + ": " + s.color +
                                 " is too near the colour already under its part; the step would end at once");
    }
    // Clear pixels carry the shape's colour, so a sampled edge fades out without a dark rim.
    // Half the sheet's resolution, as the previews: a picture laid over the sheet.
    sf::Texture symbol(kPreview, kPreview, sf::Rgba8{color.r, color.g, color.b, 0});
    auto mix = [](uint8_t a, uint8_t b, int k) { return static_cast<uint8_t>((a * (255 - k) + b * k + 127) / 255); };
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        const size_t at = static_cast<size_t>(y * kSide + x);
        const int k = cover[at];
        if (k == 0) continue;
        if (paints && k >= 128) painted[at] = color;
      }
    for (int y = 0; y < kPreview; ++y)
      for (int x = 0; x < kPreview; ++x) {
        auto c = [&](int dx, int dy) { return static_cast<int>(cover[static_cast<size_t>((2 * y + dy) * kSide + 2 * x + dx)]); };
        // The preview's edges in 16 steps, few enough colours that it keeps to a palette.
        const int k = (c(0, 0) + c(1, 0) + c(0, 1) + c(1, 1) + 2) / 4;
        if (k > 0) symbol.Set(x, y, {color.r, color.g, color.b, static_cast<uint8_t>(k)});
        const int q = (k + 8) / 17 * 17;
        if (q == 0) continue;
        const sf::Rgba8 p = preview.At(x, y);
        preview.Set(x, y, {mix(p.r, color.r, q), mix(p.g, color.g, q), mix(p.b, color.b, q), 255});
      }
    // The mask is the shape's coverage (grey, so a sheet's edge pixel takes part of the
    // paint); the preview shows the picture as it should stand once this step is done.
    SaveGrey(out / (tex + stem + "_mask.png"), cover, kSide, kSide);
    if (!SaveIndexed(out / (tex + stem + "_preview.png"), preview)) SaveRgb(out / (tex + stem + "_preview.png"), preview);
    Json layer;
    layer["texture"] = tex + stem + "_mask.png";
    layer["virtualPicture"] = tex + stem + "_preview.png";
    std::string type;
    switch (s.kind) {
      case Kind::grid:
      case Kind::share: {
        type = "Spray";
        layer["color"] = s.color;
        layer["paintSoftValue"] = "assets/brushes/SprayBrush.json";
        if (s.removeAllSymbol) layer["removeAllSymbol"] = true;
        if (s.kind == Kind::grid) {
          Json rows = Json::array();
          int wanted = 0;
          for (int r = 0; r < level.gridH; ++r) {
            std::string row;
            for (int c = 0; c < level.gridW; ++c) {
              const bool on = CellWanted(cover, c, r, level.gridW, level.gridH);
              row += on ? '1' : '0';
              wanted += on ? 1 : 0;
            }
            rows.push_back(row);
          }
          if (wanted == 0) throw std::runtime_error(where + ": no cell of the level's grid holds enough of its part");
          layer["paintArea"] = {{"width", level.gridW}, {"height", level.gridH}, {"cells", rows}};
          // A cell may be missed only where there are enough of them that one is a corner.
          layer["offset"] = wanted >= 5 ? level.gridOffset : 0;
        } else {
          // Two decimals, so the authored figure reads as written.
          layer["useRatio"] = true;
          layer["ratio"] = std::floor(AreaOf(cover) * level.shareOfArea * 1000) / 1000;
        }
        break;
      }
      case Kind::hand:
        type = "Hand";
        layer["color"] = s.color;
        break;
      case Kind::scrapper:
        type = "Scrapper";
        layer["color"] = s.color;
        break;
      case Kind::newsPaper:
        type = "NewsPaper";
        layer["color"] = s.color;
        break;
      case Kind::bowl:
      case Kind::stencil: break;
    }
    if (s.kind == Kind::hand || s.kind == Kind::scrapper || s.kind == Kind::newsPaper) {
      for (const auto& [k, a] : w.flat)
        if (k == s.kind)
          throw std::runtime_error(name + ": two steps of one flat tool; its brushes carry one step's colour");
      Area a = AreaBox(cover);
      a.color = s.color;
      w.flat.push_back({s.kind, a});
    }
    if (s.kind == Kind::bowl || s.kind == Kind::stencil) {
      {
        type = s.kind == Kind::bowl ? "Bowl" : "Stencil";
        if (!SaveIndexed(out / (tex + stem + "_symbol.png"), symbol)) Save(out / (tex + stem + "_symbol.png"), symbol);
        w.symbols[s.kind == Kind::bowl ? 0 : 1].push_back(tex + stem + "_symbol.png");
        if (s.kind == Kind::stencil && w.stencilCard.empty()) {
          w.stencilCard = tex + stem + "_card.png";
          Save(out / w.stencilCard, StencilCard(cover));
        }
      }
    }
    std::string field = type == "Spray" ? "sprayLayer" : type == "NewsPaper" ? "newsPaperLayer" : "";
    if (field.empty()) {
      field = type;
      field[0] = static_cast<char>(field[0] - 'A' + 'a');
      field += "Layer";
    }
    const std::string file = assets + stem + ".json";
    SaveJson(out / file, Asset(type + "Table", Json{{field, layer}}));
    tables.push_back(file);
  }
  w.recipe = "assets/recipes/" + name + ".json";
  Json recipe = Asset("PaperTable", Json{{"toolTables", tables}});
  recipe["$schema"] = "../../schema/asset.schema.json";
  SaveJson(out / w.recipe, recipe);
  return w;
}

bool Uses(const Level& level, Kind a, Kind b = Kind::bowl, bool either = false) {
  for (const Step& s : level.steps)
    if (s.kind == a || (either && s.kind == b)) return true;
  return false;
}

int SprayCount(const Level& level) {
  int n = 0;
  for (const Step& s : level.steps) n += (s.kind == Kind::grid || s.kind == Kind::share) ? 1 : 0;
  return n;
}

Json Symbols(const std::string& holder, const std::vector<std::string>& pictures, const Json& model) {
  Json children = Json::array();
  Json list = Json::array();
  for (size_t i = 0; i < pictures.size(); ++i) {
    Json s = model;
    s["name"] = "Symbol";
    const std::string path = holder + "/Symbol[" + std::to_string(i) + "]";
    for (Json& c : s["components"]) {
      if (c["type"] == "SpriteDisplay") c["fields"]["sprite"] = pictures[i];
      if (c["type"] == "SymbolTool") c["fields"]["animator"] = path;
    }
    children.push_back(s);
    list.push_back(path);
  }
  return Json{{"children", children}, {"list", list}};
}

// ---- The tools in the level scene ------------------------------------------------------------

// Where the spray's paint lands, seen from the finger: a finger's width above its point, so
// neither the finger nor the can (standing beside it, to the right) hides the spot.
constexpr float kSpotX = -0.05f, kSpotY = 0.9f;
constexpr float kNozzleDepth = 0.6f;  // the nozzle's height above the sheet, world units

V3 JetDirection() {
  V3 d = NozzleDirection();
  d.y -= 0.12f;  // a little down, as a can held upright sprays
  return Unit(d);
}

// Euler angles (degrees, the scene's convention: z, then x, then y) that turn +z along `d`.
Json Facing(V3 d) {
  const float pitch = std::asin(std::clamp(-d.y, -1.0f, 1.0f)) * 180 / kPi, yaw = std::atan2(d.x, d.z) * 180 / kPi;
  auto r = [](float v) { return std::round(v * 100) / 100; };
  return {r(pitch), r(yaw), 0};
}

Json Rounded(V3 v) {
  auto r = [](float x) { return std::round(x * 1000) / 1000; };
  return {r(v.x), r(v.y), r(v.z)};
}

// The can: its body, label band, metal rims and push button from the generated meshes, its
// origin (where the drag puts it) at the nozzle's tip, the drag's offset placing that tip so
// the jet lands on the spot; the jet a fine cone of droplets from the nozzle to the sheet.
void DressSpray(Json& can) {
  const V3 d = JetDirection();
  const float reach = kNozzleDepth / d.z;  // from the nozzle to the sheet along the jet
  const V3 offset{kSpotX - d.x * reach, kSpotY - d.y * reach, -kNozzleDepth};
  Fields(can, "Spray")["offset"] = Rounded(offset);
  can["position"] = Rounded(offset + V3{0.3f, -3.3f, 0});  // waiting below the sheet
  Json& body = Child(can, "Body");
  Fields(body, "MeshDisplay")["mesh"] = "spray_can";
  auto part = [](const char* partName, const char* mesh, const char* material) {
    return Json{{"name", partName},
                {"components", {{{"type", "MeshDisplay"}, {"fields", {{"mesh", mesh}, {"materials", {material}}}}}}}};
  };
  // The cap rests at the body's origin (the spray animation eases it there) and is pressed
  // down a little while spraying.
  body["children"] = Json::array({part("Band", "spray_can_band", "assets/materials/CanLabel.json"),
                                  part("Metal", "spray_can_metal", "assets/materials/Metal.json"),
                                  part("Cap", "spray_can_cap", "assets/materials/CanCap.json")});
  for (Json& track : Fields(body, "Animator")["states"][0]["tracks"]) {
    if (track["path"] == "Cap")
      track["keys"] = Json::array({{{"time", 0}, {"value", {0, -0.025, 0}}}, {{"time", 1}, {"value", {0, -0.025, 0}}}});
    if (track["path"] == "")  // a sway of the wrist across the sheet, about the nozzle
      track["keys"] = Json::array({{{"time", 0}, {"value", {0, 0, 9}}}, {{"time", 1}, {"value", {0, 0, -9}}}});
  }
  // Its shadow on the sheet, down and to the right of the can, away from the window's light.
  can["children"].push_back(Json{{"name", "Shadow"}, {"position", {0.36, -0.8, -offset.z - 0.012}},
                                 {"components", {{{"type", "SpriteDisplay"}, {"fields", {{"sprite", "textures/studio/shadow.png"},
                                                                                        {"size", {0.75, 1.35}}, {"color", {1, 1, 1, 0.4}}}}}}}});
  Json& nozzle = Child(can, "Nozzle");
  nozzle["position"] = {0, 0, 0};
  nozzle["rotation"] = Facing(d);
  // The jet's droplets (authored in the template: about 200 live ones a few pixels across,
  // fading and spreading) reach the sheet in about 0.17 s, whatever the nozzle's height.
  Fields(nozzle, "ParticleSystem")["speed"] = std::round(reach / 0.17f * 100) / 100;
}

// The tool's own frame: the drag carries it along its local +x; the template turns the tool
// object about z.
struct ToolFrame {
  float c = 1, s = 0;  // cos and sin of the turn
  V3 ToLocal(float x, float y) const { return {x * c + y * s, -x * s + y * c, 0}; }
};

// The hand, scraper and newspaper: the tool waits just before its part, and a flick carries
// it across the part's rectangle. A row of paint spheres under the tool spans the part across
// the way, so the colour appears under the tool as it passes, where the step's mask lets it.
void DressFlatTool(Json& o, const std::string& n, const Area& area, const std::string& bonusOpener) {
  const float turn = o.contains("rotation") ? o["rotation"][2].get<float>() * kPi / 180 : 0;
  const ToolFrame frame{std::cos(turn), std::sin(turn)};
  float a0 = 1e9f, a1 = -1e9f, c0 = 1e9f, c1 = -1e9f;  // along and across, tool-local
  for (float x : {area.x0, area.x1})
    for (float y : {area.y0, area.y1}) {
      const V3 l = frame.ToLocal(x, y);
      a0 = std::min(a0, l.x), a1 = std::max(a1, l.x), c0 = std::min(c0, l.y), c1 = std::max(c1, l.y);
    }
  // Each sphere's radius; neighbours at most 0.4 apart, so every point the row passes comes
  // within the firm core of one of them.
  constexpr float kBrush = 0.3f;
  const float lead = kBrush + 0.1f;  // the row waits this far before the part
  const float start = a0 - lead, travel = (a1 - a0) + 2 * lead;
  const float mid = (c0 + c1) / 2, span = (c1 - c0) + 0.2f;
  const int count = std::max(2, static_cast<int>(std::ceil(span / 0.4f)) + 1);

  Json& carry = Child(o, "Carry");
  Json& holder = carry["children"][0];
  const std::string holderName = holder["name"];
  Json made = {{"name", holderName}, {"position", Rounded({start, mid, 0})}, {"components", Json::array()},
               {"children", Json::array()}};
  for (int i = 0; i < count; ++i) {
    const float across = -span / 2 + span * static_cast<float>(i) / static_cast<float>(count - 1);
    made["children"].push_back(Json{
        {"name", "Brush"},
        {"position", Rounded({0, across, 0})},
        {"components",
         {{{"type", "PaintSphere"}, {"fields", {{"radius", kBrush}, {"hardness", 0.8}, {"color", area.color}}}}}}});
  }
  auto display = [](const std::string& partName, V3 at, Json rotation, const std::string& mesh, const std::string& material) {
    Json p = {{"name", partName}, {"position", Rounded(at)}};
    if (!rotation.is_null()) p["rotation"] = rotation;
    p["components"] = Json::array({{{"type", "MeshDisplay"}, {"fields", {{"mesh", mesh}, {"materials", {material}}}}}});
    return p;
  };
  if (n == "Hand") {
    // The hand flat on the sheet, fingers across the way, a little larger over a tall part.
    const float grow = std::clamp(span / 1.1f, 1.0f, 1.5f);
    Json glove = display("Glove", {0.05f, 0, -0.16f}, nullptr, "hand", "assets/materials/Skin.json");
    glove["scale"] = {grow, grow, grow};
    made["children"].push_back(glove);
  } else if (n == "Scrapper") {
    // A wide metal blade across the way, its wooden handle trailing and rising off the sheet.
    char box[48];
    std::snprintf(box, sizeof box, "box 0.32 %.2f 0.03", static_cast<double>(std::max(span, 0.8f)));
    made["children"].push_back(display("Blade", {0.12f, 0, -0.05f}, nullptr, box, "assets/materials/Metal.json"));
    made["children"].push_back(display("Ferrule", {-0.07f, 0, -0.07f}, nullptr, "box 0.06 0.5 0.06", "assets/materials/Blade.json"));
    // The handle slants off to one side, so a narrow part shows behind the blade.
    made["children"].push_back(display("Handle", {-0.1f, 0, -0.08f}, {0, -28, 35}, "scraper_handle", "assets/materials/Table.json"));
  } else {
    // A page of newsprint lying on the sheet, its leading edge at the row.
    const float along = 1.5f, wide = std::max(span + 0.2f, 1.6f);
    char quad[48], folded[48];
    std::snprintf(quad, sizeof quad, "quad %.2f %.2f", static_cast<double>(along), static_cast<double>(wide));
    std::snprintf(folded, sizeof folded, "quad %.2f 0.4", static_cast<double>(along));
    Json page = {{"name", "Sheet"}, {"position", Rounded({-along / 2 + kBrush + 0.05f, 0, -0.03f})}};
    Json shaped = holder;  // the template's page: its blend shape and the open animation's link
    for (Json& c : shaped["components"])
      if (c["type"] == "BlendShapeMesh") {
        c["fields"]["mesh"] = quad;
        c["fields"]["shapes"] = {folded};
        c["fields"]["materials"] = {"assets/materials/Newsprint.json"};
        page["components"] = Json::array({c});
      }
    made["children"].push_back(page);
  }
  // The tool's soft shadow on the sheet, a little down and to the right of it.
  {
    const V3 off = frame.ToLocal(0.1f, -0.12f);
    float along = 1.0f, wide = 1.0f;
    if (n == "Hand") along = wide = 1.1f * std::clamp(span / 1.1f, 1.0f, 1.5f);
    else if (n == "Scrapper") along = 0.5f, wide = std::max(span, 0.8f);
    else along = 1.5f, wide = std::max(span + 0.2f, 1.6f);
    const float centre = n == "NewsPaper" ? -along / 2 + kBrush + 0.05f : 0.05f;
    made["children"].push_back(Json{{"name", "Shadow"}, {"position", Rounded({centre + off.x, off.y, -0.004f})},
                                    {"components", {{{"type", "SpriteDisplay"}, {"fields", {{"sprite", "textures/studio/shadow.png"},
                                                                                           {"size", {std::round(along * 110) / 100, std::round(wide * 105) / 100}},
                                                                                           {"color", {1, 1, 1, 0.35}}}}}}}});
  }
  holder = made;
  const std::string base = "Tools/" + n + "/Carry/" + holderName;
  for (Json& c : o["components"]) {
    if (c["fields"].contains("vyrPaintSphere")) c["fields"]["vyrPaintSphere"] = base + "/Brush";
    if (c["type"] == "OpenNewspaperAnim") c["fields"]["skinnedMesh"] = base + "/Sheet";
  }
  // Across the part in about half a second for a small one, a second for the whole sheet.
  const float length = std::round(std::clamp(0.45f + travel * 0.12f, 0.5f, 1.0f) * 100) / 100;
  Json& state = carry["components"][0]["fields"]["states"][0];
  state["length"] = length;
  // The tool's sound lasts as long as its sweep.
  for (Json& ev : state["events"])
    if (ev["op"] == "Stop") ev["time"] = length;
  state["tracks"][0]["keys"] = Json::array({{{"time", 0}, {"value", {0, 0, 0}}},
                                            {{"time", length}, {"value", Rounded({travel, 0, 0})}}});
  Child(o, "Target")["position"] = Rounded({travel, 0, 0});
  if (n == bonusOpener)
    for (Json& c : o["components"])
      if (c["fields"].contains("lockDirection")) c["fields"]["onFinishMove"].push_back(Call("Sheet/Bonus", "PaperBonus", "Paintable"));
}

// The height every button gets at the 1080 x 1920 reference: 48 CSS pixels where the page
// is smallest, a 360 x 640 phone showing the reference at a third of its size.
constexpr int kTouch = 150;

// A light plate behind texts, so they read on every look the player buys.
Json Plate(const char* plateName, float x, float y, int w, int h) {
  return Json{{"name", plateName}, {"position", {x, y, 0}},
              {"components", {{{"type", "Image"}, {"fields", {{"color", {1.0, 0.98, 0.94, 1.0}}}}},
                              {{"type", "UIRect"}, {"fields", {{"size", {w, h}}}}}}}};
}

Json Caption(const char* captionName, float y, const char* text, int size) {
  return Json{{"name", captionName}, {"position", {0, y, 0}},
              {"components", {{{"type", "Text"}, {"fields", {{"text", text}, {"fontSize", size}, {"color", {0.3, 0.3, 0.34, 1}}}}}}}};
}

Json KeyTrack(const std::string& path, bool on) {
  return Json{{"path", path}, {"property", "active"}, {"keys", {{{"time", 0}, {"value", {on ? 1 : 0, 0, 0}}}}}};
}

// The interface's panels and labels: one panel at a time, each over a dim backdrop that takes
// every tap outside it; the figures of the sale and the win named; the buttons at a finger's
// size; a hint for every kind of step; the road's end marked on the last level.
void Panels(Json& canvas, bool lastLevel) {
  Fields(canvas, "UIManager")["coinController"]["currentCoinPrefix"] = "This level $";
  auto setSize = [](Json& object, int w, int h) {
    for (Json& c : object["components"])
      if (c.at("type") == "UIRect") {
        c["fields"]["size"] = {w, h};
        return;
      }
    object["components"].push_back(Json{{"type", "UIRect"}, {"fields", {{"size", {w, h}}}}});
  };
  for (Json& o : canvas["children"]) {
    const std::string n = o["name"];
    if (n == "LevelMenu" || n == "Settings" || n == "LosePanel") {
      Json backdrop = {{"name", "Backdrop"}, {"active", false},
                       {"components", {{{"type", "Image"}, {"fields", {{"color", {0.08, 0.08, 0.1, 0.6}}}}},
                                       {{"type", "UIRect"}, {"fields", {{"size", {8000, 8000}}}}}}}};
      Json kids = Json::array();
      for (Json& c : o["children"]) {
        if (c["name"] == "Panel") {
          kids.push_back(backdrop);
          Fields(c, "Image")["color"] = {1, 1, 1, 1};
        }
        if (c["name"] == "Open") {
          c["position"] = {-425, n == "LevelMenu" ? 870 : 712, 0};
          setSize(c, 200, kTouch);
        }
        kids.push_back(c);
      }
      o["children"] = kids;
      Json& states = Fields(o, "Animator")["states"];
      for (Json& state : states) state["tracks"].push_back(KeyTrack("Backdrop", state["name"] == "Show"));
      for (Json& c : Child(o, "Panel")["children"])
        if (c["name"] == "Close" || c["name"] == "SoundOn" || c["name"] == "SoundOff") setSize(c, 460, kTouch);
      if (n == "LosePanel") continue;
      if (n == "Settings") {
        // The sound button is drawn after the level menu: while the menu is open it steps
        // aside, so the menu's backdrop is all there is around the menu.
        for (Json& state : states) state["tracks"].push_back(KeyTrack("Open", true));
        states.push_back(Json{{"name", "Covered"},
                              {"tracks", {KeyTrack("Open", false), KeyTrack("Panel", false), KeyTrack("Backdrop", false)}}});
        Fields(o, "SettingsBuild")["openSettings"].push_back(Call("Canvas/LevelMenu", "Animator", "Play", "Hide"));
      } else {
        Json& open = Fields(Child(o, "Open"), "Button")["onClick"];
        open.insert(open.begin(), Call("Canvas/Settings", "SettingsBuild", "InvokeClose"));
        open.push_back(Call("Canvas/Settings", "Animator", "Play", "Covered"));
        Fields(Child(Child(o, "Panel"), "Close"), "Button")["onClick"].push_back(Call("Canvas/Settings", "Animator", "Play", "Hide"));
      }
    }
    if (n == "Bid") {
      Json& bidPanel = Child(o, "Panel");
      Json& bid = Fields(bidPanel, "BidController");
      bid["counterPrefix"] = "Offer ";
      bid["counterJoin"] = " of ";
      bid["onDoubled"] = Json::array({Call("Canvas/WinPanel", "Animator", "Play", "MarkDoubled")});
      // The figures on a plate above the sheet: which offer, then the amount, named.
      bidPanel["children"].insert(bidPanel["children"].begin(), Plate("Plate", 0, 505, 1080, 250));
      Child(bidPanel, "Offer")["position"] = {0, 450, 0};
      Child(Child(bidPanel, "Remaining"), "Counter")["position"] = {0, 560, 0};
      Child(bidPanel, "Final")["children"].push_back(Caption("Caption", 560, "Best offer", 52));
    }
    if (n == "WinPanel") {
      Json& winPanel = Child(o, "Panel");
      winPanel["children"].insert(winPanel["children"].begin(), Plate("Plate", 0, 500, 1080, 330));
      Child(winPanel, "LevelCaption")["position"] = {0, 620, 0};
      Child(winPanel, "Earned")["position"] = {0, 490, 0};
      Fields(Child(winPanel, "Earned"), "Text")["color"] = {0.1, 0.42, 0.1, 1};
      Child(winPanel, "Total")["position"] = {200, 385, 0};
      winPanel["children"].push_back(Caption("EarnedCaption", 555, "Earned", 36));
      Json total = Caption("TotalCaption", 385, "Total", 36);
      total["position"] = {-10, 385, 0};
      winPanel["children"].push_back(total);
      Child(winPanel, "MoneyAnim")["position"] = {-300, 490, 0};
      // "Doubled" beside the earned figure, shown only when the doubled offer was taken.
      Json doubled = Caption("Doubled", 490, "Doubled", 36);
      doubled["position"] = {300, 490, 0};
      doubled["active"] = false;
      winPanel["children"].push_back(doubled);
      Fields(o, "Animator")["states"].push_back(Json{{"name", "MarkDoubled"}, {"tracks", {KeyTrack("Panel/Doubled", true)}}});
      // The next level loads a moment after the press, the button off meanwhile: a second tap
      // finds it disabled instead of skipping the next level's intro.
      Json& next = Child(winPanel, "Next");
      Fields(next, "Button")["onClick"] = Json::array({Call("Canvas/WinPanel/Panel/Next", "Button", "SetInteractable", false),
                                                       Call("SceneControl", "SceneControl", "InvokeNextLevel", 0.4)});
      if (lastLevel) {
        // The end of the road: the caption says so, and the button says where it goes.
        Fields(Child(winPanel, "LevelCaption"), "Text")["text"] = "You painted them all!";
        Fields(Child(next, "Label"), "Text")["text"] = "Start over";
      }
    }
    if (n == "SwipeHint") {
      // Each hint on a plate of its own, on the side of the sheet its tool does not come
      // from: a tool that starts below (swiped up, the spray can) is told from above, the
      // others from below.
      o["position"] = {0, 0, 0};
      o["children"].push_back(Json{{"name", "Spray"}, {"active", false}, {"components", {{{"type", "Text"}, {"fields", {{"text", "Spray the shape"}, {"fontSize", 56}}}}}}});
      o["children"].push_back(Json{{"name", "Wait"}, {"active", false}, {"components", {{{"type", "Text"}, {"fields", {{"text", "Wait..."}, {"fontSize", 56}}}}}}});
      for (Json& c : o["children"]) {
        const bool above = c["name"] == "Up" || c["name"] == "Spray";
        c["position"] = {0, above ? 520 : -720, 0};
        c["components"].insert(c["components"].begin(), Json{{"type", "Image"}, {"fields", {{"color", {1.0, 0.98, 0.94, 1.0}}}}});
        c["components"].push_back(Json{{"type", "UIRect"}, {"fields", {{"size", {700, 110}}}}});
      }
      Json& states = Fields(o, "Animator")["states"];
      for (Json& state : states)
        if (state["name"] == "Hide") {
          state["tracks"].push_back(KeyTrack("Spray", false));
          state["tracks"].push_back(KeyTrack("Wait", false));
        }
      states.push_back(Json{{"name", "Spray"}, {"tracks", {KeyTrack("Spray", true)}}});
      states.push_back(Json{{"name", "Wait"}, {"tracks", {KeyTrack("Wait", true)}}});
    }
    if (n == "Shop") {
      for (Json& shelf : o["children"]) {
        if (!shelf.contains("components") || shelf["name"] == "Board" || shelf["name"] == "Table") continue;
        const std::string base = "Canvas/Shop/" + shelf["name"].get<std::string>();
        // A tap on a buy control the coins cannot pay for says so in its place.
        Json cover = Json::parse(R"({"name": "Short", "active": false, "position": [0, -50, 0], "components": [
            {"type": "Button"}, {"type": "Image", "fields": {"color": [1, 1, 1, 0]}}, {"type": "UIRect", "fields": {"size": [300, 150]}},
            {"type": "Animator", "fields": {"defaultState": "Idle", "states": [
              {"name": "Idle", "tracks": [{"path": "Nudge", "property": "active", "keys": [{"time": 0, "value": [0, 0, 0]}]}]},
              {"name": "Nudge", "length": 1.5, "tracks": [{"path": "Nudge", "property": "active",
                "keys": [{"time": 0, "value": [1, 0, 0]}, {"time": 1.5, "value": [0, 0, 0]}]}]}]}}],
          "children": [{"name": "Nudge", "active": false, "components": [
            {"type": "Image", "fields": {"color": [1.0, 0.98, 0.94, 1.0]}}, {"type": "UIRect", "fields": {"size": [300, 150]}}],
            "children": [{"name": "Label", "components": [{"type": "Text", "fields": {"text": "Not enough coins", "fontSize": 30}}]}]}]})");
        Fields(cover, "Button")["onClick"] = Json::array({Call(base + "/Short", "Animator", "Play", "Nudge")});
        shelf["children"].push_back(cover);
        for (Json& c : shelf["components"])
          if (c["type"] == "UpgradeBackground" || c["type"] == "UpgradeGround") c["fields"]["shortOfCoins"] = base + "/Short";
      }
    }
  }
}

Json LevelScene(const Json& templ, const Level& level, int number, int count, const Written& art) {
  Json scene = templ;
  const std::string name = "Level" + std::to_string(number);
  const int steps = static_cast<int>(level.steps.size());

  // The sale: the bidding screen's offers scaled to the level's price (the template's are for
  // a price of 120); without a bidding screen, a stand-in that earns the price outright.
  Json& events = Fields(At(scene, "Game"), "GameManager")["gameEvents"];
  Json* bid = nullptr;
  for (Json& o : At(scene, "Canvas")["children"])
    if (o["name"] == "Bid") bid = &Fields(Child(o, "Panel"), "BidController");
  if (bid) {
    Json offers = Json::array();
    for (Json offer : (*bid)["tenderOffers"]) {
      if (static_cast<int>(offers.size()) == level.offers) break;
      for (const char* end : {"min", "max"}) offer[end] = offer[end].get<int>() * level.price / 120;
      offers.push_back(offer);
    }
    (*bid)["tenderOffers"] = offers;
  } else {
    Json complete = Json::array();
    complete.push_back(Call("Canvas", "UIManager", "SetEarnMoney", level.price));
    complete.push_back(Call("Canvas", "UIManager", "AddCoin", level.price));
    complete.push_back(Call("Game", "GameManager", "InvokeWin", 1.5));
    events["onCompletePaint"] = complete;
  }
  // The bonus surface opens once no flat tool is left to sweep: a tool's row of brushes may
  // reach past the sheet's edge and would paint it for the player.
  std::string bonusOpener;
  if (level.bonus) {
    for (const Step& st : level.steps)
      if (st.kind == Kind::hand || st.kind == Kind::scrapper || st.kind == Kind::newsPaper) bonusOpener = ToolObject(st.kind);
    if (bonusOpener.empty()) events["onStartGame"].push_back(Call("Sheet/Bonus", "PaperBonus", "Paintable"));
    events["onCompletePaint"].push_back(Call("Sheet/Bonus", "PaperBonus", "NonPaintable"));
  }

  Json& control = Fields(At(scene, "SceneControl"), "SceneControl");
  control["firstLevel"] = 1;
  control["lastLevel"] = count;
  if (number == count) control["levelText"] = {"Canvas/LevelCaption"};  // the win panel says the road ends

  Fields(At(scene, "Painting"), "PaperManager")["levelObjects"]["paperTable"] = art.recipe;

  // The studio: the window's light across the table and on the wall, and the sheet's shadow
  // on the table (pictures between the table's top and the sheet, so the paint stays its own
  // colour).
  auto picture = [](const char* objectName, V3 at, float w, float h, const char* sprite, float alpha) {
    return Json{{"name", objectName}, {"position", Rounded(at)},
                {"components", {{{"type", "SpriteDisplay"},
                                 {"fields", {{"sprite", sprite}, {"size", {w, h}}, {"color", {1, 1, 1, alpha}}}}}}}};
  };
  // The wall's light only where the table leaves the wall in view (a picture costs its whole
  // area every frame it is drawn, hidden or not).
  Json studio = Json::array({picture("WallLight", {-5.4f, 3.2f, 5.9f}, 4.6f, 9, "textures/studio/window_light.png", 1),
                             picture("WindowLight", {-1.3f, 1.3f, 0.035f}, 5.2f, 6.5f, "textures/studio/window_light.png", 1),
                             picture("SheetShadow", {0.14f, -0.18f, 0.02f}, 4.5f, 4.5f, "textures/studio/shadow.png", 0.5f)});
  Json& top = scene["objects"];
  for (size_t i = 0; i < top.size(); ++i)
    if (top[i]["name"] == "Canvas") {
      top.insert(top.begin() + static_cast<std::ptrdiff_t>(i), studio.begin(), studio.end());
      break;
    }

  // The sheet: paper tone, a light tap on every step, the grid's paint cells, the symbols.
  Json& sheet = At(scene, "Sheet");
  Fields(sheet, "Paintable")["baseColor"] = "#F0ECE2";
  Fields(sheet, "Paper")["openNextStep"] = Json::array({Call("Game", "GameManager", "HapticLightImpact")});
  // The step-done burst plays once a step, in step order: each from the middle of its part.
  // The burst faces the camera (turned half about x), so a part's height counts downward.
  Json points = Json::array();
  for (const Area& a : art.parts) points.push_back(Rounded({(a.x0 + a.x1) / 2, -(a.y0 + a.y1) / 2, 0}));
  Fields(Child(sheet, "StepBurst"), "ParticleSystem")["emitPoints"] = points;
  Json& cells = Child(sheet, "Cells");
  const Json cellModel = cells["children"][0];
  cells["children"] = Json::array();
  if (Uses(level, Kind::grid)) {
    const float w = kSheet / static_cast<float>(level.gridW), h = kSheet / static_cast<float>(level.gridH);
    int k = 0;
    for (int r = 0; r < level.gridH; ++r)
      for (int c = 0; c < level.gridW; ++c, ++k) {
        Json cell = cellModel;
        cell["position"] = {-kSheet / 2 + (static_cast<float>(c) + 0.5f) * w, kSheet / 2 - (static_cast<float>(r) + 0.5f) * h, 0};
        for (Json& comp : cell["components"]) {
          if (comp["type"] == "BoxCollider") comp["fields"]["size"] = {w * 0.8f, h * 0.8f, 0.5f};
          if (comp["type"] == "PaintCubeInfo") comp["fields"]["location"] = {{"x", c}, {"y", r}};
          if (comp["type"] == "PaintCube") comp["fields"]["info"] = "Sheet/Cells/Cell[" + std::to_string(k) + "]";
        }
        cells["children"].push_back(cell);
      }
  }
  const char* holders[2] = {"BowlSymbols", "StencilSymbols"};
  for (int i = 0; i < 2; ++i) {
    Json& holder = Child(sheet, holders[i]);
    Json made = Symbols(std::string("Sheet/") + holders[i], art.symbols[i], holder["children"][0]);
    holder["children"] = made["children"];
    Fields(holder, "SymbolController")["symbolTools"] = made["list"];
  }
  if (level.bonus) {
    sheet["children"].push_back(Json::parse(R"({
      "name": "Bonus", "active": false, "position": [0, -2.7, 0],
      "components": [
        {"type": "Paintable", "fields": {"size": [2.4, 0.8], "resolution": {"width": 384, "height": 128}, "baseColor": "#FFF8E1"}},
        {"type": "MeshCollider", "fields": {"tag": "Plane", "layer": 8, "size": [2.4, 0.8]}},
        {"type": "PaperBonus", "fields": {"VYRPaintable": "Sheet/Bonus", "meshCollider": "Sheet/Bonus"}}
      ]})"));
  }

  // The level's tools only: one can per spray step up to two, one of each other kind used.
  Json& tools = At(scene, "Tools");
  Json lists = Json::array();
  Json kept = Json::array();
  const Kind kinds[] = {Kind::grid, Kind::hand, Kind::scrapper, Kind::newsPaper, Kind::bowl, Kind::stencil};
  const char* labels[] = {"Spray cans", "Hand", "Scraper", "Newspaper", "Bowl", "Stencil"};
  for (int i = 0; i < 6; ++i) {
    const Kind k = kinds[i];
    const bool used = k == Kind::grid ? SprayCount(level) > 0 : Uses(level, k);
    if (!used) continue;
    Json objects = Json::array();
    objects.push_back(std::string("Tools/") + ToolObject(k));
    if (k == Kind::grid && SprayCount(level) > 1) objects.push_back("Tools/Spray2");
    lists.push_back(Json{{"ToolName", labels[i]}, {"typeOfTool", TypeName(k)}, {"tool", objects}});
  }
  for (Json& o : tools["children"]) {
    const std::string n = o["name"];
    bool keep = n == "Star" || n == "Spray" || (n == "Spray2" && SprayCount(level) > 1);
    for (Kind k : {Kind::hand, Kind::scrapper, Kind::newsPaper, Kind::bowl, Kind::stencil})
      keep = keep || (n == ToolObject(k) && Uses(level, k));
    if (!keep) continue;
    if (n == "Spray" || n == "Spray2") DressSpray(o);
    // Every step says what to do: spray the shape, or wait while the stencil presses (the
    // swiped tools show their direction themselves); a tool's hint goes with the tool.
    if (n != "Star") {
      Json hint = {{"onDisable", {Call("Canvas/SwipeHint", "Animator", "Play", "Hide")}}};
      if (n == "Spray" || n == "Spray2" || n == "Stencil")
        hint["onEnable"] = {Call("Canvas/SwipeHint", "Animator", "Play", n == "Stencil" ? "Wait" : "Spray")};
      o["components"].push_back(Json{{"type", "EnableEvents"}, {"fields", hint}});
    }
    for (const auto& [k, area] : art.flat)
      if (n == ToolObject(k)) DressFlatTool(o, n, area, bonusOpener);
    if (n == "Bowl") {
      // The bowl tipped towards the camera, its opening up the way it is carried, as if
      // pouring: a blue bowl seen from above rather than a white lump from the side.
      Json& basin = Child(o, "Carry")["children"][0];
      basin["rotation"] = {-90, 0, -24};
      Fields(basin, "MeshDisplay")["materials"] = {"assets/materials/Bowl.json"};
    }
    if (n == "Stencil" && !art.stencilCard.empty()) {
      Json& card = Fields(Child(o, "Shape"), "SpriteDisplay");
      card["sprite"] = art.stencilCard;
      card["color"] = {1, 1, 1, 1};
    }
    kept.push_back(o);
  }
  tools["children"] = kept;
  Fields(tools, "ToolController")["toolLists"] = lists;

  // The interface, at the 1080 x 1920 portrait reference, centred.
  Json& canvas = At(scene, "Canvas");
  Fields(Child(canvas, "Steps"), "Slider")["maxValue"] = steps;
  Fields(Child(Child(canvas, "Steps"), "Caption"), "Text")["text"] = "0/" + std::to_string(steps);

  Json& menu = Child(canvas, "LevelMenu");
  Json& panel = Child(menu, "Panel");
  Json buttonModel = Child(panel, "Level1");
  Json close = Child(panel, "Close");
  Json uis = Json::array();
  panel["children"] = Json::array();
  for (int i = 1; i <= count; ++i) {
    const std::string id = "Level" + std::to_string(i), path = "Canvas/LevelMenu/Panel/" + id;
    Json b = buttonModel;
    b["name"] = id;
    // Six to a row, a finger wide each with a gap between neighbours: 24 levels in four rows.
    b["position"] = {-412.5 + 165 * ((i - 1) % 6), 330 - 165 * ((i - 1) / 6), 0};
    Fields(b, "UIRect")["size"] = {150, 150};
    Json& ui = Fields(b, "LevelUI");
    ui["id"] = i;
    ui["lockObject"] = path + "/Lock";
    ui["levelText"] = path + "/Label";
    for (Json& c : b["children"])
      if (c["name"] == "Lock") Fields(c, "Image")["sprite"] = "textures/ui/lock.png";
    panel["children"].push_back(b);
    uis.push_back(path);
  }
  // The tuning scene is for developers (sprayfair --tuning), not on the player's board.
  const int rows = (count + 5) / 6;
  close["position"] = {0, 330 - 165 * rows, 0};
  Fields(panel, "UIRect")["size"] = {1040, 165 * rows + 280};  // every button on the board
  panel["position"] = {0, 95, 0};                              // under the top row, clear of the start button
  panel["children"].push_back(close);
  Fields(menu, "LevelDataController")["levelUIs"] = uis;

  // The shelves sit low, under the sheet, clear of the picture, three across the screen.
  // Sizes and places at the 1080 x 1920 reference.
  auto sized = [](Json& object, int w, int h) {
    for (const Json& c : object["components"])
      if (c.at("type") == "UIRect") return;
    object["components"].push_back(Json{{"type", "UIRect"}, {"fields", {{"size", {w, h}}}}});
  };
  auto fontOf = [](Json& object, int size) {
    for (Json& c : object["components"])
      if (c.at("type") == "Text") c["fields"].merge_patch(Json::parse("{\"fontSize\": " + std::to_string(size) + "}"));
  };
  // Light boards behind the top row and the shelves, so their captions read on every bought
  // background and table look.
  auto board = [](const char* boardName, float y, int w, int h) {
    return Json{{"name", boardName}, {"position", {0, y, 0}},
                {"components", {{{"type", "Image"}, {"fields", {{"color", {1.0, 0.98, 0.94, 1.0}}}}},
                                {{"type", "UIRect"}, {"fields", {{"size", {w, h}}}}}}}};
  };
  canvas["children"].insert(canvas["children"].begin(), board("Header", 790, 1080, 340));
  for (Json& o : canvas["children"]) {
    if (o["name"] == "Shop") {
      o["position"] = {0, -720, 0};  // clear of the win panel above
      int column = -1;
      for (Json& shelf : o["children"]) {
        shelf["position"] = {340 * column++, 0, 0};
        for (Json& part : shelf["children"]) {
          if (part["name"] == "Buy") {
            part["position"] = {0, -50, 0};
            sized(part, 300, kTouch);
            for (Json& label : part["children"]) fontOf(label, 30);
          }
          // The look's picture on the left, its level and price beside it, the buy control
          // below, and the arrow on the picture's corner while a better look is for sale.
          if (part["name"] == "Picture") {
            part["position"] = {-75, 85, 0};
            sized(part, 120, 120);
          }
          if (part["name"] == "Arrow") {
            part["position"] = {-25, 135, 0};
            sized(part, 44, 44);
            Fields(part, "Image")["sprite"] = "textures/ui/arrow.png";
          }
          if (part["name"] == "Level" || part["name"] == "Price") {
            part["position"] = {70, part["name"] == "Level" ? 110 : 60, 0};
            sized(part, 150, 40);
            fontOf(part, 30);
          }
        }
      }
    }
    if (o["name"] == "Shop") {
      o["children"].insert(o["children"].begin(), board("Board", 10, 1080, 290));
      for (Json& state : Fields(o, "Animator")["states"])
        state["tracks"].push_back(Json{{"path", "Board"}, {"property", "active"},
                                       {"keys", {{{"time", 0}, {"value", {state["name"] == "Show" ? 1 : 0, 0, 0}}}}}});
    }
    if (o["name"] == "Intro") Child(o, "Start")["position"] = {0, -450, 0};  // above the shelves
    if (o["name"] == "WinPanel") {
      // The finished picture stays in view: the captions above it, the button below it, and
      // no sheet of white over it.
      Json& winPanel = Child(o, "Panel");
      Json panelParts = Json::array();
      for (Json& c : winPanel["components"])
        if (c["type"] != "Image") panelParts.push_back(c);
      winPanel["components"] = panelParts;
      Child(winPanel, "LevelCaption")["position"] = {0, 600, 0};
      fontOf(Child(winPanel, "LevelCaption"), 64);
      Child(winPanel, "Earned")["position"] = {0, 480, 0};
      Child(winPanel, "Total")["position"] = {0, 385, 0};
      fontOf(Child(winPanel, "Total"), 44);
      Json& money = Child(winPanel, "MoneyAnim");
      money["position"] = {-300, 480, 0};
      Json& pile = Child(money, "Pile");
      pile["position"] = {0, 0, 0};
      Fields(pile, "Image")["sprite"] = "textures/ui/coin.png";
      Fields(pile, "Image")["color"] = {1, 1, 1, 1};
      for (Json& c : pile["components"])
        if (c["type"] == "UIRect") c["fields"]["size"] = {110, 110};
      Child(winPanel, "Next")["position"] = {0, -440, 0};
    }
    if (o["name"] == "Bid") {
      Json& bidPanel = Child(o, "Panel");
      // The offer above the sheet and the buttons below it, so the picture on sale shows.
      Child(bidPanel, "Offer")["position"] = {0, 470, 0};
      for (const char* groupName : {"Remaining", "Final"})
        for (Json& b : Child(bidPanel, groupName)["children"]) {
          if (b["name"] == "Counter") b["position"] = {0, 560, 0};
          if (b["name"] != "Counter") {
            const float x = b["position"][0].get<float>();
            b["position"] = {x < 0 ? -250 : 250, -440, 0};
            sized(b, 440, kTouch);
            // The advert buttons' longer captions in a smaller size, inside the button.
            const bool advert = b["name"] == "Best" || b["name"] == "Double";
            for (Json& label : b["children"]) fontOf(label, advert ? 27 : 32);
          }
        }
    }
  }

  Panels(canvas, number == count);

  // The level menu and the sound panel open over everything else, the win panel too, and
  // take the taps where they lie.
  Json front = Json::array(), back = Json::array();
  Json last = Json::array();  // the lose panel over all of them: nothing else is left to do
  for (Json& o : canvas["children"])
    (o["name"] == "LosePanel" ? last : o["name"] == "LevelMenu" || o["name"] == "Settings" ? front : back).push_back(o);
  for (Json& o : front) back.push_back(o);
  for (Json& o : last) back.push_back(o);
  // The level's colour curtain covers even those while it lifts.
  std::stable_partition(back.begin(), back.end(), [](const Json& o) { return o["name"] != "Curtain"; });
  canvas["children"] = back;

  for (Json& t : scene["templates"])
    if (t["name"] == "MoneyUI") Fields(t, "Image")["sprite"] = "textures/ui/coin.png";
  (void)name;
  sfcontent::FinishInterface(scene, number == 1);
  return scene;
}

// The road as a whole: every picture four to nine steps, and every tool met often enough
// that the player learns it (six steps of each kind at least).
void CheckRoad(const std::vector<Level>& levels) {
  std::map<Kind, int> seen;
  for (size_t i = 0; i < levels.size(); ++i) {
    const size_t n = levels[i].steps.size();
    if (n < 4 || n > 9)
      throw std::runtime_error("Level" + std::to_string(i + 1) + " (" + levels[i].picture + "): " + std::to_string(n) +
                               " steps; a picture has four to nine");
    for (const Step& s : levels[i].steps) ++seen[s.kind == Kind::grid ? Kind::share : s.kind];
  }
  const Kind kinds[] = {Kind::share, Kind::hand, Kind::scrapper, Kind::newsPaper, Kind::bowl, Kind::stencil};
  for (Kind k : kinds)
    if (seen[k] < 6)
      throw std::runtime_error(std::string("the road has ") + std::to_string(seen[k]) + " " + TypeName(k) + " steps; every tool needs six");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: sf_make_content [CONTENT_DIR]   (default: content)\n");
    return 2;
  }
  const fs::path out = argc == 2 ? argv[1] : "content";
  const fs::path templ = fs::path(SF_SOURCE_DIR) / "apps/tools/content/level_template.json";
  try {
    std::ifstream in(templ);
    if (!in) throw std::runtime_error(templ.string() + ": cannot read the level template");
    const Json level = Json::parse(in);
    const std::vector<Level> levels = Levels();
    CheckRoad(levels);
    InterfaceImages(out / "textures/ui");
    sfcontent::InterfacePictures(out / "textures/ui");
    LookImages(out / "textures/looks");
    StudioImages(out / "textures");
    CanMeshes(out / "meshes");
    HandMesh(out / "meshes");
    ScraperMesh(out / "meshes");
    Newsprint(out);
    CanLabel(out);
    ShopPictures(fs::path(SF_SOURCE_DIR) / "content", out);
    Json scenes = Json::array({"scenes/Loading.json"});
    for (size_t i = 0; i < levels.size(); ++i) {
      const std::string name = "Level" + std::to_string(i + 1);
      const Written art = LevelArt(out, levels[i], name);
      SaveJson(out / ("scenes/" + name + ".json"),
               LevelScene(level, levels[i], static_cast<int>(i) + 1, static_cast<int>(levels.size()), art));
      scenes.push_back("scenes/" + name + ".json");
    }
    scenes.push_back("scenes/SprayFeedback.json");
    SaveJson(out / "build.json", Json{{"$schema", "schema/build.schema.json"}, {"format", 1}, {"scenes", scenes}});
    std::printf("wrote %zu levels under %s\n", levels.size(), out.string().c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sf_make_content: %s\n", e.what());
    return 1;
  }
  return 0;
}
