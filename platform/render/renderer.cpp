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
#include "platform/render/world.h"
#include "platform/ui/display.h"
#include "platform/ui/layout.h"
#include "platform/ui/widgets.h"

namespace sf {
using render_detail::BandRows;
using render_detail::CamVertex;
using render_detail::DrawBands;
using render_detail::DrawingOrder;
using render_detail::DrawKey;
using render_detail::DrawMesh;
using render_detail::AddDots;
using render_detail::MakeView;
using render_detail::ParticleDot;
using render_detail::Pose;
using render_detail::Raster;
using render_detail::RowCover;
using render_detail::ScreenVertex;
using render_detail::Surface;
using render_detail::View;

namespace {

Rgba8 Scale(Rgba8 c, float k) {
  auto f = [k](uint8_t v) { return static_cast<uint8_t>(std::min(255.0f, static_cast<float>(v) * k + 0.5f)); };
  return {f(c.r), f(c.g), f(c.b), c.a};
}

Rgba8 Multiply(Rgba8 a, Rgba8 b) {
  auto m = [](uint8_t x, uint8_t y) { return static_cast<uint8_t>((x * y + 127) / 255); };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

bool HasWidget(const GameObject& o) {
  return o.GetComponent<Text>() || o.GetComponent<Button>() || o.GetComponent<Slider>() ||
         o.GetComponent<Image>() || o.GetComponent<UIRect>();
}

// Reference-pixel rectangle (y up, origin at the screen's centre) and accumulated scale.
struct RefBox {
  float cx = 0, cy = 0, w = 0, h = 0, scale = 1;
};

Vec2 DefaultSize(const GameObject& o) {
  if (o.GetComponent<Button>()) return {560, 150};
  if (o.GetComponent<Slider>()) return {720, 44};
  if (o.GetComponent<Image>()) return {140, 140};
  return {0, 0};
}

struct LayoutWalk {
  float pxPerRef = 1, frameW = 1, frameH = 1;
  RefBox root;
  std::vector<UiItem>* out = nullptr;

  void Visit(GameObject& o, const RefBox* parent, bool inCanvas) {
    if (!o.activeInHierarchy()) return;
    const bool canvas = o.GetComponent<Canvas>() != nullptr;
    const bool ui = inCanvas || canvas || HasWidget(o);
    RefBox box;
    if (ui) {
      const RefBox& p = parent ? *parent : root;
      if (canvas && !parent) {
        box = root;
      } else {
        Vec2 anchor{0.5f, 0.5f};
        Vec2 size = DefaultSize(o);
        if (const UIRect* r = o.GetComponent<UIRect>()) {
          anchor = r->anchor;
          if (r->size.x > 0) size.x = r->size.x;
          if (r->size.y > 0) size.y = r->size.y;
        }
        Vec3 local = o.localPosition(), s = o.localScale();
        box.scale = p.scale * (std::fabs(s.x) + std::fabs(s.y)) / 2;
        box.cx = p.cx - p.w / 2 + anchor.x * p.w + local.x * p.scale;
        box.cy = p.cy - p.h / 2 + anchor.y * p.h + local.y * p.scale;
        box.w = size.x * p.scale * std::fabs(s.x);
        box.h = size.y * p.scale * std::fabs(s.y);
      }
      UiItem item;
      item.object = &o;
      item.scale = box.scale * pxPerRef;
      item.rect = {frameW / 2 + (box.cx - box.w / 2) * pxPerRef, frameH / 2 - (box.cy + box.h / 2) * pxPerRef,
                   frameW / 2 + (box.cx + box.w / 2) * pxPerRef, frameH / 2 - (box.cy - box.h / 2) * pxPerRef};
      out->push_back(item);
    }
    for (GameObject* child : o.children()) Visit(*child, ui ? &box : nullptr, inCanvas || canvas);
  }
};

const Rgba8 kButton{255, 138, 51, 255};
const Rgba8 kButtonDisabled{178, 178, 184, 220};
const Rgba8 kTrack{56, 60, 72, 200};
const Rgba8 kFill{255, 138, 51, 255};
const Rgba8 kHandle{255, 255, 255, 255};
const Color kNoCameraBackground{0.19f, 0.3f, 0.47f, 1};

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
    if (t) Word(static_cast<uint64_t>(t->width()) << 32 | static_cast<uint64_t>(t->height()));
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
  LayoutWalk walk;
  walk.frameW = static_cast<float>(screen.width);
  walk.frameH = static_cast<float>(screen.height);
  float refW = 1080, refH = 1920;
  bool found = false;
  scene->ForEachComponent<Canvas>([&](const Canvas* c) {
    if (found || !(c->referenceWidth > 0 && c->referenceHeight > 0)) return;
    refW = c->referenceWidth, refH = c->referenceHeight;
    found = true;
  });
  // The reference area fits the screen whole; the other direction gets the extra room.
  walk.pxPerRef = std::min(walk.frameW / refW, walk.frameH / refH);
  walk.root = {0, 0, walk.frameW / walk.pxPerRef, walk.frameH / walk.pxPerRef, 1};
  walk.out = &items;
  for (GameObject* root : scene->roots()) walk.Visit(*root, nullptr, false);
}

Button* Renderer::ButtonAt(const Engine& engine, Vec2 p) const {
  // Under an advert no button of the game answers: its overlay takes every tap.
  if (const Scene* scene = engine.activeScene(); scene && ShownAdOverlay(*scene)) return nullptr;
  const std::vector<UiItem> items = Layout(engine);
  const float x = p.x, y = static_cast<float>(engine.screen().height) - p.y;
  // The topmost button or picture under the point takes the tap: a panel's backdrop keeps
  // taps from the buttons beneath it.
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if (!(x >= it->rect.x0 && x < it->rect.x1 && y >= it->rect.y0 && y < it->rect.y1)) continue;
    Button* b = it->object->GetComponent<Button>();
    const Image* image = it->object->GetComponent<Image>();
    if (b && b->enabled()) return b->interactable && b->IsActiveAndEnabled() ? b : nullptr;
    if (image && image->enabled() && image->catchesTaps) return nullptr;
  }
  return nullptr;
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
