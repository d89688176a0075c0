#include "platform/render/world.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/fx/particles.h"
#include "platform/paint/painting.h"
#include "platform/physics/camera.h"
#include "platform/core/det_math.h"

namespace sf::render_detail {
namespace {

// The one light: from above left and in front of the sheet, with an ambient floor so no
// face goes black.
const Vec3 kLightDirection = Vec3{-0.35f, 0.6f, -0.72f}.Normalized();
constexpr float kAmbient = 0.58f, kDiffuse = 0.42f;

float LightOf(Vec3 worldNormal) {
  float d = Dot(worldNormal, kLightDirection);
  return kAmbient + kDiffuse * (d > 0 ? d : 0);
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

// The run [from, to) now drawn with depths of at least `depth`. Joined to a run of the row
// it touches that is no nearer (that run's depth still holds); else, joined to every run it
// touches at the farther depth, it takes an empty place, or the place of a shorter run.
void Widen(RowCover& c, int from, int to, float depth) {
  using Run = RowCover::Run;
  auto touches = [&](const Run& r) { return !r.empty() && from <= r.to && to >= r.from; };
  for (Run& r : c.runs) {
    if (touches(r) && depth >= r.depth) {
      r.from = std::min(r.from, from), r.to = std::max(r.to, to);
      return;
    }
  }
  Run joined{from, to, depth};
  for (const Run& r : c.runs) {
    if (touches(r))
      joined = {std::min(joined.from, r.from), std::max(joined.to, r.to), std::min(joined.depth, r.depth)};
  }
  Run& a = c.runs[0];
  Run& b = c.runs[1];
  Run& place = a.empty() ? a : b.empty() ? b : (a.to - a.from <= b.to - b.from ? a : b);
  if (place.empty() || joined.to - joined.from > place.to - place.from) place = joined;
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
  t.shows = {t.x0, t.y0, t.x1, t.y1};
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

// The spans of a triangle's rows, row after row. A row's span is where every edge function
// is at least its least value: for an edge rising along the row, from the first pixel at
// which it is (a division rounded up); for a falling one, up to the last (rounded down).
// The divisions are made for the first row only; each row after it moves the edge by the
// same amount (dx * sub), so the quotient moves by that amount's quotient and the
// remainder carries over: the same integers.
class RowSpans {
 public:
  static constexpr int64_t kSub = static_cast<int64_t>(kSubpixel);

  RowSpans(const Raster& t, int yBegin) : edges_(t.edges), width_(t.x1 - t.x0) {
    const int64_t half = kSub / 2;
    const int64_t py = static_cast<int64_t>(yBegin) * kSub + half, px = static_cast<int64_t>(t.x0) * kSub + half;
    for (int i = 0; i < 3; ++i) {
      Bound& e = bounds_[i];
      e.l = edges_[i].At(px, py);
      e.step = -edges_[i].dy * kSub;
      const int64_t rowUp = edges_[i].dx * kSub;  // l's change from one row to the next
      const int64_t need = edges_[i].least - e.l;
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

  // This row's span, pixels [kFirst, kEnd) from the triangle's x0 (empty when kFirst >=
  // kEnd), and its edge functions at x0; then on to the next row.
  void Next(int64_t& kFirst, int64_t& kEnd, int64_t l[3]) {
    kFirst = 0, kEnd = width_;
    for (int i = 0; i < 3; ++i) {
      Bound& e = bounds_[i];
      l[i] = e.l;
      if (e.step == 0) {
        if (edges_[i].least - e.l > 0) kEnd = 0;
      } else if (e.step > 0) {
        kFirst = std::max(kFirst, e.bound);
      } else {
        kEnd = std::min(kEnd, e.bound);
      }
      e.l += edges_[i].dx * kSub;
      e.bound += e.boundUp;
      e.rem += e.remUp;
      if (e.rem >= e.mod && e.step != 0) e.rem -= e.mod, e.bound += e.carry;
    }
  }

  // Edge i's change per pixel along a row.
  int64_t Step(int i) const { return bounds_[i].step; }

 private:
  struct Bound {
    int64_t l;        // the edge function at the row's pixel x0
    int64_t step;     // its change per pixel along a row
    int64_t bound;    // the first pixel (rising) or one past the last (falling), from x0
    int64_t rem;      // what the division left, 0 <= rem < mod
    int64_t mod;      // |step|
    int64_t boundUp;  // the bound's change per row, before the carry
    int64_t remUp;    // the remainder's change per row, 0 <= remUp < mod
    int64_t carry;    // the bound's change when the remainder reaches mod
  } bounds_[3];
  const Edge* edges_;
  int64_t width_;
};

// The nearest and farthest depth of a run of n pixels whose depths are z + dz * k. Every
// run kernel works them out that way, and that is monotonic in k (each rounding is), so the
// two ends bound them all, exactly.
struct RunDepths {
  float nearest, farthest;
  static RunDepths Of(float z, float dz, int n) {
    const float zLast = z + dz * static_cast<float>(n - 1);
    return {std::max(z, zLast), std::min(z, zLast)};
  }
  bool known() const { return nearest == nearest && farthest == farthest; }  // no NaN
};

// Whether part of pixels [from, to) of a run of n pixels starting at frame column xs lies
// behind what its row already holds; then [hiddenFrom, hiddenTo) is that part, where every
// depth test of the run would fail, so it need not be visited.
bool Hidden(const RowCover& known, int xs, int n, int from, int to, const RunDepths& d, int& hiddenFrom,
            int& hiddenTo) {
  const int xe = xs + n;
  hiddenFrom = hiddenTo = 0;
  for (const RowCover::Run& r : known.runs) {
    if (!(r.from < xe && r.to > xs && r.depth > d.nearest)) continue;
    const int a = std::clamp(std::max(r.from, xs) - xs, from, to), b = std::clamp(std::min(r.to, xe) - xs, from, to);
    if (a >= b) continue;
    if (hiddenFrom >= hiddenTo) {
      hiddenFrom = a, hiddenTo = b;
    } else if (a <= hiddenTo && b >= hiddenFrom) {
      hiddenFrom = std::min(hiddenFrom, a), hiddenTo = std::max(hiddenTo, b);  // the two join
    } else if (b - a > hiddenTo - hiddenFrom) {
      hiddenFrom = a, hiddenTo = b;
    }
  }
  return hiddenFrom < hiddenTo;
}

// Pixels [from, to) of an opaque one-colour run of n pixels starting at frame column xs
// (`out` and `depths` at its first pixel), depths z + dz * k; `known` is what its row of the
// band holds, widened by what this run draws.
void DrawOpaqueSpan(uint32_t* out, float* depths, RowCover& known, int xs, int n, int from, int to, float z, float dz,
                    Rgba8 color, bool writeDepth) {
  uint32_t packed;
  std::memcpy(&packed, &color, 4);
  const RunDepths d = RunDepths::Of(z, dz, n);
  int hiddenFrom, hiddenTo;
  if (Hidden(known, xs, n, from, to, d, hiddenFrom, hiddenTo)) {
    FlatRun(out, depths, from, hiddenFrom, z, dz, packed, writeDepth);
    FlatRun(out, depths, hiddenTo, to, z, dz, packed, writeDepth);
  } else {
    FlatRun(out, depths, from, to, z, dz, packed, writeDepth);
  }
  if (writeDepth && d.known()) Widen(known, xs + from, xs + to, d.farthest);
}

// Rows [yFrom, yTo) of a prepared triangle, pixels [cx0, cx1) of each; `depth` holds the
// depths of those rows and `cover` what is known of them. Each pixel is worked out from the
// run it belongs to, not from where the columns begin, so a region draws the bytes the whole
// frame has there.
void DrawTriangleRows(FrameView& frame, float* depth, RowCover* cover, const Raster& t, int yFrom, int yTo, int cx0,
                      int cx1) {
  const ScreenVertex &a = t.a, &b = t.b, &c = t.c;
  const Surface& surface = t.surface;
  const float inv = t.inv, wa = t.wa, wb = t.wb, wc = t.wc;
  const float dz = t.dz, dl = t.dl, dq = t.dq, du = t.du, dv = t.dv, tw = t.tw, th = t.th;
  const Texture* pic = surface.picture;
  const bool flat = t.flat, affine = t.affine;
  const Rgba8 flatColor = t.flatColor;
  const int x0 = t.x0, x1 = t.x1;
  const int yBegin = std::max({yFrom, t.y0, t.shows.y0}), yEnd = std::min({yTo, t.y1, t.shows.y1});
  cx0 = std::max(cx0, t.shows.x0), cx1 = std::min(cx1, t.shows.x1);
  if (yBegin >= yEnd || std::max(cx0, x0) >= std::min(cx1, x1)) return;
  RowSpans spans(t, yBegin);
  for (int y = yBegin; y < yEnd; ++y) {
    int64_t kFirst, kEnd, l[3];
    spans.Next(kFirst, kEnd, l);
    if (kFirst >= kEnd) continue;
    const int xs = x0 + static_cast<int>(kFirst), xe = x0 + static_cast<int>(kEnd);
    // The part of the run inside the columns drawn: pixels [from, to) of it.
    const int from = std::max(cx0, xs) - xs, to = std::min(cx1, xe) - xs;
    if (from >= to) continue;
    // The edge functions at the span's first pixel.
    const float b0 = static_cast<float>(l[0] + spans.Step(0) * kFirst) * inv,
                b1 = static_cast<float>(l[1] + spans.Step(1) * kFirst) * inv,
                b2 = static_cast<float>(l[2] + spans.Step(2) * kFirst) * inv;
    // Each path works out only what it draws with.
    float z = b0 * a.depth + b1 * b.depth + b2 * c.depth;
    float* zrow = depth + static_cast<size_t>(y - yFrom) * static_cast<size_t>(frame.width);
    uint8_t* p = frame.At(xs, y);
    const bool writeDepth = surface.writeDepth;
    if (flat && flatColor.a == 255) {
      // Most of a frame: one colour, hiding what is behind.
      DrawOpaqueSpan(reinterpret_cast<uint32_t*>(p), zrow + xs, cover[y - yFrom], xs, xe - xs, from, to, z, dz, flatColor,
                     writeDepth);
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
      // The part behind what the row holds is left out (the wall and floor behind the table
      // top); an opaque picture's run then hides what comes behind it.
      const float r = 1 / q;
      const float u0 = uq * r * tw, us = du * r * tw, v0 = vq * r * th, vs = dv * r * th;
      const Rgba8 tint = surface.lit ? Light(surface.tint, light) : surface.tint;
      RowCover& known = cover[y - yFrom];
      const RunDepths d = RunDepths::Of(z, dz, xe - xs);
      int hiddenFrom, hiddenTo;
      if (Hidden(known, xs, xe - xs, from, to, d, hiddenFrom, hiddenTo)) {
        PictureSteps(p, zrow + xs, from, hiddenFrom, z, dz, u0, us, v0, vs, *pic, tint, writeDepth,
                     surface.opaquePicture);
        PictureSteps(p, zrow + xs, hiddenTo, to, z, dz, u0, us, v0, vs, *pic, tint, writeDepth, surface.opaquePicture);
      } else {
        PictureSteps(p, zrow + xs, from, to, z, dz, u0, us, v0, vs, *pic, tint, writeDepth, surface.opaquePicture);
      }
      if (writeDepth && surface.opaquePicture && d.known()) Widen(known, xs + from, xs + to, d.farthest);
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

// A triangle that, where it is nearer than what is there, replaces colour and depth: one
// opaque colour, lit or not, no picture.
bool Replaces(const Raster& t) {
  return !t.surface.picture && t.surface.writeDepth && (t.flat ? t.flatColor.a == 255 : t.surface.tint.a == 255);
}

}  // namespace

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
  // A large opaque picture (the sheet, the table top) is drawn before the opaque triangles
  // listed ahead of it that lie apart from it in depth, in front or behind: between two
  // such the nearer shows in either order. Those that meet at one place are drawn nearer
  // first, so the sheet's rows hide the table top's, and both the floor's and the wall's.
  // It must lie apart from every backdrop moved the other way, which it may cross unchecked.
  auto hides = [](const Raster& t) {
    return Replaces(t) || (t.surface.picture && t.surface.writeDepth && t.surface.opaquePicture);
  };
  auto apart = [](const Raster& t, const Raster& u) { return u.zlo > t.zhi * 1.001f || t.zlo > u.zhi * 1.001f; };
  auto pullable = [&](const Raster& t) {
    const double box = static_cast<double>(t.x1 - t.x0) * static_cast<double>(t.y1 - t.y0);
    return t.surface.picture && hides(t) && box >= large && t.zlo > 0 && std::isfinite(t.zhi);
  };
  keys.clear();
  for (size_t i = 0; i < triangles.size(); ++i) {
    const Raster& t = triangles[i];
    double key = static_cast<double>(i);
    if (pullable(t)) {
      bool free = true;
      for (const Raster& u : triangles)
        if (movable(u) && !apart(t, u)) free = false;
      size_t m = i;
      for (; free && m > 0; --m) {
        const Raster& u = triangles[m - 1];
        const bool twin = u.zlo == t.zlo && u.zhi == t.zhi && pullable(u);
        if (!twin && !(hides(u) && apart(t, u))) break;
      }
      if (m < i) key = static_cast<double>(m) - 0.5;  // just after the last it cannot pass
    } else if (movable(t)) {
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
    const ClipRect& b = triangles[i].shows;
    if (b.x1 <= region.x0 || b.x0 >= region.x1 || b.y1 <= region.y0 || b.y0 >= region.y1) continue;
    const int first = (std::max(b.y0, region.y0) - region.y0) / rows;
    const int last = (std::min(b.y1, region.y1) - 1 - region.y0) / rows;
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

}  // namespace sf::render_detail
