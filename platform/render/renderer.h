#pragma once
// The software renderer: draws the active scene into an RGBA8 frame at the engine's screen
// size, every pixel by our own code, so a headless run, the desktop window and the browser
// show the same bytes. First the main camera's view (meshes lit by one fixed light, the
// painted sheets with their live textures, sprite pictures), then the interface on top.
// Without a camera the frame is the default background with the interface.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/paint/change_log.h"
#include "platform/paint/texture.h"
#include "platform/render/mesh.h"
#include "platform/render/raster.h"

namespace sf {

class Button;
class PaintSurface;
class Font;
class ParticleSystem;

// Where the renderer finds the game's files: pictures and raw bytes by content-relative
// path. Either may be empty (then nothing is found).
struct RenderAssets {
  std::function<std::shared_ptr<const Texture>(const std::string& path, std::string* error)> texture;
  std::function<std::optional<std::string>(const std::string& path)> file;
};

// One interface object as laid out for a frame.
struct UiItem {
  GameObject* object = nullptr;
  RectF rect;         // frame pixels, top-left origin
  float scale = 1;    // frame pixels per reference pixel, times the objects' scales
};

// What one call of Render drew: the frame's rectangles that were redrawn, not overlapping;
// none when the frame is as it was (a front end then has nothing to present).
struct FrameDamage {
  std::vector<ClipRect> rects;
  int64_t pixels = 0;  // pixels redrawn, the rectangles' areas added up
  bool full = false;   // the whole frame was redrawn
  bool empty() const { return rects.empty(); }
};

class Renderer {
 public:
  // The interface's font, content-relative.
  static constexpr const char* kFontPath = "fonts/DejaVuSans-Bold.ttf";

  explicit Renderer(RenderAssets assets);
  ~Renderer();

  // Draws the engine's active scene; `frame` is resized to the engine's screen when needed.
  // Only what changed since the last call is redrawn, so `frame` must hold what the last
  // call left in it (a frame of another size, one resized here, or another buffer is drawn
  // whole; a buffer is told apart by its address, so hand the same texture back). Faults of
  // content met while drawing (a mesh that cannot be read, a missing picture or font) go to
  // the engine's log once each, and the rest is drawn.
  const FrameDamage& Render(Engine& engine, Texture& frame);
  // Every frame drawn whole: the yardstick a frame drawn by regions must equal.
  void SetAlwaysFull(bool always) { alwaysFull_ = always; }

  // The interface objects of the active scene that are shown, in drawing order.
  std::vector<UiItem> Layout(const Engine& engine) const;
  // The button a tap at a screen point (pixels, y up) presses: the topmost button or picture
  // there, when it is a shown, interactable button; else null.
  Button* ButtonAt(const Engine& engine, Vec2 screenPoint) const;

 private:
  struct Triangles;
  struct UiOp;
  struct Regions;
  // Prepares the camera's view (its triangles, in drawing order, and the particles' dots);
  // false without a usable main camera.
  bool GatherWorld(Engine& engine, const FrameView& frame);
  // The interface's drawing operations, in order.
  void GatherInterface(Engine& engine, const FrameView& frame);
  void GatherItem(Engine& engine, const FrameView& frame, const UiItem& item, bool pressedFinger, Vec2 finger);
  void GatherText(const FrameView& frame, const std::string& text, RectF box, float pixelHeight, Rgba8 color);
  void LayoutInto(const Engine& engine, std::vector<UiItem>& items) const;
  UiOp& AddOp();
  void AddPanel(RectF r, float radius, Rgba8 c);
  void AddPicture(const Texture& picture, RectF r, Rgba8 tint, float fill);
  // Where this frame differs from the last one drawn into the same frame: damage_.
  void FindDamage(const FrameView& frame, const Scene* scene, Rgba8 background, bool world, bool overlay);
  // Draws what was gathered inside damage_'s rectangles.
  void Draw(Engine& engine, FrameView& frame, Rgba8 background, bool world);
  std::shared_ptr<const Mesh> MeshFor(Engine& engine, const std::string& shape, const GameObject& owner);
  const Texture* Picture(Engine& engine, const std::string& path);
  // What a picture that never changes shows, worked out once: whether every texel is
  // opaque, and the texels that are not wholly see-through.
  struct PictureFacts {
    std::weak_ptr<const Texture> held;
    bool opaque = false;
    PixelRect seen;
    // Within `seen`, the blocks of texels that are not all see-through, as runs along rows of
    // blocks; empty when the picture is opaque or too scattered to be worth it. A picture
    // showing or hiding changes the frame only there.
    std::vector<PixelRect> parts;
  };
  const PictureFacts& FactsOf(const std::shared_ptr<const Texture>& picture);
  // Whether every texel of a painted sheet is opaque, kept up to date from its changes.
  bool SheetOpaque(const PaintSurface& sheet);
  struct SheetLook {
    const PaintSurface* sheet = nullptr;
    uint64_t seen = 0;  // its changes read so far
    const uint8_t* pixels = nullptr;
    int width = 0, height = 0;
    bool opaque = false;
  };
  Font* TheFont(Engine& engine);
  void Report(Engine& engine, const std::string& line);

  RenderAssets assets_;
  bool alwaysFull_ = false;
  FrameDamage damage_;
  std::map<std::string, std::shared_ptr<const Mesh>> meshes_;  // null: failed, reported
  std::map<std::string, std::shared_ptr<const Texture>> pictures_;
  std::map<const Texture*, PictureFacts> facts_;
  std::vector<SheetLook> sheets_;
  std::unique_ptr<Font> font_;
  bool fontTried_ = false;
  std::set<std::string> reported_;
  std::vector<float> depth_;  // 1/z per pixel of the band being drawn, 0 = nothing drawn yet
  std::unique_ptr<Triangles> triangles_;
  std::vector<UiOp> ops_;  // the interface's operations; the first opCount_ are this frame's
  size_t opCount_ = 0;
  std::unique_ptr<Regions> regions_;
};

}  // namespace sf
