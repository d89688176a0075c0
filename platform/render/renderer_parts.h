#pragma once
// What the renderer's files share (renderer.cpp, interface.cpp): the hash of what a frame
// shows, the frame's triangles and scratch, and the interface's drawing operations. Used by
// the renderer only.
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/render/raster.h"
#include "platform/render/renderer.h"
#include "platform/render/world.h"
#include "platform/ui/display.h"
#include "platform/ui/layout.h"

namespace sf {
namespace render_detail {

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
  void Color(Rgba8 c) {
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

}  // namespace render_detail

// The frame's triangles, prepared, which of them reach each band, and the particles' dots;
// kept between frames.
struct Renderer::Triangles {
  std::vector<render_detail::Raster> list;
  std::vector<uint32_t> order;
  std::vector<render_detail::DrawKey> keys;
  std::vector<std::vector<uint32_t>> bands;
  std::vector<render_detail::RowCover> cover;
  std::vector<render_detail::ParticleDot> dots;
  // Per triangle of `list`: the picture's parts that can show (PictureFacts::parts), for
  // the damage; null where the triangle's `shows` is all there is.
  std::vector<const std::vector<PixelRect>*> parts;
  // Scratch of the gathering, kept so a frame allocates nothing.
  std::vector<render_detail::CamVertex> cam;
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
  Rgba8 color;                       // a panel's colour, a picture's tint, a text's colour
  const Texture* picture = nullptr;
  float fill = 1;                     // the share of a picture shown
  std::string text;
  float x = 0, baseline = 0, pixelHeight = 0;  // where and how large a text is
  ClipRect bounds;                    // every pixel it may touch
  uint64_t hash = 0;
};

}  // namespace sf
