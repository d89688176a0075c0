#pragma once
// Puts the core's frames in the SDL window, only the rectangles that were redrawn. Two ways:
// the window's own surface (X11's shared-memory image: the changed rectangles copied into
// it and pushed to the server, no GL at all), or an SDL renderer with a streaming texture
// (the changed rectangles uploaded, then the texture drawn letterboxed). The surface is the
// default: the game draws every pixel itself, so a GL context only adds a copy, and under a
// software GL (Mesa's llvmpipe on a server without a GPU) a pool of threads and tens of
// megabytes. SF_PRESENTER=renderer picks the renderer (SDL_RENDER_DRIVER chooses its
// driver); the surface falls back to it where SDL gives no window surface.
#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/paint/texture.h"
#include "platform/render/raster.h"

namespace sf {

class Presenter {
 public:
  virtual ~Presenter() = default;
  // Shows the frame's rectangles `rects` (frame pixels, top-left origin); `whole` shows all
  // of it and the bars around it (a new window size, an uncovered window).
  virtual void Show(const Texture& frame, const std::vector<ClipRect>& rects, bool whole) = 0;
  // The window changed size: the next Show must be whole.
  virtual void Resized() = 0;
  // A point in window coordinates (as mouse events give them) in frame pixels, y down.
  virtual Vec2 ToFrame(float x, float y) const = 0;
  virtual std::string name() const = 0;

  // The presenter SF_PRESENTER asks for, else the window surface, else a renderer; null
  // (SDL_GetError says why) when none works.
  static std::unique_ptr<Presenter> Open(SDL_Window* window, int frameW, int frameH);
};

}  // namespace sf
