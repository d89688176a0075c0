#pragma once
// The advert on show, drawn over the whole frame above the interface in the look of a phone's
// full-screen advert: the game dimmed behind a panel naming the advert and its kind, its
// progress and a countdown while it cannot be closed, the close button once it can, and the
// reward once earned. Drawing and taps share the one place of the close button.
#include "platform/render/raster.h"

namespace sf {

class AdOverlay;
class Font;
class Scene;

// The advert overlay on show in the scene (the newest live one), or null.
AdOverlay* ShownAdOverlay(const Scene& scene);

// Where a tap closes the advert on a frame of this size: frame pixels, top-left origin. A
// little larger than the button drawn, as a finger needs.
RectF AdOverlayCloseBox(int width, int height);

// Draws `overlay` over everything in `frame`; without a font the texts are left out.
void DrawAdOverlay(FrameView& frame, Font* font, const AdOverlay& overlay);

}  // namespace sf
