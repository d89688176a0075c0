/*
 * Joins the painting components to the pixels they change or measure. A Paintable owns the surface
 * of one sheet and builds it on first use; PaintMask lays a mask on it, PaintSphere stamps dabs
 * into it, and CountedColor registers a colour with it and reads back the share. PaintSphere
 * reaches sheets either by projecting its own position each frame or through a uv given by a tool,
 * and both ways end in StrokeTo. Between calls it keeps one track per sheet, holding the last
 * position, time and stroke state, so movement becomes a continuous line.
 */
#include "platform/paint/painting.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "platform/core/engine.h"
#include "platform/reflect/reflect.h"
#include "platform/paint/texture_ref.h"

namespace sf {

SF_RECORD(PaintResolution) {
  t.Field("width", &PaintResolution::width);
  t.Field("height", &PaintResolution::height);
}

SF_COMPONENT(Paintable, Component) {
  t.Field("size", &Paintable::size);
  t.Field("resolution", &Paintable::resolution);
  t.Field("texture", &Paintable::texture);
  t.Field("baseColor", &Paintable::baseColor);
}

SF_COMPONENT(PaintMask, Component) {
  t.Field("paintable", &PaintMask::paintable);
  t.Field("texture", &PaintMask::texture);
}

SF_COMPONENT(PaintSphere, Component) {
  t.Field("color", &PaintSphere::color);
  t.Field("radius", &PaintSphere::radius);
  t.Field("opacity", &PaintSphere::opacity);
  t.Field("hardness", &PaintSphere::hardness);
  t.Field("speckle", &PaintSphere::speckle);
  t.Field("speckleSize", &PaintSphere::speckleSize);
  t.Field("flow", &PaintSphere::flow);
  t.Field("seed", &PaintSphere::seed);
  t.Field("fedByTool", &PaintSphere::fedByTool);
  t.Op("SetRadius", &PaintSphere::SetRadius);
  t.Op("SetOpacity", &PaintSphere::SetOpacity);
  t.Op("SetHardness", &PaintSphere::SetHardness);
  t.Op("SetSpeckle", &PaintSphere::SetSpeckle);
  t.Op("SetSpeckleSize", &PaintSphere::SetSpeckleSize);
  t.Op("SetFlow", &PaintSphere::SetFlow);
}

SF_COMPONENT(ColorCounter, Component) { t.Field("paintable", &ColorCounter::paintable); }

SF_COMPONENT(CountedColor, Component) {
  t.Field("counter", &CountedColor::counter);
  t.Field("color", &CountedColor::color);
  t.Field("tolerance", &CountedColor::tolerance);
  t.State("ratio", &CountedColor::countedRatio);
}

namespace {

PaintColor ToPaint(Color c) { return {c.r, c.g, c.b, c.a}; }

// The engine's paintables, so a sphere finds the sheets of its scene without walking the
// hierarchy each frame. Destroyed ones read as dead and are dropped by the next sphere.
struct PaintableSet {
  std::vector<Ref<Paintable>> all;
};

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// ---- Paintable ----

void Paintable::OnCreate() { engine().Service<PaintableSet>().all.push_back(this); }

// The surface is built once, on first use; later changes to texture, resolution or baseColor show
// only after Rebuild.
PaintSurface& Paintable::surface() {
  if (!built_) Build();
  return surface_;
}

const PaintSurface& Paintable::surface() const {
  if (!built_) Build();
  return surface_;
}

void Paintable::Rebuild() { Build(); }

// Const because the const surface() must be able to build too. A non-empty texture wins, and then
// resolution and baseColor play no part.
void Paintable::Build() const {
  built_ = true;
  if (texture && !texture.get()->empty()) {
    surface_.SetTexture(*texture.get());
    return;
  }
  int w = resolution.width, h = resolution.height;
  // A bad resolution is logged and clamped per side, so a width of 0 becomes 1; the field itself
  // keeps its value.
  if (w < 1 || h < 1 || w > Texture::kMaxSide || h > Texture::kMaxSide) {
    int cw = std::clamp(w, 1, Texture::kMaxSide), ch = std::clamp(h, 1, Texture::kMaxSide);
    engine().Log("Paintable " + gameObject().Path() + ": resolution " + std::to_string(w) + "x" +
                 std::to_string(h) + " is outside 1.." + std::to_string(Texture::kMaxSide) +
                 "; using " + std::to_string(cw) + "x" + std::to_string(ch));
    w = cw;
    h = ch;
  }
  surface_.SetTexture(Texture(w, h, ToRgba8(ToPaint(baseColor))));
}

// The answer says whether the point falls on the sheet, edges included, but the outputs are also
// written for points beside it. They stay untouched only when the function gives up early or a
// result is not finite. With size.x 2 and 100 columns, local x 0.5 gives (0.25 + 0.5) * 100 = 75;
// with the same figures for y, local y 0.5 gives row 25.
bool Paintable::WorldToPixel(Vec3 world, float* px, float* py, float* distanceFromPlane) const {
  const Texture& tex = surface().texture();
  const GameObject& o = gameObject();
  // The negated comparisons turn away NaN as well as zero, so the divisions by size below are
  // sound.
  Vec3 scale = o.lossyScale();
  if (tex.empty() || !Finite(world) || !(std::fabs(size.x * scale.x) > 0) ||
      !(std::fabs(size.y * scale.y) > 0))
    return false;
  Vec3 local = o.InverseTransformPoint(world);
  // Pixel rows run top to bottom while local y points up.
  float x = (local.x / size.x + 0.5f) * static_cast<float>(tex.width());
  float y = (0.5f - local.y / size.y) * static_cast<float>(tex.height());
  // Measured along the sheet's normal in world units, without its scale, so it compares directly
  // with a sphere's radius.
  Vec3 normal = o.rotation() * Vec3{0, 0, 1};
  Vec3 off = world - o.position();
  float d = std::fabs(off.x * normal.x + off.y * normal.y + off.z * normal.z);
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(d)) return false;
  if (px) *px = x;
  if (py) *py = y;
  if (distanceFromPlane) *distanceFromPlane = d;
  return x >= 0 && y >= 0 && x <= static_cast<float>(tex.width()) &&
         y <= static_cast<float>(tex.height());
}

// Dabs are round, so the densities of the two axes are averaged. A 200x100 texture on a 2x2 sheet
// has 100 and 50 pixels per unit, so 0.5 units become 37.5 pixels. A result of 0 makes StrokeTo
// paint nothing.
float Paintable::UnitsToPixels(float worldUnits) const {
  const Texture& tex = surface().texture();
  Vec3 scale = gameObject().lossyScale();
  float wx = std::fabs(size.x * scale.x), wy = std::fabs(size.y * scale.y);
  if (tex.empty() || !(wx > 0) || !(wy > 0)) return 0;
  float perUnit = 0.5f * (static_cast<float>(tex.width()) / wx + static_cast<float>(tex.height()) / wy);
  float out = worldUnits * perUnit;
  return std::isfinite(out) ? out : 0;
}

// ---- PaintMask ----

Paintable* PaintMask::target() const {
  if (Paintable* p = paintable.Get()) return p;
  return GetComponent<Paintable>();
}

void PaintMask::SetMaskTexture(const PictureRef& mask) {
  texture = mask;
  // While disabled the mask is only stored; OnEnable lays it.
  if (IsActiveAndEnabled()) Apply();
}

void PaintMask::Apply() {
  Paintable* p = target();
  // When the target has changed, the former sheet would otherwise keep this mask.
  if (Paintable* old = applied_.Get(); old && old != p) old->surface().ClearMask();
  applied_ = p;
  if (!p) return;
  const std::shared_ptr<const Texture> pixels = texture.Pixels();
  if (pixels && !pixels->empty())
    p->surface().SetMask(*pixels);
  else
    p->surface().ClearMask();
}

void PaintMask::OnEnable() { Apply(); }
void PaintMask::Start() { Apply(); }

void PaintMask::OnDisable() {
  // Clears the sheet that was really masked, which may no longer be what target() answers.
  if (Paintable* p = applied_.Get()) p->surface().ClearMask();
  applied_.Reset();
}

// ---- PaintSphere ----

PaintBrush PaintSphere::BrushFor(const Paintable& paintable) const {
  // The seed is left to StrokeTo, which changes it per stroke and per dab.
  PaintBrush brush;
  brush.color = ToPaint(color);
  brush.radius = paintable.UnitsToPixels(radius);
  brush.opacity = opacity;
  brush.hardness = hardness;
  brush.speckle = speckle;
  brush.speckleSize = speckleSize;
  return brush;
}

void PaintSphere::Update() { PaintFrame(); }

// Without this, enabling the sphere again would draw a line from where it was switched off.
void PaintSphere::OnDisable() { tracks_.clear(); }

// Continues the sheet's track, or starts one, up to (px, py) and appends it to `next`. A found
// track is moved out of tracks_, so the caller must replace tracks_ with `next` afterwards.
void PaintSphere::StrokeTo(Paintable* p, float px, float py, std::vector<Track>& next) {
  PaintBrush brush = BrushFor(*p);
  const Texture& tex = p->surface().texture();
  float r = brush.radius;
  // Returning without adding to `next` ends the stroke: a sphere that leaves the sheet and comes
  // back starts afresh instead of drawing a line across the gap. The negated test also catches a
  // NaN radius.
  if (!(r > 0) || !std::isfinite(px) || !std::isfinite(py) || px + r < 0 || py + r < 0 ||
      px - r > static_cast<float>(tex.width()) || py - r > static_cast<float>(tex.height()))
    return;
  const double now = engine().time();
  Track track;
  auto it = std::find_if(tracks_.begin(), tracks_.end(), [p](const Track& t) { return t.paintable.Get() == p; });
  if (it != tracks_.end()) {
    track = std::move(*it);
  } else {
    // A new track starts at the current point and time, so it has no distance to cover and owes no
    // flow yet. Counting strokes_ into the seed gives each stroke its own speckle seed.
    track.paintable = p;
    track.lastX = px;
    track.lastY = py;
    track.seed = SpeckleSeed(static_cast<uint32_t>(seed), strokes_++);
    track.lastTime = now;
  }
  brush.seed = track.seed;
  const uint32_t before = track.stroke.dabs;
  PixelRect painted = p->surface().StampStroke(track.stroke, track.lastX, track.lastY, px, py, brush);
  if (flow > 0 && std::isfinite(flow)) {
    // The time since the last call owes flow dabs a second; those the movement laid pay
    // first. A long stall pays at most a few, so a hitch does not blot.
    constexpr double kMostAtOnce = 8;
    const double laid = static_cast<double>(track.stroke.dabs - before);
    // With flow 30, 0.1 s passed, due 0.5 and 2 dabs laid by movement, 0.5 + 3 - 2 = 1.5 is owed:
    // one dab is paid and 0.5 carried over.
    const double owed = std::max(0.0, track.due + (now - track.lastTime) * static_cast<double>(flow) - laid);
    const double pay = std::min(std::floor(owed), kMostAtOnce);
    for (int i = 0; i < static_cast<int>(pay); ++i) {
      brush.seed = SpeckleSeed(track.seed, track.stroke.dabs++);
      p->surface().StampDab(px, py, brush);
    }
    // The cap drops the backlog of a stall: of 30 dabs owed, 8 are paid and 1 is kept, not 22.
    track.due = std::min(owed - pay, 1.0);
  } else if (painted.empty() && track.lastX == px && track.lastY == py) {
    // Without a flow, a sphere held still lays one dab a frame.
    brush.seed = SpeckleSeed(track.seed, track.stroke.dabs++);
    p->surface().StampDab(px, py, brush);
  }
  track.lastTime = now;
  track.lastX = px;
  track.lastY = py;
  next.push_back(std::move(track));
}

// Paints each sheet of the sphere's own scene whose plane lies within radius. The dab keeps its
// full size whatever the distance to the plane.
void PaintSphere::PaintFrame() {
  if (!IsActiveAndEnabled() || fedByTool) return;
  const Vec3 centre = gameObject().position();
  const Scene* own = &scene();
  // Tracks of sheets not reached this frame are dropped, so their next stroke starts afresh.
  std::vector<Track> next;
  auto& sheets = engine().Service<PaintableSet>().all;
  // Dead entries must go first, since the loop below uses Get() without a null check.
  sheets.erase(std::remove_if(sheets.begin(), sheets.end(), [](const Ref<Paintable>& r) { return !r.Live(); }),
               sheets.end());
  for (const Ref<Paintable>& ref : sheets) {
    Paintable* p = ref.Get();
    if (&p->scene() != own || !p->TakesPaint()) continue;
    // The outputs stay as they are when the sheet cannot project at all.
    float px = 0, py = 0, d = std::numeric_limits<float>::infinity();
    // The answer is ignored on purpose: a centre just beside the sheet can still reach it with its
    // rim, and StrokeTo tests that. If nothing was projected, d stays infinite and fails a finite
    // radius.
    p->WorldToPixel(centre, &px, &py, &d);
    if (!(d <= radius)) continue;
    StrokeTo(p, px, py, next);
  }
  tracks_ = std::move(next);
}

// Paints at a uv whose v points up, so on a 100x100 sheet (0.25, 0.25) lands at pixel (25, 75). It
// shares tracks_ with PaintFrame, which stands aside while fedByTool is set.
void PaintSphere::PaintAt(Paintable& sheet, Vec2 uv) {
  if (!IsActiveAndEnabled() || !sheet.TakesPaint()) return;
  const Texture& tex = sheet.surface().texture();
  if (tex.empty() || !std::isfinite(uv.x) || !std::isfinite(uv.y)) return;
  float px = uv.x * static_cast<float>(tex.width());
  float py = (1 - uv.y) * static_cast<float>(tex.height());
  // Other sheets' tracks stay: the tool may cross from one sheet to another and back.
  std::vector<Track> next;
  // This sheet's own track is left in tracks_, where StrokeTo looks for it.
  for (Track& t : tracks_)
    if (t.paintable.Live() && t.paintable.Get() != &sheet) next.push_back(std::move(t));
  StrokeTo(&sheet, px, py, next);
  tracks_ = std::move(next);
}

// ---- ColorCounter / CountedColor ----

Paintable* ColorCounter::target() const {
  if (Paintable* p = paintable.Get()) return p;
  return GetComponent<Paintable>();
}

void CountedColor::SetColor(Color c) {
  color = c;
  Sync();
}

// Brings the registration in line with the current counter, sheet, colour and tolerance, and
// answers the surface, or null without a sheet. An id belongs to one surface, so a change of sheet
// releases it before a new one is asked for.
PaintSurface* CountedColor::Sync() {
  ColorCounter* c = counter.Get();
  if (!c) c = GetComponent<ColorCounter>();
  Paintable* p = c ? c->target() : nullptr;
  if (sheet_.Get() != p || !sheet_.Live()) Release();
  if (!p) return nullptr;
  sheet_ = p;
  PaintSurface& s = p->surface();
  Rgba8 want = ToRgba8(ToPaint(color));
  int tol = std::clamp(tolerance, 0, 255);
  // When the sheet is full the id stays negative, so each later call tries again and can take a
  // slot that has come free; the log line appears once.
  if (id_ < 0) {
    id_ = s.AddCountedColor(ToPaint(color), tol);
    if (id_ < 0 && !warned_) {
      warned_ = true;
      engine().Log("CountedColor " + gameObject().Path() + ": the sheet already counts " +
                   std::to_string(kMaxCountedColors) + " colours; this one reads 0");
    }
  } else if (!(want == countedColor_) || tol != countedTolerance_) {
    // Colours are compared as 8-bit values, so a change too small to alter a byte does not touch
    // the surface.
    s.SetCountedColor(id_, ToPaint(color), tol);
  }
  countedColor_ = want;
  countedTolerance_ = tol;
  return &s;
}

float CountedColor::ratio() {
  PaintSurface* s = Sync();
  return s && id_ >= 0 ? s->Ratio(id_) : 0.0f;
}

// Being const, this reads the existing registration without Sync: it gives 0 until one exists and
// does not follow a changed link or colour by itself.
float CountedColor::countedRatio() const {
  Paintable* p = sheet_.Get();
  return p && id_ >= 0 ? p->surface().Ratio(id_) : 0.0f;
}

int64_t CountedColor::count() {
  PaintSurface* s = Sync();
  return s && id_ >= 0 ? s->MatchingPixels(id_) : 0;
}

// Resetting the id makes a second call do nothing, which matters because both OnDestroy and the
// destructor come here.
void CountedColor::Release() {
  if (Paintable* p = sheet_.Get(); p && id_ >= 0) p->surface().RemoveCountedColor(id_);
  sheet_.Reset();
  id_ = -1;
}

void CountedColor::OnDestroy() { Release(); }
CountedColor::~CountedColor() { Release(); }

}  // namespace sf
