/*
 * Puts finished frames in the window, either by copying pixels into the window's surface or by
 * uploading them to a streaming texture that a renderer draws. Open hands out a presenter only
 * after its Setup succeeded. Both kinds ignore a frame whose size differs from the one given to
 * Open, and both keep a flag that makes their first drawing full, whatever rectangles the caller
 * names. ToFrame runs the other way: window coordinates become drawable pixels, then lose the
 * letterbox offset and scale to become frame pixels.
 */
#include "frontends/desktop/presenter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "frontends/desktop/blit.h"

namespace sf {
namespace {

// The bars beside the letterboxed frame.
constexpr uint8_t kBarR = 24, kBarG = 22, kBarB = 20;

// Window coordinates to drawable pixels (they differ on a high-density screen).
Vec2 ToPixels(SDL_Window* window, int pixelsW, int pixelsH, float x, float y) {
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  // A window without a size gives no ratio to scale by, so the point passes through as it came.
  if (w <= 0 || h <= 0) return {x, y};
  return {x * static_cast<float>(pixelsW) / static_cast<float>(w), y * static_cast<float>(pixelsH) / static_cast<float>(h)};
}

// Undoes the letterbox: with a box from x 100 to 370 and a frame 540 wide, pixel 235 becomes 135 *
// 540 / 270 = 270. A point on the bars is not clamped and comes out negative or past the frame's
// size. An empty box counts as one pixel, which keeps the division from zero.
Vec2 InBox(const ClipRect& box, int frameW, int frameH, Vec2 p) {
  const float bw = static_cast<float>(std::max(1, box.x1 - box.x0)), bh = static_cast<float>(std::max(1, box.y1 - box.y0));
  return {(p.x - static_cast<float>(box.x0)) * static_cast<float>(frameW) / bw,
          (p.y - static_cast<float>(box.y0)) * static_cast<float>(frameH) / bh};
}

class SurfacePresenter final : public Presenter {
 public:
  SurfacePresenter(SDL_Window* window, int frameW, int frameH) : window_(window), frameW_(frameW), frameH_(frameH) {}

  // Runs from Open, after each resize, and from Show while there is no surface. A failure leaves
  // surface_ null, so the next Show tries again.
  bool Setup() {
    surface_ = SDL_GetWindowSurface(window_);
    if (!surface_) return false;
    const SDL_PixelFormat* f = surface_->format;
    if (f->BytesPerPixel != 4) {
      SDL_SetError("the window's pixels are %d bytes, not 4", f->BytesPerPixel);
      surface_ = nullptr;
      return false;
    }
    // The shifts say where each channel sits in the 32-bit pixel; -1 stands for a surface without
    // alpha.
    PixelOrder order{f->Rshift, f->Gshift, f->Bshift, f->Amask ? f->Ashift : -1};
    pixelsW_ = surface_->w;
    pixelsH_ = surface_->h;
    blit_.Reset(frameW_, frameH_, pixelsW_, pixelsH_, order);
    whole_ = true;  // a new surface holds nothing yet
    return true;
  }

  void Show(const Texture& frame, const std::vector<ClipRect>& rects, bool whole) override {
    // blit_ was set up for frameW_ by frameH_, so a frame of another size cannot go through it.
    if (frame.width() != frameW_ || frame.height() != frameH_) return;
    if (!surface_ && !Setup()) return;
    // A surface just taken needs its bars and every frame pixel, even if the caller lists only a
    // few rectangles.
    whole = whole || whole_;
    whole_ = false;
    if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) return;
    auto* pixels = static_cast<uint8_t*>(surface_->pixels);
    if (whole) {
      blit_.Bars(pixels, surface_->pitch, kBarR, kBarG, kBarB);
      blit_.Copy(frame.data(), pixels, surface_->pitch, blit_.box());
    } else {
      pushed_.clear();
      for (const ClipRect& r : rects) {
        // The same reach is copied and pushed, so the window receives just the pixels that were
        // written.
        const ClipRect reach = blit_.Reach(r);
        if (reach.empty()) continue;
        blit_.Copy(frame.data(), pixels, surface_->pitch, reach);
        // SDL wants a corner and a size: x0 10 and x1 30 become x 10 and width 20.
        pushed_.push_back({reach.x0, reach.y0, reach.x1 - reach.x0, reach.y1 - reach.y0});
      }
    }
    if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
    if (whole) SDL_UpdateWindowSurface(window_);
    else if (!pushed_.empty()) SDL_UpdateWindowSurfaceRects(window_, pushed_.data(), static_cast<int>(pushed_.size()));
  }

  // The surface is made again at the new size now, so the pointer maps through the new
  // letterbox from the next event on.
  void Resized() override {
    // SDL invalidates the old surface when the window changes size, so the pointer is dropped
    // without being freed or used again.
    surface_ = nullptr;
    Setup();
  }

  Vec2 ToFrame(float x, float y) const override {
    if (pixelsW_ <= 0) return {x, y};
    return InBox(blit_.box(), frameW_, frameH_, ToPixels(window_, pixelsW_, pixelsH_, x, y));
  }

  std::string name() const override { return std::string("surface (") + SDL_GetCurrentVideoDriver() + ")"; }

 private:
  SDL_Window* window_;
  int frameW_, frameH_;
  SDL_Surface* surface_ = nullptr;  // the window's; SDL frees it
  int pixelsW_ = 0, pixelsH_ = 0;   // its size when it was taken
  FrameBlit blit_;
  bool whole_ = true;  // the next Show must fill the surface
  // Kept as a member so that its storage is reused from one Show to the next.
  std::vector<SDL_Rect> pushed_;
};

class RendererPresenter final : public Presenter {
 public:
  RendererPresenter(SDL_Window* window, int frameW, int frameH) : window_(window), frameW_(frameW), frameH_(frameH) {}
  ~RendererPresenter() override {
    // The texture goes first: destroying a renderer also frees its textures, and the pointer would
    // then be stale.
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
  }

  bool Setup() {
    // SDL reads this hint when a texture is created, so it has to be set before SDL_CreateTexture.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // A renderer with vsync is tried first, then the software one without it.
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) return false;
    // RGBA bytes in memory order.
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING, frameW_, frameH_);
    // On failure the renderer stays in its member, and the destructor releases it.
    return texture_ != nullptr;
  }

  void Show(const Texture& frame, const std::vector<ClipRect>& rects, bool whole) override {
    if (frame.width() != frameW_ || frame.height() != frameH_) return;
    const int pitch = frameW_ * 4;
    // A new streaming texture has undefined contents, so the first upload covers all of it.
    if (whole || fresh_) {
      SDL_UpdateTexture(texture_, nullptr, frame.data(), pitch);
      fresh_ = false;
    } else {
      for (const ClipRect& r : rects) {
        // A rectangle reaching past the frame would make the upload read outside the frame's
        // bytes.
        const ClipRect c = r.Intersect({0, 0, frameW_, frameH_});
        if (c.empty()) continue;
        const SDL_Rect at{c.x0, c.y0, c.x1 - c.x0, c.y1 - c.y0};
        // The source starts at the rectangle's first pixel but steps by full frame rows. For x0
        // 10, y0 2 and a width of 540 the offset is (2 * 540 + 10) * 4 = 4360 bytes.
        SDL_UpdateTexture(texture_, &at, frame.data() + (static_cast<size_t>(c.y0) * static_cast<size_t>(frameW_) + static_cast<size_t>(c.x0)) * 4, pitch);
      }
    }
    // The whole window is drawn again: a renderer's back buffer is not kept between presents.
    const ClipRect box = Box();
    const SDL_Rect dst{box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0};
    SDL_SetRenderDrawColor(renderer_, kBarR, kBarG, kBarB, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
    SDL_RenderPresent(renderer_);
  }

  // Nothing to refresh: Box asks for the output size on each call, and the texture keeps the
  // frame's size.
  void Resized() override {}

  Vec2 ToFrame(float x, float y) const override {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return InBox(Box(), frameW_, frameH_, ToPixels(window_, w, h, x, y));
  }

  std::string name() const override {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    return std::string("renderer (") + (info.name ? info.name : "?") + ")";
  }

 private:
  ClipRect Box() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return Letterbox(frameW_, frameH_, w, h);
  }

  SDL_Window* window_;
  int frameW_, frameH_;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  bool fresh_ = true;  // the texture holds nothing yet
};

}  // namespace

std::unique_ptr<Presenter> Presenter::Open(SDL_Window* window, int frameW, int frameH) {
  const char* asked = SDL_getenv("SF_PRESENTER");
  const std::string want = asked ? asked : "";
  // Only the exact word "renderer" skips the surface; any other value still tries it first.
  if (want != "renderer") {
    // The window system's own image (X11: shared memory), not SDL's texture stand-in,
    // which would open a GL context for it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The hint above must be in place before Setup asks for the window's surface. If Setup fails,
    // this presenter is destroyed before the renderer is tried on the same window.
    auto surface = std::make_unique<SurfacePresenter>(window, frameW, frameH);
    if (surface->Setup()) return surface;
  }
  auto renderer = std::make_unique<RendererPresenter>(window, frameW, frameH);
  if (renderer->Setup()) return renderer;
  return nullptr;
}

}  // namespace sf
