// Writes the shipped mask textures and preview pictures into content/textures/ (or the folder
// given as the one argument). The pictures are plain shapes drawn here, so the game ships no
// image it did not make itself; rerun after changing a shape:
//
//   build/debug/sf_make_textures content/textures
//
// Masks: white opaque where a step may paint, black opaque where it may not.
// Previews: the step's shape in its colour on a light paper tone, as the player sees the goal.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/paint/texture.h"

namespace {

constexpr int kSide = 128;

// Inside-tests in unit coordinates: u, v from 0 to 1, v down (texture rows run downwards).
using Shape = std::function<bool(float u, float v)>;

bool Full(float, float) { return true; }
bool LeftHalf(float u, float) { return u < 0.5f; }
bool RightHalf(float u, float) { return u >= 0.5f; }
bool Circle(float u, float v) {
  const float dx = u - 0.5f, dy = v - 0.5f;
  return dx * dx + dy * dy <= 0.35f * 0.35f;
}

// The newspaper presses the sheet short of its edges.
bool Inset(float u, float v) { return u >= 0.1f && u < 0.9f && v >= 0.1f && v < 0.9f; }
// The bowl's splash lands a little below the middle.
bool Splash(float u, float v) {
  const float dx = u - 0.5f, dy = v - 0.6f;
  return dx * dx + dy * dy <= 0.25f * 0.25f;
}

// A five-pointed star centred on the sheet, tip up: the stencil's cut-out.
bool Star(float u, float v) {
  constexpr float kPi = 3.14159265f;
  const float x = u - 0.5f, y = 0.5f - v;
  const float r = std::sqrt(x * x + y * y);
  if (r < 1e-6f) return true;
  // Angle from the top, folded into one of the ten half-points.
  float a = std::atan2(x, y);
  if (a < 0) a += 2 * kPi;
  const float sector = 2 * kPi / 10;
  float t = std::fmod(a, 2 * sector) / sector;  // 0 at a tip, 1 at a notch, 2 at the next tip
  if (t > 1) t = 2 - t;
  const float outer = 0.45f, inner = 0.18f;
  return r <= outer + (inner - outer) * t;
}

sf::Texture Draw(const Shape& inside, sf::Rgba8 in, sf::Rgba8 out) {
  sf::Texture tex(kSide, kSide, out);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const float u = (static_cast<float>(x) + 0.5f) / kSide, v = (static_cast<float>(y) + 0.5f) / kSide;
      if (inside(u, v)) tex.Set(x, y, in);
    }
  return tex;
}

struct Picture {
  const char* name;
  Shape shape;
  sf::Rgba8 colour;  // the preview's colour; masks are always white on black
};

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: sf_make_textures [OUT_DIR]   (default: content/textures)\n");
    return 2;
  }
  const std::filesystem::path out = argc == 2 ? argv[1] : "content/textures";
  const sf::Rgba8 white{255, 255, 255, 255}, black{0, 0, 0, 255}, paper{240, 236, 226, 255};

  const std::vector<Picture> pictures{
      {"full", Full, {229, 57, 53, 255}},       // spray, grid mode: the whole sheet
      {"circle", Circle, {30, 136, 229, 255}},  // spray, share mode
      {"left", LeftHalf, {67, 160, 71, 255}},   // hand
      {"right", RightHalf, {251, 140, 0, 255}}, // scraper
      {"newspaper", Inset, {120, 120, 120, 255}},
      {"bowl", Splash, {142, 36, 170, 255}},
      {"star", Star, {253, 216, 53, 255}},      // stencil
  };

  std::error_code ec;
  for (const char* sub : {"masks", "previews"}) {
    std::filesystem::create_directories(out / sub, ec);
    if (ec) {
      std::fprintf(stderr, "%s: cannot create the folder (%s)\n", (out / sub).string().c_str(), ec.message().c_str());
      return 1;
    }
  }
  int written = 0;
  for (const Picture& p : pictures) {
    const std::string name = std::string(p.name) + ".png";
    std::string error;
    if (!sf::SavePng((out / "masks" / name).string(), Draw(p.shape, white, black), &error) ||
        !sf::SavePng((out / "previews" / name).string(), Draw(p.shape, p.colour, paper), &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    written += 2;
  }
  std::printf("wrote %d textures under %s\n", written, out.string().c_str());
  return 0;
}
