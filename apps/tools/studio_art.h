#pragma once
// The studio's pictures: the materials of the looks on the shelves (walls, floors, tables),
// the light a window throws across the table and the soft shadows under the sheet and the
// tools. Each material is a few smooth tones (a palette of at most a few dozen colours), so
// its PNG stays small; the noise is a hash of the pixel's cell, the same on every run.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/paint/texture.h"

namespace sfcontent {

struct StudioPicture {
  std::string file;  // under textures/
  sf::Texture picture;
  bool indexed;  // opaque and of few colours: kept to a palette
};

inline float CellHash(int x, int y, int seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + static_cast<uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0x1000000);
}
// Smooth noise, 0 to 1: the cell corners' hashes eased across the cell; `period` cells make
// it wrap, so a stretched picture has no seam.
inline float Noise(float x, float y, int seed, int period = 1 << 16) {
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
  auto ease = [](float t) { return t * t * (3 - 2 * t); };
  auto at = [&](int i, int j) { return CellHash(((i % period) + period) % period, ((j % period) + period) % period, seed); };
  const float a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
  const float sx = ease(fx), sy = ease(fy);
  return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}
inline float Fbm(float x, float y, int seed, int octaves = 4) {
  float sum = 0, amp = 0.5f, total = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amp * Noise(x, y, seed + i * 17);
    total += amp;
    x *= 2, y *= 2, amp *= 0.5f;
  }
  return sum / total;
}

inline sf::Rgba8 Mix(sf::Rgba8 a, sf::Rgba8 b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  auto m = [t](uint8_t x, uint8_t y) { return static_cast<uint8_t>(std::lround(static_cast<float>(x) + (static_cast<float>(y) - x) * t)); };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), 255};
}
// A tone between two colours, in `steps` steps, so the picture keeps to a palette.
inline sf::Rgba8 Tone(sf::Rgba8 a, sf::Rgba8 b, float t, int steps = 24) {
  t = std::round(std::clamp(t, 0.0f, 1.0f) * static_cast<float>(steps)) / static_cast<float>(steps);
  return Mix(a, b, t);
}

template <class F>
sf::Texture Paint(int w, int h, F&& at) {
  sf::Texture t(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      t.Set(x, y, at((static_cast<float>(x) + 0.5f) / static_cast<float>(w), (static_cast<float>(y) + 0.5f) / static_cast<float>(h)));
  return t;
}

// Wood seen from above, the grain along the picture's height: boards `boards` across, each
// with its own rings; `dark` and `light` the grain's two tones.
inline sf::Texture Wood(int w, int h, int boards, sf::Rgba8 dark, sf::Rgba8 light, float rings, int seed) {
  return Paint(w, h, [=](float u, float v) {
    const float bu = u * static_cast<float>(boards);
    const int board = static_cast<int>(bu);
    const float across = bu - static_cast<float>(board);
    const float shift = CellHash(board, 0, seed) * 10;
    const float warp = 1.6f * Fbm(across * 2, v * 3 + shift, seed + 3);
    const float grain = 0.5f + 0.5f * std::sin((across * rings + warp * 3 + shift) * 2 * 3.14159265f);
    float t = 0.25f + 0.55f * grain * grain + 0.2f * Fbm(across * 8, v * 40 + shift, seed + 7);
    if (across < 0.012f * static_cast<float>(boards) || across > 1 - 0.012f * static_cast<float>(boards)) t = 0;  // the seam
    return Tone(dark, light, t, 20);
  });
}

inline std::vector<StudioPicture> StudioPictures() {
  std::vector<StudioPicture> out;
  // The walls.
  out.push_back({"looks/plaster.png", Paint(128, 256, [](float u, float v) {
                   const float t = Fbm(u * 6, v * 12, 11);
                   return Tone({214, 204, 180, 255}, {242, 236, 220, 255}, 0.35f + 0.9f * (t - 0.3f), 16);
                 }),
                 true});
  out.push_back({"looks/clouds.png", Paint(128, 256, [](float u, float v) {
                   const float c = Fbm(u * 4, v * 8, 23, 5);
                   return Tone({120, 184, 230, 255}, {250, 252, 255, 255}, (c - 0.48f) * 4, 20);
                 }),
                 true});
  out.push_back({"looks/sunset.png", Paint(128, 256, [](float u, float v) {
                   // Striped wallpaper in sunset tones: broad stripes, a thin gold line between.
                   const float s = std::fmod(u * 8, 1.0f);
                   const sf::Rgba8 warm = Mix({246, 170, 90, 255}, {232, 110, 100, 255}, v);
                   if (s < 0.06f) return sf::Rgba8{250, 214, 120, 255};
                   return s < 0.53f ? Tone(warm, {255, 255, 255, 255}, 0.12f, 8) : warm;
                 }),
                 true});
  out.push_back({"looks/brick.png", Paint(128, 256, [](float u, float v) {
                   const float rows = 24, row = v * rows;
                   const int r = static_cast<int>(row);
                   const float across = u * 6 + (r % 2 ? 0.5f : 0);
                   const int b = static_cast<int>(across);
                   const float fu = across - static_cast<float>(b), fv = row - static_cast<float>(r);
                   if (fv < 0.16f || fu < 0.05f) return sf::Rgba8{206, 196, 186, 255};  // the mortar
                   const float k = CellHash(b, r, 31);
                   return Tone({150, 60, 46, 255}, {196, 98, 72, 255}, k * 0.8f + 0.2f * Fbm(u * 30, v * 60, 37), 12);
                 }),
                 true});
  // The floors.
  out.push_back({"looks/concrete.png", Paint(256, 128, [](float u, float v) {
                   const float t = Fbm(u * 10, v * 5, 41, 5);
                   return Tone({176, 176, 174, 255}, {236, 236, 232, 255}, (t - 0.25f) * 1.6f, 16);
                 }),
                 true});
  out.push_back({"looks/grass.png", Paint(256, 128, [](float u, float v) {
                   // Blades: noise stretched upright, darker at their roots.
                   const float t = Fbm(u * 90, v * 6, 53, 3);
                   return Tone({150, 190, 120, 255}, {255, 255, 235, 255}, (t - 0.3f) * 1.8f - 0.2f * std::fmod(v * 6, 1.0f), 16);
                 }),
                 true});
  out.push_back({"looks/sand.png", Paint(256, 128, [](float u, float v) {
                   const float ripple = std::sin((v * 9 + 0.25f * std::sin(u * 12) + 0.3f * Fbm(u * 4, v * 4, 61)) * 2 * 3.14159265f);
                   return Tone({212, 200, 170, 255}, {255, 252, 240, 255}, 0.55f + 0.35f * ripple, 16);
                 }),
                 true});
  out.push_back({"looks/parquet.png", Paint(256, 128, [](float u, float v) {
                   // Oak planks laid in courses, each plank its own shade and grain.
                   const float row = v * 8;
                   const int r = static_cast<int>(row);
                   const float along = u * 3 + CellHash(r, 0, 71) * 0.8f;
                   const int p = static_cast<int>(along);
                   const float fv = row - static_cast<float>(r), fu = along - static_cast<float>(p);
                   if (fv < 0.07f || fu < 0.012f) return sf::Rgba8{96, 62, 34, 255};
                   const float grain = 0.5f + 0.5f * std::sin((fv * 5 + 2 * Fbm(fu * 3, fv, 73 + p)) * 2 * 3.14159265f);
                   return Tone({150, 100, 56, 255}, {214, 164, 106, 255}, 0.3f * CellHash(p, r, 79) + 0.5f * grain + 0.1f, 16);
                 }),
                 true});
  // The tables: pine, walnut, marble.
  out.push_back({"looks/pine.png", Wood(160, 240, 3, {186, 136, 84, 255}, {240, 206, 150, 255}, 5, 83), true});
  out.push_back({"looks/walnut.png", Wood(160, 240, 4, {70, 40, 22, 255}, {138, 90, 56, 255}, 9, 89), true});
  out.push_back({"looks/marble.png", Paint(160, 240, [](float u, float v) {
                   const float w = Fbm(u * 3, v * 3, 97, 5);
                   const float vein = std::fabs(std::sin((u * 1.6f + v * 1.1f + 2.2f * w) * 2 * 3.14159265f));
                   const float fine = std::fabs(std::sin((u * 4.5f - v * 2.0f + 3.0f * Fbm(u * 5, v * 5, 101)) * 2 * 3.14159265f));
                   float t = std::pow(vein, 0.12f) * std::pow(fine, 0.05f);
                   return Tone({120, 124, 132, 255}, {248, 248, 246, 255}, t, 20);
                 }),
                 true});
  // The light of a window up to the left: its four panes fall slanting across the table.
  {
    sf::Texture light(128, 160, sf::Rgba8{255, 250, 230, 0});
    for (int y = 0; y < light.height(); ++y)
      for (int x = 0; x < light.width(); ++x) {
        const float u = (static_cast<float>(x) + 0.5f) / 128, v = (static_cast<float>(y) + 0.5f) / 160;
        const float s = u - 0.45f * v;  // the slant of the light
        auto soft = [](float d, float w) { return std::clamp(d / w, 0.0f, 1.0f); };
        const float inPane = soft(s - 0.02f, 0.04f) * soft(0.5f - s, 0.04f) * soft(v - 0.02f, 0.04f) * soft(0.98f - v, 0.06f);
        const float bar = std::min(soft(std::fabs(s - 0.26f) - 0.018f, 0.015f), soft(std::fabs(v - 0.5f) - 0.014f, 0.015f));
        const float a = inPane * bar * (1.0f - 0.55f * v);
        light.Set(x, y, {255, 250, 230, static_cast<uint8_t>(std::lround(a * 150))});
      }
    out.push_back({"studio/window_light.png", std::move(light), false});
  }
  // A soft shadow: dark in its middle, fading out to its edges (a rounded square; stretched
  // to an ellipse under round tools).
  {
    sf::Texture shadow(64, 64, sf::Rgba8{20, 16, 12, 0});
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const float dx = std::max(std::fabs((static_cast<float>(x) + 0.5f) / 32 - 1) - 0.55f, 0.0f);
        const float dy = std::max(std::fabs((static_cast<float>(y) + 0.5f) / 32 - 1) - 0.55f, 0.0f);
        const float d = std::sqrt(dx * dx + dy * dy) / 0.45f;
        const float a = std::clamp(1 - d, 0.0f, 1.0f);
        shadow.Set(x, y, {20, 16, 12, static_cast<uint8_t>(std::lround(a * a * (3 - 2 * a) * 255))});
      }
    out.push_back({"studio/shadow.png", std::move(shadow), false});
  }
  return out;
}

}  // namespace sfcontent
