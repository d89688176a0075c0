#include "platform/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/ads/ads.h"
#include "platform/fx/particles.h"
#include "platform/paint/painting.h"
#include "platform/physics/camera.h"
#include "platform/render/ad_overlay.h"
#include "platform/render/det_math.h"
#include "platform/render/font.h"
#include "platform/ui/display.h"
#include "platform/ui/layout.h"
#include "platform/ui/widgets.h"

namespace sf {
namespace {

// The view of the main camera, in frame pixels (top-left origin, y down).
struct View {
  Vec3 position, right, up, forward;
  bool orthographic = false;
  float halfW = 1, halfH = 1, nearZ = 0.3f, farZ = 1000;
  float width = 1, height = 1;
};

// A vertex in camera space with what is interpolated across a triangle.
struct CamVertex {
  float x, y, z;
  float u, v, light;
};

// A vertex in frame pixels: `w` corrects attributes for perspective (z, or 1 for an
// orthographic view) and `depth` is 1/z, larger nearer.
struct ScreenVertex {
  float sx, sy, w, depth;
  float u, v, light;
};

// What a triangle's pixels show.
struct Surface {
  const Texture* picture = nullptr;  // sampled at (u, v) when set
  const PaintSurface* live = nullptr;  // the sheet whose texture `picture` is: its pixels change
  Rgba8 tint{255, 255, 255, 255};
  bool lit = false;        // multiply by the interpolated light
  bool writeDepth = true;  // opaque things hide what is behind them
};

// The one light: from above left and in front of the sheet, with an ambient floor so no
// face goes black.
const Vec3 kLightDirection = Vec3{-0.35f, 0.6f, -0.72f}.Normalized();
constexpr float kAmbient = 0.58f, kDiffuse = 0.42f;

float LightOf(Vec3 worldNormal) {
  float d = Dot(worldNormal, kLightDirection);
  return kAmbient + kDiffuse * (d > 0 ? d : 0);
}

bool MakeView(const Camera& camera, int width, int height, View& v) {
  const GameObject& o = camera.gameObject();
  v.position = o.position();
  v.right = o.right();
  v.up = o.up();
  v.forward = o.forward();
  v.orthographic = camera.orthographic;
  v.width = static_cast<float>(width);
  v.height = static_cast<float>(height);
  const float aspect = v.width / v.height;
  if (camera.orthographic) {
    v.halfH = camera.orthographicSize;
  } else {
    float fov = camera.fieldOfView;
    if (!(fov > 0.01f && fov < 179.99f)) return false;
    v.halfH = static_cast<float>(detmath::Tan(static_cast<double>(fov) * detmath::kPi / 360.0));
  }
  v.halfW = v.halfH * aspect;
  v.nearZ = camera.orthographic ? camera.nearClipPlane : std::max(camera.nearClipPlane, 1e-4f);
  v.farZ = camera.farClipPlane;
  return v.halfH > 0 && std::isfinite(v.halfH) && v.farZ > v.nearZ;
}

ScreenVertex Project(const View& view, const CamVertex& c) {
  ScreenVertex s;
  float nx, ny;
  if (view.orthographic) {
    nx = c.x / view.halfW;
    ny = c.y / view.halfH;
    s.w = 1;
  } else {
    nx = c.x / (c.z * view.halfW);
    ny = c.y / (c.z * view.halfH);
    s.w = c.z;
  }
  s.sx = (nx + 1) * 0.5f * view.width;
  s.sy = (1 - ny) * 0.5f * view.height;
  s.depth = 1 / c.z;
  s.u = c.u;
  s.v = c.v;
  s.light = c.light;
  return s;
}

CamVertex LerpVertex(const CamVertex& a, const CamVertex& b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
          a.u + (b.u - a.u) * t, a.v + (b.v - a.v) * t, a.light + (b.light - a.light) * t};
}

// Keeps the part of a triangle in front of the near plane; up to four corners.
int ClipNear(const CamVertex in[3], float nearZ, CamVertex out[4]) {
  int n = 0;
  for (int i = 0; i < 3; ++i) {
    const CamVertex& a = in[i];
    const CamVertex& b = in[(i + 1) % 3];
    bool ain = a.z >= nearZ, bin = b.z >= nearZ;
    if (ain) out[n++] = a;
    if (ain != bin) out[n++] = LerpVertex(a, b, (nearZ - a.z) / (b.z - a.z));
  }
  return n;
}

// Vertices snap to 1/256 pixel and edges are evaluated in integers: exact, so two triangles
// sharing an edge neither overlap nor leave a gap, and every build agrees.
constexpr float kSubpixel = 256.0f;
constexpr float kMaxCoord = 65536.0f;  // pixels; keeps the products well inside 64 bits

// A pixel on an edge belongs to the triangle that owns the edge, so two triangles sharing
// one never both draw it (a blended quad shows no seam).
bool Owns(int64_t dx, int64_t dy) { return dy < 0 || (dy == 0 && dx > 0); }

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

Rgba8 Modulate(Rgba8 a, Rgba8 b) {
  return {static_cast<uint8_t>((a.r * b.r + 127) / 255), static_cast<uint8_t>((a.g * b.g + 127) / 255),
          static_cast<uint8_t>((a.b * b.b + 127) / 255), static_cast<uint8_t>((a.a * b.a + 127) / 255)};
}

void Put(uint8_t* p, Rgba8 c) {
  if (c.a == 255) {
    p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
  } else if (c.a != 0) {
    BlendOver(p, c, 255);
  }
}

// Edge functions of a triangle's sides, exact in integers.
struct Edge {
  int64_t ox, oy, dx, dy;
  int64_t least;  // 0 on an owned edge, else 1: the smallest value inside
  int64_t At(int64_t px, int64_t py) const { return dx * (py - oy) - dy * (px - ox); }
};

// A triangle made ready to draw: everything its rows need, worked out once, so its rows can
// be drawn band by band (each row is worked out from scratch, so a band draws the same
// bytes as the whole).
struct Raster {
  ScreenVertex a, b, c;
  Edge edges[3];
  Surface surface;
  float inv, wa, wb, wc;
  float dz, dl, dq, du, dv;
  float tw, th;
  bool flat, affine;
  Rgba8 flatColor;
  float zlo, zhi;  // the farthest and nearest depth of its corners
  int x0, x1, y0, y1;
};

// Per row of a band: pixels [from, to) are known to hold a depth of at least `depth` (depths
// never fall: a pixel takes a depth only nearer than its own). Found from the opaque flat
// runs drawn so far, so a flat run wholly behind it (the backdrop behind the floor and the
// table) can leave those pixels alone: their depth tests would fail.
struct RowCover {
  int from = 0, to = 0;
  float depth = 0;
};

// The run [from, to) now drawn with depths of at least `depth`: joined to what the row knows
// when they touch, else the longer kept.
void Widen(RowCover& c, int from, int to, float depth) {
  if (c.from >= c.to) {
    c = {from, to, depth};
  } else if (from <= c.to && to >= c.from) {
    c = {std::min(c.from, from), std::max(c.to, to), std::min(c.depth, depth)};
  } else if (to - from > c.to - c.from) {
    c = {from, to, depth};
  }
}

bool PrepareTriangle(const FrameView& frame, ScreenVertex a, ScreenVertex b, ScreenVertex c, const Surface& surface,
                     bool cullBack, Raster& t) {
  for (const ScreenVertex* v : {&a, &b, &c})
    if (!(std::fabs(v->sx) < kMaxCoord) || !(std::fabs(v->sy) < kMaxCoord)) return false;  // also NaN
  auto snap = [](float f) { return static_cast<int64_t>(std::floor(f * kSubpixel + 0.5f)); };
  int64_t ax = snap(a.sx), ay = snap(a.sy), bx = snap(b.sx), by = snap(b.sy), cx = snap(c.sx), cy = snap(c.sy);
  int64_t area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
  if (area == 0 || (cullBack && area > 0)) return false;  // faces towards the camera run clockwise here
  if (area < 0) {
    std::swap(b, c);
    std::swap(bx, cx);
    std::swap(by, cy);
    area = -area;
  }
  constexpr int64_t sub = static_cast<int64_t>(kSubpixel);
  auto pixelOf = [](int64_t v, bool up) { return static_cast<int>(up ? (v + sub - 1) / sub : v / sub); };
  t.x0 = std::max(0, pixelOf(std::max<int64_t>(0, std::min({ax, bx, cx})), false));
  t.x1 = std::min(frame.width, pixelOf(std::max<int64_t>(0, std::max({ax, bx, cx})), true));
  t.y0 = std::max(0, pixelOf(std::max<int64_t>(0, std::min({ay, by, cy})), false));
  t.y1 = std::min(frame.height, pixelOf(std::max<int64_t>(0, std::max({ay, by, cy})), true));
  if (t.x0 >= t.x1 || t.y0 >= t.y1) return false;
  // Edge functions of (b, c), (c, a), (a, b): the weights of a, b and c.
  t.edges[0] = {bx, by, cx - bx, cy - by, Owns(cx - bx, cy - by) ? 0 : 1};
  t.edges[1] = {cx, cy, ax - cx, ay - cy, Owns(ax - cx, ay - cy) ? 0 : 1};
  t.edges[2] = {ax, ay, bx - ax, by - ay, Owns(bx - ax, by - ay) ? 0 : 1};
  // Everything drawn varies linearly across the frame: depth (1/z), the light, and for
  // pictures u/w, v/w and 1/w, whose ratio corrects for perspective. Each is stepped by
  // its change per pixel along a row.
  t.inv = 1 / static_cast<float>(area);
  const float stepX[3] = {static_cast<float>(-t.edges[0].dy * sub) * t.inv,
                          static_cast<float>(-t.edges[1].dy * sub) * t.inv,
                          static_cast<float>(-t.edges[2].dy * sub) * t.inv};
  auto plane = [&](float va, float vb, float vc, float& dx) {
    dx = va * stepX[0] + vb * stepX[1] + vc * stepX[2];
  };
  t.wa = 1 / a.w, t.wb = 1 / b.w, t.wc = 1 / c.w;
  plane(a.depth, b.depth, c.depth, t.dz);
  plane(a.light, b.light, c.light, t.dl);
  plane(t.wa, t.wb, t.wc, t.dq);
  plane(a.u * t.wa, b.u * t.wb, c.u * t.wc, t.du);
  plane(a.v * t.wa, b.v * t.wb, c.v * t.wc, t.dv);
  const Texture* pic = surface.picture;
  t.tw = pic ? static_cast<float>(pic->width()) : 0, t.th = pic ? static_cast<float>(pic->height()) : 0;
  t.flat = !pic && (!surface.lit || (a.light == b.light && b.light == c.light));
  t.affine = a.w == b.w && b.w == c.w;
  t.flatColor = surface.lit ? Light(surface.tint, a.light) : surface.tint;
  t.zlo = std::min({a.depth, b.depth, c.depth});
  t.zhi = std::max({a.depth, b.depth, c.depth});
  t.a = a, t.b = b, t.c = c;
  t.surface = surface;
  return true;
}

// Rows [yFrom, yTo) of a prepared triangle, pixels [cx0, cx1) of each; `depth` holds the
// depths of those rows and `cover` what is known of them. Each pixel is worked out from the
// run it belongs to, not from where the columns begin, so a region draws the bytes the whole
// frame has there.
void DrawTriangleRows(FrameView& frame, float* depth, RowCover* cover, const Raster& t, int yFrom, int yTo, int cx0,
                      int cx1) {
  constexpr int64_t sub = static_cast<int64_t>(kSubpixel);
  const ScreenVertex &a = t.a, &b = t.b, &c = t.c;
  const Edge* edges = t.edges;
  const Surface& surface = t.surface;
  const float inv = t.inv, wa = t.wa, wb = t.wb, wc = t.wc;
  const float dz = t.dz, dl = t.dl, dq = t.dq, du = t.du, dv = t.dv, tw = t.tw, th = t.th;
  const Texture* pic = surface.picture;
  const bool flat = t.flat, affine = t.affine;
  const Rgba8 flatColor = t.flatColor;
  const int x0 = t.x0, x1 = t.x1;
  const int64_t half = sub / 2;
  const int yBegin = std::max(yFrom, t.y0), yEnd = std::min(yTo, t.y1);
  if (yBegin >= yEnd || std::max(cx0, x0) >= std::min(cx1, x1)) return;
  // The row's span is where every edge function is at least its least value: for an edge
  // rising along the row, from the first pixel at which it is (a division rounded up); for
  // a falling one, up to the last (rounded down). The divisions are made for the first row
  // only; each row after it moves the edge by the same amount (dx * sub), so the quotient
  // moves by that amount's quotient and the remainder carries over: the same integers.
  struct Bound {
    int64_t l;        // the edge function at the row's pixel x0
    int64_t step;     // its change per pixel along a row
    int64_t bound;    // the first pixel (rising) or one past the last (falling), from x0
    int64_t rem;      // what the division left, 0 <= rem < mod
    int64_t mod;      // |step|
    int64_t boundUp;  // the bound's change per row, before the carry
    int64_t remUp;    // the remainder's change per row, 0 <= remUp < mod
    int64_t carry;    // the bound's change when the remainder reaches mod
  } bounds[3];
  {
    const int64_t py = static_cast<int64_t>(yBegin) * sub + half, px = static_cast<int64_t>(x0) * sub + half;
    for (int i = 0; i < 3; ++i) {
      Bound& e = bounds[i];
      e.l = edges[i].At(px, py);
      e.step = -edges[i].dy * sub;
      const int64_t rowUp = edges[i].dx * sub;  // l's change from one row to the next
      const int64_t need = edges[i].least - e.l;
      if (e.step == 0) {
        e.bound = e.rem = e.mod = e.boundUp = e.remUp = e.carry = 0;
        continue;
      }
      if (e.step > 0) {
        // bound = ceil(need / step), rem = bound * step - need; need falls by rowUp a row.
        e.mod = e.step;
        e.bound = CeilDiv(need, e.step);
        e.rem = e.bound * e.step - need;
        const int64_t q = FloorDiv(rowUp, e.mod);
        e.boundUp = -q, e.remUp = rowUp - q * e.mod, e.carry = -1;
      } else {
        // bound = floor(-need / -step) + 1, rem = -need - (bound - 1) * -step; -need
        // rises by rowUp a row.
        e.mod = -e.step;
        const int64_t f = FloorDiv(-need, e.mod);
        e.bound = f + 1;
        e.rem = -need - f * e.mod;
        const int64_t q = FloorDiv(rowUp, e.mod);
        e.boundUp = q, e.remUp = rowUp - q * e.mod, e.carry = 1;
      }
    }
  }
  for (int y = yBegin; y < yEnd; ++y) {
    int64_t kFirst = 0, kEnd = x1 - x0;
    int64_t l[3];
    for (int i = 0; i < 3; ++i) {
      Bound& e = bounds[i];
      l[i] = e.l;
      if (e.step == 0) {
        if (edges[i].least - e.l > 0) kEnd = 0;
      } else if (e.step > 0) {
        kFirst = std::max(kFirst, e.bound);
      } else {
        kEnd = std::min(kEnd, e.bound);
      }
      // On to the next row.
      e.l += edges[i].dx * sub;
      e.bound += e.boundUp;
      e.rem += e.remUp;
      if (e.rem >= e.mod && e.step != 0) e.rem -= e.mod, e.bound += e.carry;
    }
    if (kFirst >= kEnd) continue;
    const int xs = x0 + static_cast<int>(kFirst), xe = x0 + static_cast<int>(kEnd);
    // The part of the run inside the columns drawn: pixels [from, to) of it.
    const int from = std::max(cx0, xs) - xs, to = std::min(cx1, xe) - xs;
    if (from >= to) continue;
    // The edge functions at the span's first pixel.
    const float b0 = static_cast<float>(l[0] + bounds[0].step * kFirst) * inv,
                b1 = static_cast<float>(l[1] + bounds[1].step * kFirst) * inv,
                b2 = static_cast<float>(l[2] + bounds[2].step * kFirst) * inv;
    // Each path works out only what it draws with.
    float z = b0 * a.depth + b1 * b.depth + b2 * c.depth;
    float* zrow = depth + static_cast<size_t>(y - yFrom) * static_cast<size_t>(frame.width);
    uint8_t* p = frame.At(xs, y);
    const bool writeDepth = surface.writeDepth;
    if (flat && flatColor.a == 255) {
      // Most of a frame: one colour, hiding what is behind.
      uint32_t packed;
      std::memcpy(&packed, &flatColor, 4);
      uint32_t* out = reinterpret_cast<uint32_t*>(p);
      RowCover& known = cover[y - yFrom];
      const int n = xe - xs;
      // A run's depths, z + dz * k as FlatRun works them out, are monotonic in k (each
      // rounding is), so its two ends bound them all, exactly.
      const float zLast = z + dz * static_cast<float>(n - 1);
      const float nearest = std::max(z, zLast), farthest = std::min(z, zLast);
      // Behind what the row already holds: the part under it is hidden (each of its depth
      // tests would fail). The rest keeps the whole run's depths.
      if (known.from < xe && known.to > xs && known.depth > nearest) {
        const int hiddenFrom = std::clamp(std::max(known.from, xs) - xs, from, to);
        const int hiddenTo = std::clamp(std::min(known.to, xe) - xs, from, to);
        FlatRun(out, zrow + xs, from, hiddenFrom, z, dz, packed, writeDepth);
        FlatRun(out, zrow + xs, hiddenTo, to, z, dz, packed, writeDepth);
      } else {
        FlatRun(out, zrow + xs, from, to, z, dz, packed, writeDepth);
      }
      if (writeDepth && farthest == farthest && nearest == nearest) Widen(known, xs + from, xs + to, farthest);
      continue;
    }
    if (flat) {
      for (int x = xs; x < xe; ++x, p += 4, z += dz)
        if (x - xs >= from && x - xs < to && z > zrow[x]) Put(p, flatColor);
      continue;
    }
    float light = b0 * a.light + b1 * b.light + b2 * c.light;
    if (!pic) {
      // A mesh lit per vertex (the spray can). Its steps are additions, one pixel after
      // another: the same additions bring them to the first pixel drawn.
      for (int k = 0; k < from; ++k) z += dz, light += dl;
      LitSteps(p + static_cast<size_t>(from) * 4, zrow + xs + from, to - from, z, dz, light, dl, surface.tint,
               writeDepth);
      continue;
    }
    float q = b0 * wa + b1 * wb + b2 * wc;
    float uq = b0 * a.u * wa + b1 * b.u * wb + b2 * c.u * wc;
    float vq = b0 * a.v * wa + b1 * b.v * wb + b2 * c.v * wc;
    if (affine && (!surface.lit || dl == 0)) {
      // A picture facing the camera (the sheet, sprites, a textured wall or table top): no
      // perspective to correct, so the texel moves by the same step every pixel; a face lit
      // evenly takes its light in the tint.
      const float r = 1 / q;
      PictureSteps(frame.At(xs, y), zrow + xs, from, to, z, dz, uq * r * tw, du * r * tw, vq * r * th, dv * r * th,
                   *pic, surface.lit ? Light(surface.tint, light) : surface.tint, writeDepth);
      continue;
    }
    for (int x = xs; x < xe; ++x, p += 4, z += dz, light += dl, q += dq, uq += du, vq += dv) {
      if (x - xs < from || x - xs >= to || !(z > zrow[x])) continue;
      const float r = 1 / q;
      Rgba8 col = Modulate(SampleBilinear(*pic, uq * r * tw, vq * r * th), surface.tint);
      if (surface.lit) col = Light(col, light);
      Put(p, col);
      if (writeDepth && col.a == 255) zrow[x] = z;
    }
  }
}

// An object's pose, computed once for all its vertices.
struct Pose {
  Vec3 position, scale;
  Quat rotation;
  static Pose Of(const GameObject& o) { return {o.position(), o.lossyScale(), o.rotation()}; }
  Vec3 Point(Vec3 p) const { return position + rotation * Vec3::Scale(scale, p); }
  Vec3 Normal(Vec3 n) const {
    Vec3 k{scale.x != 0 ? n.x / scale.x : 0, scale.y != 0 ? n.y / scale.y : 0, scale.z != 0 ? n.z / scale.z : 0};
    return (rotation * k).Normalized();
  }
};

// Adds a mesh's triangles, in order, to the frame's list of triangles to draw.
// `cam` is scratch space kept between frames.
void DrawMesh(const FrameView& frame, std::vector<Raster>& out, std::vector<CamVertex>& cam, const View& view,
              const Pose& pose, const Mesh& mesh, const std::vector<Vec3>* positions, const Surface& surface) {
  const std::vector<Vec3>& pos = positions ? *positions : mesh.positions;
  cam.resize(pos.size());
  for (size_t i = 0; i < pos.size(); ++i) {
    Vec3 d = pose.Point(pos[i]) - view.position;
    cam[i] = {Dot(d, view.right), Dot(d, view.up), Dot(d, view.forward), mesh.uvs[i].x, mesh.uvs[i].y,
              surface.lit ? LightOf(pose.Normal(mesh.normals[i])) : 1.0f};
  }
  for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    CamVertex tri[3] = {cam[mesh.indices[t]], cam[mesh.indices[t + 1]], cam[mesh.indices[t + 2]]};
    if (tri[0].z > view.farZ && tri[1].z > view.farZ && tri[2].z > view.farZ) continue;
    CamVertex poly[4];
    int n = ClipNear(tri, view.nearZ, poly);
    if (n < 3) continue;
    ScreenVertex s0 = Project(view, poly[0]);
    for (int k = 1; k + 1 < n; ++k) {
      out.emplace_back();
      if (!PrepareTriangle(frame, s0, Project(view, poly[k]), Project(view, poly[k + 1]), surface, mesh.closed, out.back()))
        out.pop_back();
    }
  }
}

Rgba8 Scale(Rgba8 c, float k) {
  auto f = [k](uint8_t v) { return static_cast<uint8_t>(std::min(255.0f, static_cast<float>(v) * k + 0.5f)); };
  return {f(c.r), f(c.g), f(c.b), c.a};
}

Rgba8 Multiply(Rgba8 a, Rgba8 b) {
  auto m = [](uint8_t x, uint8_t y) { return static_cast<uint8_t>((x * y + 127) / 255); };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

const Rgba8 kButton{255, 138, 51, 255};
const Rgba8 kButtonDisabled{178, 178, 184, 220};
const Rgba8 kTrack{56, 60, 72, 200};
const Rgba8 kFill{255, 138, 51, 255};
const Rgba8 kHandle{255, 255, 255, 255};
const Color kNoCameraBackground{0.19f, 0.3f, 0.47f, 1};

// A particle as a dot on the frame, and whether the depth at its centre lets it show.
struct ParticleDot {
  float sx, sy, radius, depth;
  int cx, cy;
  Rgba8 colour;
  bool shown;
};

// Each particle a soft round dot facing the camera, fading over its life; hidden behind
// anything nearer at its centre (found while its band is drawn).
void AddDots(const FrameView& frame, const View& view, const ParticleSystem& system, std::vector<ParticleDot>& dots) {
  for (const Particle& q : system.particles()) {
    const Vec3 d = q.position - view.position;
    const float z = Dot(d, view.forward);
    if (!(z >= view.nearZ) || z > view.farZ) continue;
    CamVertex c{Dot(d, view.right), Dot(d, view.up), z, 0, 0, 1};
    const ScreenVertex s = Project(view, c);
    const float unitsToPx = view.height / (2 * (view.orthographic ? view.halfH : z * view.halfH));
    const float radius = q.size * 0.5f * unitsToPx;
    if (!(radius > 0.25f) || !std::isfinite(s.sx) || !std::isfinite(s.sy)) continue;
    const int cx = static_cast<int>(std::floor(s.sx)), cy = static_cast<int>(std::floor(s.sy));
    if (cx < 0 || cy < 0 || cx >= frame.width || cy >= frame.height) continue;
    Color col = q.color;
    const float life = q.lifetime > 0 ? Clamp01(1 - q.age / q.lifetime) : 1;
    col.a *= life;
    dots.push_back({s.sx, s.sy, std::max(radius, 0.75f), s.depth, cx, cy, ToRgba8(col), false});
  }
}

// A triangle that, where it is nearer than what is there, replaces colour and depth: one
// opaque colour, lit or not, no picture.
bool Replaces(const Raster& t) {
  return !t.surface.picture && t.surface.writeDepth && (t.flat ? t.flatColor.a == 255 : t.surface.tint.a == 255);
}

// Where a triangle is drawn: its place among the others, then nearer first, then its own
// index (see DrawingOrder).
struct DrawKey {
  double place;
  float farthest;
  uint32_t index;
  bool operator<(const DrawKey& o) const {
    if (place != o.place) return place < o.place;
    if (farthest != o.farthest) return farthest > o.farthest;
    return index < o.index;
  }
};

// The order the triangles are drawn in. A large opaque triangle behind everything (the
// backdrop, the floor) is drawn after the opaque triangles that follow it and lie wholly in
// front of it, so its hidden pixels fail the depth test instead of being drawn and then
// drawn over. Exact: with the two depth ranges apart (by far more than rounding) the
// nearer one ends up on top in either order, and nothing that blends or shows a picture
// is passed, so what each of those sees behind it is unchanged. The other half of its quad
// (the same depths) is no obstacle: it moves to the same place, and stays after it. Those
// that meet at one place are drawn nearer first (each of them passed the ones in front of
// it), so the farther find the nearer's pixels already deep in front (see RowCover).
void DrawingOrder(const FrameView& frame, const std::vector<Raster>& triangles, std::vector<uint32_t>& order,
                  std::vector<DrawKey>& keys) {
  const double large = static_cast<double>(frame.width) * static_cast<double>(frame.height) / 8;
  auto movable = [&](const Raster& t) {
    const double box = static_cast<double>(t.x1 - t.x0) * static_cast<double>(t.y1 - t.y0);
    return t.flat && Replaces(t) && box >= large && t.zlo > 0 && std::isfinite(t.zhi);
  };
  keys.clear();
  for (size_t i = 0; i < triangles.size(); ++i) {
    const Raster& t = triangles[i];
    double key = static_cast<double>(i);
    if (movable(t)) {
      size_t j = i + 1;
      for (; j < triangles.size(); ++j) {
        const Raster& u = triangles[j];
        const bool twin = u.zlo == t.zlo && u.zhi == t.zhi && movable(u);
        if (!twin && (!Replaces(u) || !(u.zlo > t.zhi * 1.001f))) break;
      }
      key = static_cast<double>(j) - 0.5;  // just before the first it cannot pass
    }
    keys.push_back({key, key == static_cast<double>(i) ? 0.0f : t.zlo, static_cast<uint32_t>(i)});
  }
  std::sort(keys.begin(), keys.end());
  order.clear();
  for (const DrawKey& k : keys) order.push_back(k.index);
}

// Rows of the frame drawn together: the frame's rows of a band and the band's depths (8
// bytes a pixel) stay in a core's own cache while every triangle over it is drawn, instead
// of each triangle's pass going out to memory (at 1080 x 1920 the frame is 8 MiB). Only one
// band's depths exist at a time, so the depth buffer never leaves the cache.
int BandRows(int width) { return std::max(8, (192 * 1024) / (std::max(width, 1) * 8)); }

// Clears each band of `region` (rows of the frame drawn together) to the background and
// nothing drawn, then draws the triangles over it in their order, and finds which dots
// centred in it show. `bands` is scratch space kept between frames; `depth` holds
// BandRows(width) rows of the frame's width.
void DrawBands(FrameView& frame, float* depth, const std::vector<Raster>& triangles, const std::vector<uint32_t>& order,
               const ClipRect& region, std::vector<std::vector<uint32_t>>& bands, std::vector<RowCover>& cover,
               Rgba8 background, std::vector<ParticleDot>& dots) {
  if (region.empty()) return;
  const int rows = BandRows(frame.width);
  cover.resize(static_cast<size_t>(rows));
  const int count = (region.y1 - region.y0 + rows - 1) / rows;
  if (bands.size() < static_cast<size_t>(count)) bands.resize(static_cast<size_t>(count));
  for (int k = 0; k < count; ++k) bands[static_cast<size_t>(k)].clear();
  for (uint32_t i : order) {
    const Raster& t = triangles[i];
    if (t.x1 <= region.x0 || t.x0 >= region.x1 || t.y1 <= region.y0 || t.y0 >= region.y1) continue;
    const int first = (std::max(t.y0, region.y0) - region.y0) / rows;
    const int last = (std::min(t.y1, region.y1) - 1 - region.y0) / rows;
    for (int k = first; k <= last; ++k) bands[static_cast<size_t>(k)].push_back(i);
  }
  const size_t width = static_cast<size_t>(frame.width);
  const size_t columns = static_cast<size_t>(region.x1 - region.x0);
  const bool wholeRows = region.x0 == 0 && region.x1 == frame.width;
  for (int k = 0; k < count; ++k) {
    const int y0 = region.y0 + k * rows, y1 = std::min(region.y1, y0 + rows);
    ClearRect(frame, {region.x0, y0, region.x1, y1}, background);
    for (int y = y0; y < y1; ++y) {
      float* row = depth + static_cast<size_t>(y - y0) * width + static_cast<size_t>(region.x0);
      std::fill(row, row + columns, 0.0f);
    }
    std::fill(cover.begin(), cover.end(), RowCover{});
    // The next band's lines are asked for from memory while this one is drawn, a share
    // after each triangle, so its clear finds them in the cache.
    const uint8_t* next = wholeRows && k + 1 < count ? frame.At(0, y1) : nullptr;
    const size_t nextBytes = next ? static_cast<size_t>(std::min(region.y1, y1 + rows) - y1) * width * 4 : 0;
    const std::vector<uint32_t>& list = bands[static_cast<size_t>(k)];
    const size_t share = (nextBytes / 64 + list.size()) / (list.size() + 1) * 64;
    size_t asked = 0;
    for (uint32_t i : list) {
      DrawTriangleRows(frame, depth, cover.data(), triangles[i], y0, y1, region.x0, region.x1);
      for (const size_t until = std::min(nextBytes, asked + share); asked < until; asked += 64)
        __builtin_prefetch(next + asked, 1, 3);
    }
    for (; asked < nextBytes; asked += 64) __builtin_prefetch(next + asked, 1, 3);
    for (ParticleDot& d : dots)
      if (d.cy >= y0 && d.cy < y1 && d.cx >= region.x0 && d.cx < region.x1)
        d.shown = !(depth[static_cast<size_t>(d.cy - y0) * width + static_cast<size_t>(d.cx)] > d.depth);
  }
}

// What a frame's things come to, so two frames can be told apart where they differ: every
// value that reaches a pixel goes in (floats by their bits), in drawing order.
struct Hasher {
  uint64_t h = 0x9E3779B97F4A7C15ull;
  void Word(uint64_t w) {
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
  }
  void Float(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    Word(bits);
  }
  void Colour(Rgba8 c) {
    Word(static_cast<uint64_t>(c.r) | static_cast<uint64_t>(c.g) << 8 | static_cast<uint64_t>(c.b) << 16 |
         static_cast<uint64_t>(c.a) << 24);
  }
  void Picture(const Texture* t) {
    Word(reinterpret_cast<uintptr_t>(t));
    if (!t) return;
    Word(static_cast<uint64_t>(t->width()) << 32 | static_cast<uint64_t>(t->height()));
    Word(t->serial());  // a picture made where a freed one was is another picture
  }
  void Vertex(const ScreenVertex& v) {
    for (float f : {v.sx, v.sy, v.w, v.depth, v.u, v.v, v.light}) Float(f);
  }
};

uint64_t HashOf(const Raster& t) {
  Hasher h;
  h.Vertex(t.a), h.Vertex(t.b), h.Vertex(t.c);
  h.Picture(t.surface.picture);
  h.Colour(t.surface.tint);
  h.Word(static_cast<uint64_t>(t.surface.lit) | static_cast<uint64_t>(t.surface.writeDepth) << 1);
  return h.h;
}

uint64_t HashOf(const ParticleDot& d) {
  Hasher h;
  for (float f : {d.sx, d.sy, d.radius, d.depth}) h.Float(f);
  h.Colour(d.colour);
  return h.h;
}

// The pixels a dot may touch.
ClipRect BoundsOf(const ParticleDot& d) {
  return {static_cast<int>(std::floor(d.sx - d.radius)) - 2, static_cast<int>(std::floor(d.sy - d.radius)) - 2,
          static_cast<int>(std::ceil(d.sx + d.radius)) + 2, static_cast<int>(std::ceil(d.sy + d.radius)) + 2};
}

// The frame pixels that show texels `texels` of a triangle's picture: the texels' corners
// taken to the frame through the triangle's mapping, widened for the bilinear's reach and
// for rounding; the whole triangle where the mapping is not a plain one (perspective).
ClipRect PixelsShowing(const Raster& t, const PixelRect& texels) {
  const ClipRect whole{t.x0, t.y0, t.x1, t.y1};
  if (!t.affine || !(t.tw > 0) || !(t.th > 0)) return whole;
  const double ua = t.a.u * t.tw, va = t.a.v * t.th;
  const double du1 = t.b.u * t.tw - ua, dv1 = t.b.v * t.th - va, du2 = t.c.u * t.tw - ua, dv2 = t.c.v * t.th - va;
  const double det = du1 * dv2 - du2 * dv1;
  if (!(std::fabs(det) > 1e-9)) return whole;
  const double dx1 = t.b.sx - t.a.sx, dy1 = t.b.sy - t.a.sy, dx2 = t.c.sx - t.a.sx, dy2 = t.c.sy - t.a.sy;
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (double U : {texels.x0 - 1.5, texels.x1 + 1.5})
    for (double V : {texels.y0 - 1.5, texels.y1 + 1.5}) {
      const double alpha = ((U - ua) * dv2 - du2 * (V - va)) / det, beta = (du1 * (V - va) - (U - ua) * dv1) / det;
      const double x = t.a.sx + alpha * dx1 + beta * dx2, y = t.a.sy + alpha * dy1 + beta * dy2;
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
  if (!(x1 - x0 < 1e7) || !(y1 - y0 < 1e7)) return whole;
  const ClipRect r{static_cast<int>(std::floor(x0)) - 2, static_cast<int>(std::floor(y0)) - 2,
                   static_cast<int>(std::ceil(x1)) + 2, static_cast<int>(std::ceil(y1)) + 2};
  return r.Intersect(whole);
}

}  // namespace

// The frame's triangles, prepared, which of them reach each band, and the particles' dots;
// kept between frames.
struct Renderer::Triangles {
  std::vector<Raster> list;
  std::vector<uint32_t> order;
  std::vector<DrawKey> keys;
  std::vector<std::vector<uint32_t>> bands;
  std::vector<RowCover> cover;
  std::vector<ParticleDot> dots;
  // Scratch of the gathering, kept so a frame allocates nothing.
  std::vector<CamVertex> cam;
  std::vector<Vec3> positions;
  std::vector<std::pair<float, SpriteDisplay*>> sprites;
  std::vector<UiItem> layout;
};

// One drawing operation of the interface, kept so the frame's interface can be compared
// with the last one's and drawn only where the two differ.
struct Renderer::UiOp {
  enum class Kind : uint8_t { kRoundRect, kPicture, kText };
  Kind kind = Kind::kRoundRect;
  RectF rect;                         // the panel, or the picture's place
  float radius = 0;                   // a panel's corners
  Rgba8 colour;                       // a panel's colour, a picture's tint, a text's colour
  const Texture* picture = nullptr;
  float fill = 1;                     // the share of a picture shown
  std::string text;
  float x = 0, baseline = 0, pixelHeight = 0;  // where and how large a text is
  ClipRect bounds;                    // every pixel it may touch
  uint64_t hash = 0;
};

// What the last frame drew, by tiles of the frame, to find what this one changes.
struct Renderer::Regions {
  static constexpr int kTile = 32;
  int columns = 0, rows = 0;
  std::vector<uint64_t> now, last;  // per tile: everything drawn over it, in order
  std::vector<uint8_t> dirty;
  std::vector<size_t> active, reached;  // scratch of the regions' making
  std::vector<std::pair<ClipRect, uint64_t>> things;  // this frame's places and hashes
  std::vector<std::pair<uint32_t, PixelRect>> showing;  // triangles over changed texels
  uint64_t lastWhole = 0;  // the last frame's whole hash
  // The frame drawn into last, and what it showed.
  const uint8_t* pixels = nullptr;
  int width = 0, height = 0;
  const Scene* scene = nullptr;
  bool overlay = false;
  bool drawn = false;
  // Per sheet shown: how far this renderer has read its changes.
  std::vector<std::pair<const PaintSurface*, uint64_t>> seen;
  // This frame's changed texels per sheet (read once a frame).
  std::vector<std::pair<const PaintSurface*, PixelRect>> changed;

  void Mark(const ClipRect& r, uint64_t hash) {
    const int c0 = std::max(r.x0, 0) / kTile, r0 = std::max(r.y0, 0) / kTile;
    const int c1 = std::min((std::max(r.x1, 0) + kTile - 1) / kTile, columns);
    const int r1 = std::min((std::max(r.y1, 0) + kTile - 1) / kTile, rows);
    for (int y = r0; y < r1; ++y) {
      uint64_t* row = now.data() + static_cast<size_t>(y) * static_cast<size_t>(columns);
      for (int x = c0; x < c1; ++x) row[x] = (row[x] ^ hash) * 0x9E3779B97F4A7C15ull + (row[x] >> 31);
    }
  }
  // Sets the tiles under `r` dirty; answers whether any was not.
  bool Dirty(const ClipRect& r) {
    const int c0 = std::max(r.x0, 0) / kTile, r0 = std::max(r.y0, 0) / kTile;
    const int c1 = std::min((std::max(r.x1, 0) + kTile - 1) / kTile, columns);
    const int r1 = std::min((std::max(r.y1, 0) + kTile - 1) / kTile, rows);
    bool grew = false;
    for (int y = r0; y < r1; ++y)
      for (int x = c0; x < c1; ++x) {
        uint8_t& d = dirty[static_cast<size_t>(y) * static_cast<size_t>(columns) + static_cast<size_t>(x)];
        grew |= d == 0;
        d = 1;
      }
    return grew;
  }
  bool AnyDirty(const ClipRect& r) const {
    const int c0 = std::max(r.x0, 0) / kTile, r0 = std::max(r.y0, 0) / kTile;
    const int c1 = std::min((std::max(r.x1, 0) + kTile - 1) / kTile, columns);
    const int r1 = std::min((std::max(r.y1, 0) + kTile - 1) / kTile, rows);
    for (int y = r0; y < r1; ++y)
      for (int x = c0; x < c1; ++x)
        if (dirty[static_cast<size_t>(y) * static_cast<size_t>(columns) + static_cast<size_t>(x)]) return true;
    return false;
  }
  // This frame's changes of `sheet`'s texels, read from its log once a frame.
  PixelRect ChangesOf(const PaintSurface& sheet) {
    for (const auto& [s, r] : changed)
      if (s == &sheet) return r;
    uint64_t* at = nullptr;
    for (auto& [s, v] : seen)
      if (s == &sheet) at = &v;
    if (!at) at = &seen.emplace_back(&sheet, 0).second;
    const PixelRect r = sheet.changes().Since(*at, sheet.texture().width(), sheet.texture().height());
    changed.emplace_back(&sheet, r);
    return r;
  }
};

Renderer::Renderer(RenderAssets assets)
    : assets_(std::move(assets)), triangles_(std::make_unique<Triangles>()), regions_(std::make_unique<Regions>()) {}
Renderer::~Renderer() = default;

void Renderer::Report(Engine& engine, const std::string& line) {
  if (reported_.insert(line).second) engine.Log("render: " + line);
}

Font* Renderer::TheFont(Engine& engine) {
  if (!fontTried_) {
    fontTried_ = true;
    std::optional<std::string> bytes = assets_.file ? assets_.file(kFontPath) : std::nullopt;
    std::string error;
    if (bytes) font_ = Font::FromBytes(std::move(*bytes), kFontPath, &error);
    else error = std::string(kFontPath) + ": missing; text is not drawn";
    if (!font_) Report(engine, error);
  }
  return font_.get();
}

const Texture* Renderer::Picture(Engine& engine, const std::string& path) {
  if (path.empty()) return nullptr;
  auto it = pictures_.find(path);
  if (it == pictures_.end()) {
    std::string error;
    std::shared_ptr<const Texture> t = assets_.texture ? assets_.texture(path, &error) : nullptr;
    if (!t) Report(engine, error.empty() ? path + ": picture not found" : error);
    it = pictures_.emplace(path, std::move(t)).first;
  }
  return it->second && !it->second->empty() ? it->second.get() : nullptr;
}

std::shared_ptr<const Mesh> Renderer::MeshFor(Engine& engine, const std::string& shape, const GameObject& owner) {
  auto it = meshes_.find(shape);
  if (it != meshes_.end()) return it->second;
  std::string error;
  std::shared_ptr<Mesh> mesh = LoadMesh(
      shape, [this](const std::string& path) { return assets_.file ? assets_.file(path) : std::nullopt; }, &error);
  if (!mesh) Report(engine, owner.Path() + ": " + error);
  return meshes_.emplace(shape, std::move(mesh)).first->second;
}

const FrameDamage& Renderer::Render(Engine& engine, Texture& frame) {
  const Engine::ScreenSize screen = engine.screen();
  if (frame.width() != screen.width || frame.height() != screen.height) {
    frame = Texture(screen.width, screen.height);
    // A buffer made here holds no last frame, though it may sit where a freed one was.
    regions_->drawn = false;
  }
  FrameView view = FrameView::Of(frame);
  const Scene* scene = engine.activeScene();
  const Camera* camera = scene ? Camera::Main(*scene) : nullptr;
  const Rgba8 background = ToRgba8(camera ? camera->backgroundColor : kNoCameraBackground);
  // Everything the frame shows, gathered first; then drawn only where it differs from what
  // the last frame drew.
  const bool world = scene && GatherWorld(engine, view);
  if (!world) {
    triangles_->list.clear(), triangles_->order.clear(), triangles_->dots.clear();
  }
  opCount_ = 0;
  if (scene) GatherInterface(engine, view);
  const AdOverlay* ad = scene ? ShownAdOverlay(*scene) : nullptr;
  FindDamage(view, scene, background, world, ad != nullptr);
  Draw(engine, view, background, world);
  // An advert on show covers the game, interface included (and is drawn whole).
  if (ad) DrawAdOverlay(view, TheFont(engine), *ad);
  return damage_;
}

void Renderer::FindDamage(const FrameView& frame, const Scene* scene, Rgba8 background, bool world, bool overlay) {
  Regions& g = *regions_;
  Triangles& w = *triangles_;
  bool full = alwaysFull_ || !g.drawn || frame.pixels != g.pixels || frame.width != g.width ||
              frame.height != g.height || scene != g.scene || overlay || g.overlay;
  if (scene != g.scene) g.seen.clear();
  g.drawn = true, g.pixels = frame.pixels, g.width = frame.width, g.height = frame.height, g.scene = scene;
  g.overlay = overlay;
  g.columns = (frame.width + Regions::kTile - 1) / Regions::kTile;
  g.rows = (frame.height + Regions::kTile - 1) / Regions::kTile;
  const size_t tiles = static_cast<size_t>(g.columns) * static_cast<size_t>(g.rows);
  Hasher seed;
  seed.Colour(background);
  seed.Word(world);
  // Every thing's place and hash, in drawing order, and the whole frame's hash of them: a
  // frame whose whole hash is the last one's has every tile as it was (an idle screen costs
  // no pass over the tiles).
  std::vector<std::pair<ClipRect, uint64_t>>& things = g.things;
  things.clear();
  for (uint32_t i : w.order) {
    const Raster& t = w.list[i];
    things.push_back({{t.x0, t.y0, t.x1, t.y1}, HashOf(t)});
  }
  for (const ParticleDot& d : w.dots) things.push_back({BoundsOf(d), HashOf(d)});
  for (size_t i = 0; i < opCount_; ++i) things.push_back({ops_[i].bounds, ops_[i].hash});
  Hasher whole = seed;
  for (const auto& [r, h] : things) {
    whole.Word(static_cast<uint64_t>(static_cast<uint32_t>(r.x0)) << 32 | static_cast<uint32_t>(r.y0));
    whole.Word(static_cast<uint64_t>(static_cast<uint32_t>(r.x1)) << 32 | static_cast<uint32_t>(r.y1));
    whole.Word(h);
  }
  if (g.last.size() != tiles) full = true;
  // The sheets' changed texels, read every frame so each change is seen once, and the
  // triangles that show them.
  g.changed.clear();
  std::vector<std::pair<uint32_t, PixelRect>>& showing = g.showing;
  showing.clear();
  for (uint32_t i : w.order) {
    const Raster& t = w.list[i];
    if (!t.surface.live) continue;
    const PixelRect texels = g.ChangesOf(*t.surface.live);
    if (!texels.empty()) showing.emplace_back(i, texels);
  }
  const bool same = !full && showing.empty() && whole.h == g.lastWhole;
  g.lastWhole = whole.h;
  if (same) {
    damage_.rects.clear();
    damage_.pixels = 0;
    damage_.full = false;
    return;
  }
  g.now.assign(tiles, seed.h);
  for (const auto& [r, h] : things) g.Mark(r, h);
  g.dirty.assign(tiles, 0);
  if (!full)
    for (size_t i = 0; i < tiles; ++i) g.dirty[i] = g.now[i] != g.last[i];
  if (!full)
    for (const auto& [i, texels] : showing) g.Dirty(PixelsShowing(w.list[i], texels));
  // A dot shows or hides by the depth at its centre: drawn anywhere, it is drawn whole, so
  // its centre is drawn too. Dots over dots may spread this; a few rounds settle it.
  if (!full) {
    bool settled = false;
    for (int round = 0; round < 6 && !settled; ++round) {
      settled = true;
      for (const ParticleDot& d : w.dots) {
        const ClipRect b = BoundsOf(d);
        if (g.AnyDirty(b) && g.Dirty(b)) settled = false;
      }
    }
    full = !settled;
  }
  std::swap(g.now, g.last);

  damage_.rects.clear();
  damage_.pixels = 0;
  damage_.full = false;
  size_t dirtyTiles = 0;
  for (uint8_t d : g.dirty) dirtyTiles += d;
  // Most of the frame changed: one pass over it costs less than many regions.
  if (full || dirtyTiles * 2 > tiles) {
    damage_.rects.push_back(ClipRect::Full(frame));
    damage_.pixels = static_cast<int64_t>(frame.width) * frame.height;
    damage_.full = true;
    return;
  }
  // Runs of dirty tiles along each row of tiles, joined to the rect above when they span the
  // same columns.
  const int T = Regions::kTile;
  std::vector<size_t>& active = g.active;  // rects that reach the row above
  std::vector<size_t>& reached = g.reached;
  active.clear();
  for (int y = 0; y < g.rows; ++y) {
    reached.clear();
    const uint8_t* row = g.dirty.data() + static_cast<size_t>(y) * static_cast<size_t>(g.columns);
    for (int x = 0; x < g.columns;) {
      if (!row[x]) {
        ++x;
        continue;
      }
      int e = x;
      while (e < g.columns && row[e]) ++e;
      const ClipRect r{x * T, y * T, std::min(e * T, frame.width), std::min((y + 1) * T, frame.height)};
      size_t index = damage_.rects.size();
      for (size_t k : active)
        if (damage_.rects[k].x0 == r.x0 && damage_.rects[k].x1 == r.x1) index = k;
      if (index == damage_.rects.size()) damage_.rects.push_back(r);
      else damage_.rects[index].y1 = r.y1;
      reached.push_back(index);
      x = e;
    }
    std::swap(active, reached);
  }
  for (const ClipRect& r : damage_.rects)
    damage_.pixels += static_cast<int64_t>(r.x1 - r.x0) * static_cast<int64_t>(r.y1 - r.y0);
}

void Renderer::Draw(Engine& engine, FrameView& frame, Rgba8 background, bool world) {
  Triangles& w = *triangles_;
  // The same per pixel as one pass over the whole frame: the world, then the dots, then the
  // interface, each only inside the regions (which do not overlap).
  if (world)
    depth_.resize(static_cast<size_t>(frame.width) * static_cast<size_t>(std::min(frame.height, BandRows(frame.width))));
  for (const ClipRect& r : damage_.rects) {
    if (world) DrawBands(frame, depth_.data(), w.list, w.order, r, w.bands, w.cover, background, w.dots);
    else ClearRect(frame, r, background);
  }
  for (const ClipRect& r : damage_.rects)
    for (const ParticleDot& d : w.dots)
      if (d.shown && !BoundsOf(d).Intersect(r).empty()) FillDisc(frame, d.sx, d.sy, d.radius, d.colour, r);
  Font* font = opCount_ > 0 ? TheFont(engine) : nullptr;
  for (const ClipRect& r : damage_.rects)
    for (size_t i = 0; i < opCount_; ++i) {
      const UiOp& op = ops_[i];
      if (op.bounds.Intersect(r).empty()) continue;
      switch (op.kind) {
        case UiOp::Kind::kRoundRect: FillRoundRect(frame, op.rect, op.radius, op.colour, r); break;
        case UiOp::Kind::kPicture: DrawPicture(frame, *op.picture, op.rect, op.colour, op.fill, r); break;
        case UiOp::Kind::kText:
          if (font) font->Draw(frame, op.text, op.x, op.baseline, op.pixelHeight, op.colour, r);
          break;
      }
    }
}

bool Renderer::GatherWorld(Engine& engine, const FrameView& frame) {
  const Scene& scene = *engine.activeScene();
  const Camera* camera = Camera::Main(scene);
  View view;
  if (!camera || !MakeView(*camera, frame.width, frame.height, view)) return false;
  std::vector<Raster>& triangles = triangles_->list;
  triangles.clear();

  Triangles& w = *triangles_;
  // Opaque first: meshes and the painted sheets, each hiding what lies behind it.
  auto drawRenderer = [&](MeshRenderer& r, const std::string& shape, const BlendShapeMesh* shaped) {
    if (!r.visible() || shape.empty()) return;
    std::shared_ptr<const Mesh> mesh = MeshFor(engine, shape, r.gameObject());
    if (!mesh) return;
    Surface s;
    s.lit = true;
    s.tint = ToRgba8(r.GetColor(0));
    if (auto m = r.GetMaterial(0)) s.picture = m->texture.get();
    s.writeDepth = s.tint.a == 255;
    std::vector<Vec3>* blended = nullptr;
    if (shaped && !shaped->shapes.empty()) {
      blended = &w.positions;
      *blended = mesh->positions;
      for (size_t k = 0; k < shaped->shapes.size(); ++k) {
        float weight = shaped->GetBlendShapeWeight(static_cast<int>(k)) / 100.0f;
        if (weight == 0) continue;
        std::shared_ptr<const Mesh> target = MeshFor(engine, shaped->shapes[k], r.gameObject());
        if (!target) continue;
        if (target->positions.size() != blended->size()) {
          Report(engine, r.gameObject().Path() + ": blend shape '" + shaped->shapes[k] + "' has " +
                             std::to_string(target->positions.size()) + " vertices, its mesh " +
                             std::to_string(blended->size()));
          continue;
        }
        for (size_t i = 0; i < blended->size(); ++i) (*blended)[i] += (target->positions[i] - mesh->positions[i]) * weight;
      }
    }
    DrawMesh(frame, triangles, w.cam, view, Pose::Of(r.gameObject()), *mesh, blended, s);
  };
  scene.ForEachComponent<MeshDisplay>([&](MeshDisplay* m) { drawRenderer(*m, m->mesh, nullptr); });
  scene.ForEachComponent<BlendShapeMesh>([&](BlendShapeMesh* m) { drawRenderer(*m, m->mesh, m); });

  // A quad of `size`: the unit quad's corners scaled (no mesh made per frame).
  static const std::shared_ptr<Mesh> unit = MakePrimitive("quad 1 1");
  auto quadOf = [&](Vec2 size) -> const std::vector<Vec3>* {
    w.positions.resize(unit->positions.size());
    for (size_t i = 0; i < unit->positions.size(); ++i) w.positions[i] = Vec3::Scale(unit->positions[i], {size.x, size.y, 1});
    return &w.positions;
  };
  // The sheet is sampled where it lies: no copy of its texture per frame.
  scene.ForEachComponent<Paintable>([&](Paintable* p) {
    if (!p->IsActiveAndEnabled()) return;
    const Texture& tex = p->GetTexture();
    if (tex.empty()) return;
    Surface s;
    s.picture = &tex;
    s.live = &p->surface();
    DrawMesh(frame, triangles, w.cam, view, Pose::Of(p->gameObject()), *unit, quadOf(p->size), s);
  });

  // Pictures blend over what is behind them, farthest first.
  std::vector<std::pair<float, SpriteDisplay*>>& sprites = w.sprites;
  sprites.clear();
  scene.ForEachComponent<SpriteDisplay>([&](SpriteDisplay* d) {
    if (!d->visible() || !(d->size.x > 0) || !(d->size.y > 0)) return;
    sprites.emplace_back(Dot(d->gameObject().position() - view.position, view.forward), d);
  });
  std::stable_sort(sprites.begin(), sprites.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (auto& [distance, d] : sprites) {
    Surface s;
    s.picture = d->sprite.get();
    s.tint = ToRgba8(d->color);
    s.writeDepth = false;
    DrawMesh(frame, triangles, w.cam, view, Pose::Of(d->gameObject()), *unit, quadOf(d->size), s);
  }
  std::vector<ParticleDot>& dots = w.dots;
  dots.clear();
  scene.ForEachComponent<ParticleSystem>([&](ParticleSystem* p) {
    if (p->gameObject().activeInHierarchy()) AddDots(frame, view, *p, dots);
  });
  DrawingOrder(frame, triangles, triangles_->order, triangles_->keys);
  return true;
}

std::vector<UiItem> Renderer::Layout(const Engine& engine) const {
  std::vector<UiItem> items;
  LayoutInto(engine, items);
  return items;
}

void Renderer::LayoutInto(const Engine& engine, std::vector<UiItem>& items) const {
  items.clear();
  const Scene* scene = engine.activeScene();
  if (!scene) return;
  const Engine::ScreenSize screen = engine.screen();
  LayOutInterface(*scene, screen.width, screen.height,
                  [&items](const LaidOut& l) { items.push_back({l.object, {l.x0, l.y0, l.x1, l.y1}, l.scale}); });
}

Button* Renderer::ButtonAt(const Engine& engine, Vec2 p) const {
  const Scene* scene = engine.activeScene();
  // Under an advert no button of the game answers: its overlay takes every tap.
  if (!scene || ShownAdOverlay(*scene)) return nullptr;
  std::vector<LaidOut> items;
  LayOutInterface(*scene, engine.screen().width, engine.screen().height, items);
  // The topmost button or picture under the point takes the tap: a panel's backdrop keeps
  // taps from the buttons beneath it.
  GameObject* taker = TapTakerAt(items, p.x, static_cast<float>(engine.screen().height) - p.y);
  Button* b = taker ? taker->GetComponent<Button>() : nullptr;
  return b && b->enabled() && b->interactable && b->IsActiveAndEnabled() ? b : nullptr;
}

void Renderer::GatherInterface(Engine& engine, const FrameView& frame) {
  const Input& input = engine.input();
  bool held = false;
  Vec2 finger;
  if (input.touchCount() > 0) {
    Touch t = input.GetTouch(0);
    held = t.phase == TouchPhase::Began || t.phase == TouchPhase::Moved || t.phase == TouchPhase::Stationary;
    finger = {t.position.x, static_cast<float>(frame.height) - t.position.y};
  }
  LayoutInto(engine, triangles_->layout);
  for (const UiItem& item : triangles_->layout) GatherItem(engine, frame, item, held, finger);
}

Renderer::UiOp& Renderer::AddOp() {
  if (opCount_ == ops_.size()) ops_.emplace_back();
  UiOp& op = ops_[opCount_++];
  op.picture = nullptr;
  op.text.clear();
  return op;
}

// The pixels a panel or picture in `r` may touch (one pixel of smoothing around it).
static ClipRect Around(RectF r, float grow) {
  auto lo = [](float v) { return v > -1e9f ? static_cast<int>(std::floor(v)) : -1000000000; };
  auto hi = [](float v) { return v < 1e9f ? static_cast<int>(std::ceil(v)) : 1000000000; };
  if (!(r.x0 == r.x0) || !(r.x1 == r.x1) || !(r.y0 == r.y0) || !(r.y1 == r.y1)) return {};
  return {lo(r.x0 - grow), lo(r.y0 - grow), hi(r.x1 + grow), hi(r.y1 + grow)};
}

void Renderer::AddPanel(RectF r, float radius, Rgba8 c) {
  if (!(r.width() > 0) || !(r.height() > 0) || c.a == 0) return;
  UiOp& op = AddOp();
  op.kind = UiOp::Kind::kRoundRect;
  op.rect = r, op.radius = radius, op.colour = c;
  op.bounds = Around(r, 2);
  Hasher h;
  h.Word(0);
  for (float f : {r.x0, r.y0, r.x1, r.y1, radius}) h.Float(f);
  h.Colour(c);
  op.hash = h.h;
}

void Renderer::AddPicture(const Texture& picture, RectF r, Rgba8 tint, float fill) {
  if (picture.empty() || !(r.width() > 0) || !(r.height() > 0) || !(fill > 0)) return;
  UiOp& op = AddOp();
  op.kind = UiOp::Kind::kPicture;
  op.rect = r, op.colour = tint, op.picture = &picture, op.fill = fill;
  op.bounds = Around(r, 2);
  Hasher h;
  h.Word(1);
  for (float f : {r.x0, r.y0, r.x1, r.y1, fill}) h.Float(f);
  h.Colour(tint);
  h.Picture(&picture);
  op.hash = h.h;
}

void Renderer::GatherText(const FrameView& frame, const std::string& text, RectF box, float pixelHeight, Rgba8 color) {
  if (!font_ || text.empty() || !(pixelHeight >= 1)) return;
  // Too wide for its box (or the frame): smaller, never cut off.
  const float limit = box.width() > 0 ? box.width() : static_cast<float>(frame.width) * 0.96f;
  float width = font_->Measure(text, pixelHeight);
  if (width > limit && width > 0) {
    pixelHeight = std::floor(pixelHeight * limit / width);
    if (pixelHeight < 1) return;
    width = font_->Measure(text, pixelHeight);
  }
  const float cx = (box.x0 + box.x1) / 2, cy = (box.y0 + box.y1) / 2;
  const float baseline = cy + (font_->Ascent(pixelHeight) - font_->Descent(pixelHeight)) / 2;
  UiOp& op = AddOp();
  op.kind = UiOp::Kind::kText;
  op.text = text;
  op.x = cx - width / 2, op.baseline = baseline, op.pixelHeight = pixelHeight, op.colour = color;
  // Glyphs may reach past the advance and the font's ascent (accents, a dollar's stroke).
  const float pad = pixelHeight * 0.5f + 2;
  op.bounds = Around({op.x, baseline - font_->Ascent(pixelHeight), op.x + width, baseline + font_->Descent(pixelHeight)}, pad);
  Hasher h;
  h.Word(2);
  for (float f : {op.x, baseline, pixelHeight}) h.Float(f);
  h.Colour(color);
  for (char ch : text) h.Word(static_cast<uint8_t>(ch));
  h.Word(text.size());
  op.hash = h.h;
}

void Renderer::GatherItem(Engine& engine, const FrameView& frame, const UiItem& item, bool held, Vec2 finger) {
  const GameObject& o = *item.object;
  const RectF r = item.rect;
  const float radius = std::min(r.width(), r.height()) * 0.3f;
  const Image* image = o.GetComponent<Image>();
  const Button* button = o.GetComponent<Button>();
  if (button && !button->enabled()) button = nullptr;
  if (image && !image->enabled()) image = nullptr;

  // A button's look: its image when it has one, else a rounded panel; pressed is darker,
  // a button that does not answer is grey.
  float shade = 1;
  bool disabled = false;
  if (button) {
    disabled = !button->interactable;
    bool pressed = held && !disabled && finger.x >= r.x0 && finger.x < r.x1 && finger.y >= r.y0 && finger.y < r.y1;
    if (pressed) shade = 0.78f;
  }
  if (image) {
    Rgba8 tint = ToRgba8(image->color);
    if (disabled) tint = Multiply(tint, kButtonDisabled);
    tint = Scale(tint, shade);
    if (const Texture* pic = Picture(engine, image->sprite)) {
      AddPicture(*pic, r, tint, std::min(image->fillAmount, 1.0f));
    } else {
      RectF part = r;
      part.x1 = r.x0 + r.width() * Clamp01(image->fillAmount);
      AddPanel(part, button ? radius : 0, tint);
    }
  } else if (button) {
    AddPanel({r.x0, r.y0 + 6 * item.scale, r.x1, r.y1 + 6 * item.scale}, radius, {0, 0, 0, 60});
    AddPanel(r, radius, disabled ? kButtonDisabled : Scale(kButton, shade));
  }
  if (const Slider* slider = o.GetComponent<Slider>(); slider && slider->enabled()) {
    const float h = r.height() * 0.5f, cy = (r.y0 + r.y1) / 2;
    AddPanel({r.x0, cy - h / 2, r.x1, cy + h / 2}, h / 2, kTrack);
    const float at = r.x0 + r.width() * Clamp01(slider->NormalizedValue());
    if (at > r.x0) AddPanel({r.x0, cy - h / 2, std::max(at, r.x0 + h), cy + h / 2}, h / 2, kFill);
    const float outer = r.height() * 0.5f + 2 * item.scale, inner = r.height() * 0.5f;
    AddPanel({at - outer, cy - outer, at + outer, cy + outer}, outer, {56, 60, 72, 255});
    AddPanel({at - inner, cy - inner, at + inner, cy + inner}, inner, kHandle);
  }
  if (const Text* text = o.GetComponent<Text>(); text && text->enabled() && !text->text.empty()) {
    if (TheFont(engine)) {
      RectF box = r;
      if (box.height() <= 0) {
        const float cy = r.y0, h = text->fontSize * item.scale;
        box = {r.x0, cy - h / 2, r.x1, cy + h / 2};
      }
      Rgba8 color = ToRgba8(text->color);
      const GameObject* parent = o.parent();
      const Button* owner = parent ? parent->GetComponent<Button>() : nullptr;
      if (owner && !owner->interactable) color.a = static_cast<uint8_t>(color.a / 2);
      GatherText(frame, text->text, box, text->fontSize * item.scale, color);
    }
  }
}

}  // namespace sf
