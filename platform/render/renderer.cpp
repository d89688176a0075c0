#include "platform/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

#include "platform/ads/ads.h"
#include "platform/core/det_math.h"
#include "platform/fx/particles.h"
#include "platform/paint/painting.h"
#include "platform/physics/camera.h"
#include "platform/render/ad_overlay.h"
#include "platform/render/font.h"
#include "platform/render/renderer_parts.h"
#include "platform/render/world.h"
#include "platform/ui/display.h"
#include "platform/ui/layout.h"
#include "platform/ui/widgets.h"

namespace sf {
using render_detail::BandRows;
using render_detail::CamVertex;
using render_detail::DrawBands;
using render_detail::DrawingOrder;
using render_detail::Hasher;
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

const Color kNoCameraBackground{0.19f, 0.3f, 0.47f, 1};


uint64_t HashOf(const Raster& t) {
  Hasher h;
  h.Vertex(t.a), h.Vertex(t.b), h.Vertex(t.c);
  h.Picture(t.surface.picture);
  h.Color(t.surface.tint);
  h.Word(static_cast<uint64_t>(t.surface.lit) | static_cast<uint64_t>(t.surface.writeDepth) << 1);
  return h.h;
}

uint64_t HashOf(const ParticleDot& d) {
  Hasher h;
  for (float f : {d.sx, d.sy, d.radius, d.depth}) h.Float(f);
  h.Color(d.color);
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
    triangles_->parts.clear();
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
  seed.Color(background);
  seed.Word(world);
  // Every thing's place and hash, in drawing order, and the whole frame's hash of them: a
  // frame whose whole hash is the last one's has every tile as it was (an idle screen costs
  // no pass over the tiles).
  std::vector<std::pair<ClipRect, uint64_t>>& things = g.things;
  things.clear();
  for (uint32_t i : w.order) {
    const Raster& t = w.list[i];
    const std::vector<PixelRect>* parts = i < w.parts.size() ? w.parts[i] : nullptr;
    if (!parts || !t.affine) {
      things.push_back({t.shows, HashOf(t)});
      continue;
    }
    // A picture see-through in most places: only the pixels its shown texels reach.
    const uint64_t hash = HashOf(t);
    for (const PixelRect& part : *parts) {
      const ClipRect r = PixelsShowing(t, part).Intersect(t.shows);
      if (!r.empty()) things.push_back({r, hash});
    }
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
  // A panel over the whole frame (a level's curtain before it lifts, the loading screen's)
  // hides all that comes before it, which is then not drawn: the same pixels either way.
  // Such a panel is opaque, and its square part covers the frame with a pixel to spare, so
  // every pixel becomes its colour whatever lay under it.
  auto hidesTheFrame = [&frame](const UiOp& op) {
    const float r = std::max(op.radius, 0.0f);
    return op.kind == UiOp::Kind::kRoundRect && op.color.a == 255 && op.rect.x0 + r <= -1 && op.rect.y0 + r <= -1 &&
           op.rect.x1 - r >= static_cast<float>(frame.width) + 1 &&
           op.rect.y1 - r >= static_cast<float>(frame.height) + 1;
  };
  size_t firstOp = 0;
  bool hidden = false;
  for (size_t i = opCount_; i-- > 0;)
    if (hidesTheFrame(ops_[i])) {
      firstOp = i, hidden = true;
      break;
    }
  // The same per pixel as one pass over the whole frame: the world, then the dots, then the
  // interface, each only inside the regions (which do not overlap).
  if (world && !hidden)
    depth_.resize(static_cast<size_t>(frame.width) * static_cast<size_t>(std::min(frame.height, BandRows(frame.width))));
  for (const ClipRect& r : damage_.rects) {
    if (hidden) break;
    if (world) DrawBands(frame, depth_.data(), w.list, w.order, r, w.bands, w.cover, background, w.dots);
    else ClearRect(frame, r, background);
  }
  for (const ClipRect& r : damage_.rects)
    for (const ParticleDot& d : w.dots)
      if (!hidden && d.shown && !BoundsOf(d).Intersect(r).empty()) FillDisc(frame, d.sx, d.sy, d.radius, d.color, r);
  Font* font = opCount_ > 0 ? TheFont(engine) : nullptr;
  for (const ClipRect& r : damage_.rects)
    for (size_t i = firstOp; i < opCount_; ++i) {
      const UiOp& op = ops_[i];
      if (op.bounds.Intersect(r).empty()) continue;
      switch (op.kind) {
        case UiOp::Kind::kRoundRect: FillRoundRect(frame, op.rect, op.radius, op.color, r); break;
        case UiOp::Kind::kPicture: DrawPicture(frame, *op.picture, op.rect, op.color, op.fill, r); break;
        case UiOp::Kind::kText:
          if (font) font->Draw(frame, op.text, op.x, op.baseline, op.pixelHeight, op.color, r);
          break;
      }
    }
}

const Renderer::PictureFacts& Renderer::FactsOf(const std::shared_ptr<const Texture>& picture) {
  static const PictureFacts none;
  if (!picture || picture->empty()) return none;
  // Known by address while the picture lives: a new picture at a freed one's address is
  // looked at afresh.
  auto found = facts_.find(picture.get());
  if (found != facts_.end() && found->second.held.lock() == picture) return found->second;
  if (facts_.size() >= 64) {
    for (auto i = facts_.begin(); i != facts_.end();) i = i->second.held.expired() ? facts_.erase(i) : std::next(i);
  }
  PictureFacts f;
  f.held = picture;
  f.opaque = true;
  const int w = picture->width(), h = picture->height();
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = picture->data() + static_cast<size_t>(y) * static_cast<size_t>(w) * 4;
    int first = 0, last = w;
    while (first < w && row[first * 4 + 3] == 0) ++first;
    if (first == w) {
      f.opaque = false;
      continue;
    }
    while (row[(last - 1) * 4 + 3] == 0) --last;
    if (f.opaque && (first > 0 || last < w)) f.opaque = false;
    for (int x = first; x < last && f.opaque; ++x) f.opaque = row[x * 4 + 3] == 255;
    f.seen.Include({first, y, last, y + 1});
  }
  if (!f.opaque && !f.seen.empty()) {
    // Blocks of kPartSide texels a side holding a texel that is not see-through, then runs
    // of them along each row of blocks.
    constexpr int kPartSide = 16;
    constexpr size_t kMostParts = 256;
    const int bw = (w + kPartSide - 1) / kPartSide, bh = (h + kPartSide - 1) / kPartSide;
    std::vector<uint8_t> shown(static_cast<size_t>(bw) * static_cast<size_t>(bh), 0);
    for (int y = f.seen.y0; y < f.seen.y1; ++y) {
      const uint8_t* row = picture->data() + static_cast<size_t>(y) * static_cast<size_t>(w) * 4;
      uint8_t* blocks = shown.data() + static_cast<size_t>(y / kPartSide) * static_cast<size_t>(bw);
      for (int x = f.seen.x0; x < f.seen.x1; ++x)
        if (row[x * 4 + 3] != 0) {
          blocks[x / kPartSide] = 1;
          x = (x / kPartSide + 1) * kPartSide - 1;  // the rest of this block is known
        }
    }
    for (int by = 0; by < bh && f.parts.size() <= kMostParts; ++by)
      for (int bx = 0; bx < bw;) {
        if (!shown[static_cast<size_t>(by) * static_cast<size_t>(bw) + static_cast<size_t>(bx)]) {
          ++bx;
          continue;
        }
        const int from = bx;
        while (bx < bw && shown[static_cast<size_t>(by) * static_cast<size_t>(bw) + static_cast<size_t>(bx)]) ++bx;
        f.parts.push_back(
            {from * kPartSide, by * kPartSide, std::min(bx * kPartSide, w), std::min((by + 1) * kPartSide, h)});
      }
    if (f.parts.size() > kMostParts) f.parts.clear();
  }
  return facts_[picture.get()] = f;
}

bool Renderer::SheetOpaque(const PaintSurface& sheet) {
  const Texture& tex = sheet.texture();
  if (tex.empty()) return false;
  const PixelRect all{0, 0, tex.width(), tex.height()};
  SheetLook* look = nullptr;
  for (SheetLook& l : sheets_)
    if (l.sheet == &sheet) look = &l;
  if (!look) {
    if (sheets_.size() >= 8) sheets_.erase(sheets_.begin());
    look = &sheets_.emplace_back();
    look->sheet = &sheet;
  }
  PixelRect changed = sheet.changes().Since(look->seen, tex.width(), tex.height());
  if (look->pixels != tex.data() || look->width != tex.width() || look->height != tex.height()) {
    look->pixels = tex.data(), look->width = tex.width(), look->height = tex.height();
    changed = all;
  }
  // Painted texels are read once: a sheet stays opaque while every change is. One that is
  // not is looked at again only when the whole sheet changes.
  if (changed == all) look->opaque = true;
  if (!look->opaque || changed.empty()) return look->opaque;
  for (int y = changed.y0; y < changed.y1 && look->opaque; ++y) {
    const uint8_t* row =
        tex.data() + (static_cast<size_t>(y) * static_cast<size_t>(tex.width()) + static_cast<size_t>(changed.x0)) * 4;
    for (int x = changed.x0; x < changed.x1; ++x, row += 4)
      if (row[3] != 255) {
        look->opaque = false;
        break;
      }
  }
  return look->opaque;
}

namespace {
// A picture's triangles from `first` on show only where its texels are not all see-through.
void ShowOnly(std::vector<Raster>& triangles, size_t first, const Texture* picture, const PixelRect& seen) {
  if (!picture || seen == PixelRect{0, 0, picture->width(), picture->height()}) return;
  for (size_t i = first; i < triangles.size(); ++i) {
    Raster& t = triangles[i];
    t.shows = seen.empty() ? ClipRect{0, 0, 0, 0} : PixelsShowing(t, seen);
  }
}
}  // namespace

bool Renderer::GatherWorld(Engine& engine, const FrameView& frame) {
  const Scene& scene = *engine.activeScene();
  const Camera* camera = Camera::Main(scene);
  View view;
  if (!camera || !MakeView(*camera, frame.width, frame.height, view)) return false;
  std::vector<Raster>& triangles = triangles_->list;
  triangles.clear();
  triangles_->parts.clear();

  Triangles& w = *triangles_;
  // Opaque first: meshes and the painted sheets, each hiding what lies behind it.
  auto drawRenderer = [&](MeshRenderer& r, const std::string& shape, const BlendShapeMesh* shaped) {
    if (!r.visible() || shape.empty()) return;
    std::shared_ptr<const Mesh> mesh = MeshFor(engine, shape, r.gameObject());
    if (!mesh) return;
    Surface s;
    s.lit = true;
    s.tint = ToRgba8(r.GetColor(0));
    if (auto m = r.GetMaterial(0)) {
      s.picture = m->texture.get();
      s.opaquePicture = s.tint.a == 255 && FactsOf(m->texture.texture).opaque;
    }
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
    s.opaquePicture = SheetOpaque(p->surface());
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
    const size_t first = triangles.size();
    DrawMesh(frame, triangles, w.cam, view, Pose::Of(d->gameObject()), *unit, quadOf(d->size), s);
    const PictureFacts& facts = FactsOf(d->sprite.texture);
    ShowOnly(triangles, first, d->sprite.get(), facts.seen);
    if (!facts.parts.empty()) {
      w.parts.resize(triangles.size(), nullptr);
      for (size_t i = first; i < triangles.size(); ++i) w.parts[i] = &facts.parts;
    }
  }
  std::vector<ParticleDot>& dots = w.dots;
  dots.clear();
  scene.ForEachComponent<ParticleSystem>([&](ParticleSystem* p) {
    if (p->gameObject().activeInHierarchy()) AddDots(frame, view, *p, dots);
  });
  DrawingOrder(frame, triangles, triangles_->order, triangles_->keys);
  return true;
}
}  // namespace sf
