#pragma once
// The texture-painting package as scene components: the paintable sheet, the paint mask that
// limits it, the paint sphere that paints it, and the colour counter / counted colour pair
// that reports how much of it shows a colour. The pixel work is PaintSurface's
// (platform/paint/paint_raster.h); these components turn scene units and transforms into pixels.
#include <cstdint>
#include <vector>

#include "platform/paint/texture_ref.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/paint/paint_raster.h"

namespace sf {

// Width and height of a paintable's texture, in pixels.
struct PaintResolution {
  int32_t width = 256;
  int32_t height = 256;
};

// A paintable sheet: a quad in the object's local XY plane, centred on the object, `size`
// scene units wide and high before the object's scale. Pixel (0, 0) is at the quad's
// top-left corner (local -x, +y); rows run downwards.
class Paintable : public Component {
 public:
  Vec2 size{1, 1};
  PaintResolution resolution;   // used when no initial texture is given
  TextureRef texture;           // initial picture; its size wins over `resolution`
  Color baseColor = Color::White();  // fill of a sheet without initial texture

  // The sheet. Built from the fields on first use; Rebuild() starts it over after they
  // change (counted colours stay, a mask of another size is dropped).
  PaintSurface& surface();
  const PaintSurface& surface() const;
  const Texture& GetTexture() const { return surface().texture(); }
  void Rebuild();

  // Takes paint only while switched on and its object is active.
  bool TakesPaint() const { return IsActiveAndEnabled(); }

  // Projects a world point onto the sheet: pixel coordinates (fractional, pixel (i, j)
  // covers [i, i+1) x [j, j+1)) and the unsigned world distance to its plane. Answers
  // whether the projection lies on the quad; the outputs (any may be null) are written
  // whenever the geometry allows a projection at all (not for a zero size or scale).
  bool WorldToPixel(Vec3 world, float* px, float* py, float* distanceFromPlane) const;
  // A length on the sheet's plane in world units, as pixels (mean of the two axes); 0 when
  // the sheet is degenerate.
  float UnitsToPixels(float worldUnits) const;

  void OnCreate() override;

 private:
  void Build() const;
  mutable PaintSurface surface_;
  mutable bool built_ = false;
};

// Limits where a paintable takes paint: white opaque mask pixels allow, black or transparent
// forbid (luminance times alpha). In force while this component is switched on and active;
// the mask is sampled when applied, so later edits of the texture do not reach the sheet.
// Its pixels are decoded only while being applied: the sheet keeps its own sampling of them.
class PaintMask : public Component {
 public:
  Ref<Paintable> paintable;  // null: the paintable on this object
  PictureRef texture;        // null: no limit

  // Sets the mask texture and applies it at once; a null reference clears the mask.
  void SetMaskTexture(const PictureRef& mask);
  Paintable* target() const;

  void OnEnable() override;
  void Start() override;
  void OnDisable() override;

 private:
  void Apply();
  Ref<Paintable> applied_;  // the paintable whose mask this component set
};

// A brush shaped like a ball: every frame, while switched on and active, it paints each
// paintable of its scene whose plane it reaches (distance to the plane at most `radius`,
// its disc at least partly on the quad). Between frames it draws a stroke from its previous
// position, so a fast sphere leaves an unbroken line.
//
// A sphere `fedByTool` paints only where a tool hands it a point of a sheet's texture space
// (PaintAt, e.g. where a spray can's ray meets the sheet), stroking from the previous point
// until the tool lifts it.
//
// Held on one spot it keeps painting: `flow` dabs a second of game time (less the dabs its
// movement laid), so a weak brush builds up the longer it stays; with flow 0, one dab a
// frame while it stands exactly still.
class PaintSphere : public Component {
 public:
  Color color = Color::White();
  float radius = 0.1f;    // scene units; the brush's radius on the sheet
  float opacity = 1.0f;   // 0 to 1
  float hardness = 0.5f;  // 0 soft, 1 hard edge
  float speckle = 0;      // 0 to 1: droplets scattered about each dab's rim
  float speckleSize = 0.06f;  // the largest droplet's radius, as a share of the radius
  float flow = 0;         // dabs a second while held; 0: one a frame while still
  int32_t seed = 0;       // picks the droplets
  bool fedByTool = false;

  void SetColor(Color c) { color = c; }
  void SetRadius(float r) { radius = r; }
  void SetOpacity(float o) { opacity = o; }
  void SetHardness(float h) { hardness = h; }
  void SetSpeckle(float s) { speckle = s; }
  void SetSpeckleSize(float s) { speckleSize = s; }
  void SetFlow(float f) { flow = f; }

  // The brush this sphere hands to the raster for `paintable` (radius in its pixels).
  PaintBrush BrushFor(const Paintable& paintable) const;
  // One frame's painting; Update calls it. Public for tools and benchmarks.
  void PaintFrame();
  // Paints on `sheet` at texture coordinates (u, v): (0, 0) is the quad's local -x, -y corner,
  // (1, 1) its +x, +y corner. Strokes from the point of the previous call on the same sheet.
  // Nothing while the sphere or the sheet is switched off or inactive.
  void PaintAt(Paintable& sheet, Vec2 uv);
  // Ends the fed stroke: the next PaintAt starts a new one.
  void Lift() { tracks_.clear(); }

  void Update() override;
  void OnDisable() override;

 private:
  struct Track {
    Ref<Paintable> paintable;
    StrokeState stroke;
    float lastX = 0, lastY = 0;  // where the stroke stood last frame, in its pixels
    uint32_t seed = 0;           // the stroke's; its dabs count on from it
    double lastTime = 0;         // game time of the last call
    double due = 0;              // dabs owed to the flow, below one
  };
  // Strokes on `p` from its track's last point (or a fresh track) to (px, py); the track goes
  // into `next`.
  void StrokeTo(Paintable* p, float px, float py, std::vector<Track>& next);
  std::vector<Track> tracks_;
  uint32_t strokes_ = 0;  // strokes begun: each scatters its own droplets
};

// The sheet whose colours counted colours measure.
class ColorCounter : public Component {
 public:
  Ref<Paintable> paintable;  // null: the paintable on this object
  Paintable* target() const;
};

// The share of a counter's sheet that shows a colour (each of r, g, b within `tolerance`
// 8-bit steps; alpha ignored). Kept up to date by every dab; a full count happens only when
// the colour, tolerance or sheet changes.
class CountedColor : public Component {
 public:
  Ref<ColorCounter> counter;  // null: the counter on this object
  Color color = Color::White();
  int32_t tolerance = kDefaultColorTolerance;

  void SetColor(Color c);
  // 0 to 1; 0 without a sheet.
  float ratio();
  // The share as last synchronised, without re-pointing anything (for dumps).
  float countedRatio() const;
  int64_t count();

  ~CountedColor() override;
  void OnDestroy() override;

 private:
  PaintSurface* Sync();
  void Release();
  Ref<Paintable> sheet_;  // where `id_` is counted
  int id_ = -1;
  Rgba8 countedColor_;
  int countedTolerance_ = 0;
  bool warned_ = false;
};

}  // namespace sf
