// The window's copy of the frame: where the letterbox sits, and a window kept up to date
// rectangle by rectangle is the window a whole copy of the last frame makes, at any size.
#include "frontends/desktop/blit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using sf::ClipRect;
using sf::FrameBlit;
using sf::PixelOrder;

TEST(FrameBlit, TheLetterboxKeepsTheFramesShapeCentred) {
  struct Case {
    int fw, fh, ww, wh;
    ClipRect want;
  } cases[] = {
      {540, 960, 540, 960, {0, 0, 540, 960}},
      {540, 960, 1280, 960, {370, 0, 910, 960}},   // bars left and right
      {540, 960, 540, 1200, {0, 120, 540, 1080}},  // bars above and below
      {540, 960, 518, 921, {0, 0, 518, 920}},      // a shrunk window: one spare row
      {540, 960, 0, 960, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    ClipRect r = sf::Letterbox(c.fw, c.fh, c.ww, c.wh);
    EXPECT_EQ(r.x0, c.want.x0) << c.ww << "x" << c.wh;
    EXPECT_EQ(r.y0, c.want.y0) << c.ww << "x" << c.wh;
    EXPECT_EQ(r.x1, c.want.x1) << c.ww << "x" << c.wh;
    EXPECT_EQ(r.y1, c.want.y1) << c.ww << "x" << c.wh;
  }
}

TEST(FrameBlit, ARectangleAtATimeGivesTheWindowAWholeCopyGives) {
  const int fw = 54, fh = 96;
  struct Case {
    int ww, wh;
    PixelOrder order;
  } cases[] = {
      {54, 96, {}},                   // same size, same byte order: plain copies
      {54, 96, {16, 8, 0, -1}},       // X11's usual XRGB
      {41, 73, {16, 8, 0, 24}},       // shrunk
      {130, 231, {}},                 // grown
      {160, 96, {16, 8, 0, -1}},      // wide: bars either side
      {54, 150, {0, 8, 16, 24}},      // tall: bars above and below
  };
  for (const Case& c : cases) {
    std::mt19937 rng(7);
    std::vector<uint8_t> frame(static_cast<size_t>(fw * fh * 4));
    for (uint8_t& b : frame) b = static_cast<uint8_t>(rng());
    FrameBlit blit;
    blit.Reset(fw, fh, c.ww, c.wh, c.order);
    const int pitch = c.ww * 4 + 12;  // rows padded, as a window's may be
    std::vector<uint8_t> window(static_cast<size_t>(pitch * c.wh), 0);
    blit.Bars(window.data(), pitch, 1, 2, 3);
    blit.Copy(frame.data(), window.data(), pitch, blit.box());
    for (int round = 0; round < 40; ++round) {
      // Some rectangles redrawn (one runs off the frame, one is a single pixel at an edge).
      std::vector<ClipRect> rects;
      for (int k = 0; k < 3; ++k) {
        int x0 = static_cast<int>(rng() % fw), y0 = static_cast<int>(rng() % fh);
        rects.push_back({x0, y0, x0 + 1 + static_cast<int>(rng() % 20), y0 + 1 + static_cast<int>(rng() % 30)});
      }
      rects.push_back({fw - 1, static_cast<int>(rng() % fh), fw, fh});
      for (const ClipRect& r : rects)
        for (int y = r.y0; y < std::min(r.y1, fh); ++y)
          for (int x = r.x0; x < std::min(r.x1, fw); ++x)
            for (int k = 0; k < 4; ++k) frame[static_cast<size_t>((y * fw + x) * 4 + k)] = static_cast<uint8_t>(rng());
      for (const ClipRect& r : rects) blit.Copy(frame.data(), window.data(), pitch, blit.Reach(r));
    }
    std::vector<uint8_t> whole(window.size(), 0);
    blit.Bars(whole.data(), pitch, 1, 2, 3);
    blit.Copy(frame.data(), whole.data(), pitch, blit.box());
    for (int y = 0; y < c.wh; ++y)
      for (int x = 0; x < c.ww * 4; ++x)
        ASSERT_EQ(window[static_cast<size_t>(y * pitch + x)], whole[static_cast<size_t>(y * pitch + x)])
            << c.ww << "x" << c.wh << ": window pixel " << x / 4 << ", " << y;
  }
}

TEST(FrameBlit, PixelsTakeTheWindowsChannelOrder) {
  const uint8_t frame[4] = {10, 20, 30, 40};  // R, G, B, A
  FrameBlit blit;
  blit.Reset(1, 1, 1, 1, {16, 8, 0, -1});
  uint32_t out = 0;
  blit.Copy(frame, reinterpret_cast<uint8_t*>(&out), 4, blit.box());
  EXPECT_EQ(out, 0x000A141Eu);
  blit.Reset(1, 1, 1, 1, {24, 16, 8, 0});
  blit.Copy(frame, reinterpret_cast<uint8_t*>(&out), 4, blit.box());
  EXPECT_EQ(out, 0x0A141E28u);
}

}  // namespace
