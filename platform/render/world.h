#pragma once
// The world's half of a frame: the main camera's view, meshes made into triangles ready to
// draw (projected, clipped, their edges and steps worked out once), the order they are
// drawn in, and their rows drawn band by band with a depth buffer; the particles as dots.
// Used by the renderer (renderer.cpp) only.
#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/paint/texture.h"
#include "platform/render/mesh.h"
#include "platform/render/raster.h"

namespace sf {

class Camera;
class PaintSurface;
class ParticleSystem;

namespace render_detail {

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
  bool opaquePicture = false;  // `picture` has no see-through texel and the tint none either
};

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
  // The pixels that can show anything: the box above, or less where the picture's edges are
  // see-through (a step's preview shows only what is left to paint). Drawn and compared
  // only there.
  ClipRect shows;
};

// Per row of a band, up to two runs of pixels: [from, to) known to hold a depth of at least
// `depth` (depths never fall: a pixel takes a depth only nearer than its own). Found from the
// opaque runs drawn so far (one colour, or a picture with no see-through texel), so a run
// wholly behind one (the wall and floor behind the table top) can leave those pixels alone:
// their depth tests would fail. Two, so a far run over the whole row (the wall beside the
// table) does not make the row forget the nearer one (the table top, which hides the floor).
struct RowCover {
  struct Run {
    int from = 0, to = 0;
    float depth = 0;
    bool empty() const { return from >= to; }
  } runs[2];
};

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

// A particle as a dot on the frame, and whether the depth at its centre lets it show.
struct ParticleDot {
  float sx, sy, radius, depth;
  int cx, cy;
  Rgba8 color;
  bool shown;
};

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

// The main camera's view of a frame of `width` x `height`; false when it shows nothing.
bool MakeView(const Camera& camera, int width, int height, View& v);
// Adds a mesh's triangles, in order, to the frame's list of triangles to draw. `cam` is
// scratch space kept between frames.
void DrawMesh(const FrameView& frame, std::vector<Raster>& out, std::vector<CamVertex>& cam, const View& view,
              const Pose& pose, const Mesh& mesh, const std::vector<Vec3>* positions, const Surface& surface);
// Each particle a soft round dot facing the camera, fading over its life.
void AddDots(const FrameView& frame, const View& view, const ParticleSystem& system, std::vector<ParticleDot>& dots);
// The order the triangles are drawn in (see world.cpp); `keys` is scratch space.
void DrawingOrder(const FrameView& frame, const std::vector<Raster>& triangles, std::vector<uint32_t>& order,
                  std::vector<DrawKey>& keys);
// Rows of the frame drawn together (a band).
int BandRows(int width);
// Draws the triangles over `region` band by band, and finds which dots show (see world.cpp).
void DrawBands(FrameView& frame, float* depth, const std::vector<Raster>& triangles, const std::vector<uint32_t>& order,
               const ClipRect& region, std::vector<std::vector<uint32_t>>& bands, std::vector<RowCover>& cover,
               Rgba8 background, std::vector<ParticleDot>& dots);

}  // namespace render_detail
}  // namespace sf
