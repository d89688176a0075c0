#include "apps/tools/content/interface.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/paint/texture.h"

namespace sfcontent {
namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

// ---- pictures ----

struct Rgb {
  float r, g, b;
};

float Capsule(float u, float v, float ax, float ay, float bx, float by) {
  const float px = u - ax, py = v - ay, dx = bx - ax, dy = by - ay;
  const float t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
  return std::hypot(px - t * dx, py - t * dy);
}

// A picture drawn in layers, back to front: each layer is a distance to its shape (inside
// below 0) and a colour; a dark rim of `rim` goes round every layer marked outlined, and one
// texel of smoothing at every edge.
struct Painter {
  int w, h;
  std::vector<float> rgba;
  Painter(int width, int height) : w(width), h(height), rgba(static_cast<size_t>(width) * height * 4, 0.0f) {}
  void Layer(const std::function<float(float, float)>& distance, Rgb c, float alpha = 1, float rim = 0,
             Rgb rimColor = {0.2f, 0.14f, 0.1f}) {
    const float texel = 1.0f / static_cast<float>(w);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(w);
        const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(w);  // square texels
        const float d = distance(u, v);
        auto over = [&](Rgb col, float a) {
          float* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
          const float k = 1 - a;
          p[0] = col.r * a + p[0] * k, p[1] = col.g * a + p[1] * k, p[2] = col.b * a + p[2] * k;
          p[3] = a + p[3] * k;
        };
        if (rim > 0) over(rimColor, alpha * std::clamp(0.5f - (d - rim) / texel, 0.0f, 1.0f));
        over(c, alpha * std::clamp(0.5f - d / texel, 0.0f, 1.0f));
      }
  }
  void Save(const fs::path& path) const {
    sf::Texture t(w, h, sf::Rgba8{0, 0, 0, 0});
    auto byte = [](float f) { return static_cast<uint8_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255)); };
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const float* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
        // Stored straight (not premultiplied): the colour under the alpha.
        const float a = p[3];
        const float k = a > 0 ? 1 / a : 0;
        t.Set(x, y, sf::Rgba8{byte(p[0] * k), byte(p[1] * k), byte(p[2] * k), byte(a)});
      }
    fs::create_directories(path.parent_path());
    std::string error;
    if (!sf::SavePng(path.string(), t, &error)) throw std::runtime_error(error);
  }
};

auto Disc(float cx, float cy, float r) {
  return [=](float u, float v) { return std::hypot(u - cx, v - cy) - r; };
}
auto Oval(float cx, float cy, float rx, float ry) {
  return [=](float u, float v) {
    const float k = std::hypot((u - cx) / rx, (v - cy) / ry);
    return (k - 1) * std::min(rx, ry);
  };
}
auto Stroke(float ax, float ay, float bx, float by, float r) {
  return [=](float u, float v) { return Capsule(u, v, ax, ay, bx, by) - r; };
}
auto Box(float x0, float y0, float x1, float y1, float round) {
  return [=](float u, float v) {
    const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, hx = (x1 - x0) / 2 - round, hy = (y1 - y0) / 2 - round;
    const float qx = std::fabs(u - cx) - hx, qy = std::fabs(v - cy) - hy;
    return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - round;
  };
}

// A hand whose forefinger presses on the sheet (its tip at the top middle, the press rings
// round it), with the can it drags just above the tip: the first level's hint.
void Finger(const fs::path& path) {
  Painter p(160, 240);  // u across 0..1, v down 0..1.5
  const Rgb skin{1.0f, 0.84f, 0.7f}, rim{0.45f, 0.3f, 0.22f};
  // The press: two rings round the fingertip.
  p.Layer([](float u, float v) { return std::fabs(std::hypot(u - 0.5f, v - 0.34f) - 0.2f) - 0.018f; }, {1, 1, 1}, 0.9f, 0.012f, {0.9f, 0.45f, 0.1f});
  // The can, upright, its nozzle towards the tip.
  p.Layer(Box(0.38f, 0.02f, 0.62f, 0.26f, 0.04f), {0.95f, 0.45f, 0.15f}, 1, 0.02f, rim);
  p.Layer(Box(0.38f, 0.11f, 0.62f, 0.17f, 0.0f), {1, 0.95f, 0.85f});
  p.Layer(Box(0.46f, 0.255f, 0.54f, 0.3f, 0.01f), {0.55f, 0.57f, 0.6f}, 1, 0.012f, rim);
  // The hand: forefinger up from the palm, the thumb to the left, the other fingers folded.
  auto hand = [](float u, float v) {
    float d = Capsule(u, v, 0.5f, 0.38f, 0.5f, 0.85f) - 0.085f;
    d = std::min(d, Box(0.3f, 0.78f, 0.76f, 1.38f, 0.12f)(u, v));
    d = std::min(d, Capsule(u, v, 0.3f, 0.95f, 0.17f, 0.78f) - 0.07f);
    for (float row : {0.86f, 0.99f, 1.12f}) d = std::min(d, Capsule(u, v, 0.62f, row, 0.7f, row) - 0.065f);
    return d;
  };
  p.Layer(hand, skin, 1, 0.025f, rim);
  // The nail and the knuckle creases.
  p.Layer(Oval(0.5f, 0.41f, 0.045f, 0.035f), {1, 0.93f, 0.88f});
  for (float row : {0.93f, 1.06f, 1.19f}) p.Layer(Stroke(0.6f, row, 0.7f, row, 0.008f), rim);
  p.Save(path);
}

// A buyer on the bidding screen: a head and shoulders on a round badge. Each has its own face.
struct Buyer {
  Rgb badge, skin, hair, shirt;
  int hairStyle;  // 0 a bob, 1 short, 2 a hat, 3 a bun
  bool glasses, moustache;
};

void Face(const fs::path& path, const Buyer& b) {
  Painter p(128, 128);
  const Rgb ink{0.15f, 0.12f, 0.12f};
  p.Layer(Disc(0.5f, 0.5f, 0.48f), b.badge, 1, 0.02f, {1, 1, 1});
  // Everything else stays inside the badge.
  auto inside = [](std::function<float(float, float)> f) {
    return [f](float u, float v) { return std::max(f(u, v), std::hypot(u - 0.5f, v - 0.5f) - 0.46f); };
  };
  p.Layer(inside(Oval(0.5f, 1.02f, 0.4f, 0.3f)), b.shirt, 1, 0.015f, ink);
  if (b.hairStyle == 0) p.Layer(inside(Box(0.22f, 0.2f, 0.78f, 0.7f, 0.2f)), b.hair);
  if (b.hairStyle == 3) p.Layer(Disc(0.5f, 0.14f, 0.12f), b.hair, 1, 0.012f, ink);
  p.Layer(Stroke(0.5f, 0.62f, 0.5f, 0.76f, 0.08f), b.skin, 1, 0.012f, ink);  // the neck
  p.Layer(Oval(0.5f, 0.47f, 0.22f, 0.25f), b.skin, 1, 0.015f, ink);
  if (b.hairStyle == 0 || b.hairStyle == 3)
    p.Layer([](float u, float v) { return std::max(Oval(0.5f, 0.42f, 0.24f, 0.24f)(u, v), v - 0.33f); }, b.hair);
  if (b.hairStyle == 1)
    p.Layer([](float u, float v) { return std::max(Oval(0.5f, 0.44f, 0.235f, 0.25f)(u, v), v - 0.3f); }, b.hair);
  if (b.hairStyle == 2) {
    p.Layer(Box(0.24f, 0.24f, 0.76f, 0.29f, 0.02f), b.hair, 1, 0.01f, ink);  // the brim
    p.Layer(Box(0.33f, 0.06f, 0.67f, 0.26f, 0.03f), b.hair, 1, 0.01f, ink);  // the crown
    p.Layer(Box(0.33f, 0.2f, 0.67f, 0.24f, 0.0f), {0.8f, 0.2f, 0.25f});       // the band
  }
  for (float x : {0.41f, 0.59f}) p.Layer(Disc(x, 0.46f, 0.028f), ink);
  if (b.glasses)
    for (float x : {0.41f, 0.59f}) p.Layer([x](float u, float v) { return std::fabs(std::hypot(u - x, v - 0.46f) - 0.065f) - 0.01f; }, ink);
  if (b.glasses) p.Layer(Stroke(0.475f, 0.455f, 0.525f, 0.455f, 0.008f), ink);
  // A smile: the lower part of a ring.
  p.Layer([](float u, float v) { return std::max(std::fabs(std::hypot(u - 0.5f, v - 0.53f) - 0.08f) - 0.012f, 0.56f - v); }, ink);
  if (b.moustache) p.Layer([](float u, float v) { return Oval(0.5f, 0.575f, 0.085f, 0.022f)(u, v); }, b.hair);
  p.Layer(Oval(0.35f, 0.56f, 0.04f, 0.025f), {0.95f, 0.55f, 0.55f}, 0.5f);
  p.Layer(Oval(0.65f, 0.56f, 0.04f, 0.025f), {0.95f, 0.55f, 0.55f}, 0.5f);
  p.Save(path);
}

const std::vector<Buyer>& Buyers() {
  static const std::vector<Buyer> buyers = {
      {{0.75f, 0.9f, 0.8f}, {1.0f, 0.86f, 0.74f}, {0.45f, 0.27f, 0.12f}, {0.2f, 0.6f, 0.35f}, 0, true, false},
      {{0.75f, 0.82f, 0.95f}, {0.45f, 0.3f, 0.2f}, {0.08f, 0.07f, 0.07f}, {0.2f, 0.38f, 0.75f}, 1, false, true},
      {{0.92f, 0.82f, 0.95f}, {0.86f, 0.66f, 0.5f}, {0.12f, 0.12f, 0.15f}, {0.5f, 0.3f, 0.65f}, 2, false, false},
      {{1.0f, 0.88f, 0.72f}, {0.98f, 0.8f, 0.68f}, {0.78f, 0.3f, 0.12f}, {0.95f, 0.55f, 0.15f}, 3, true, false},
  };
  return buyers;
}

// ---- the scene ----

Json* ChildOf(Json& parent, const std::string& name) {
  for (Json& c : parent["children"])
    if (c.value("name", "") == name) return &c;
  return nullptr;
}

Json& Path(Json& root, const std::string& path) {
  Json* at = &root;
  size_t from = 0;
  while (from <= path.size()) {
    const size_t slash = std::min(path.find('/', from), path.size());
    const std::string name = path.substr(from, slash - from);
    at = ChildOf(*at, name);
    if (!at) throw std::runtime_error("level template: no interface object '" + path + "' (at '" + name + "')");
    from = slash + 1;
  }
  return *at;
}

Json& Component(Json& object, const std::string& type) {
  for (Json& c : object["components"])
    if (c.at("type") == type) {
      if (!c.contains("fields")) c["fields"] = Json::object();
      return c["fields"];
    }
  object["components"].push_back(Json{{"type", type}, {"fields", Json::object()}});
  return object["components"].back()["fields"];
}

struct Pin {
  const char* path;
  float ax, ay, x, y;
};

struct Landscape {
  const char* path;
  float ax, ay, x, y, w, h;
};

// At the 1080 x 1920 portrait reference, pinned where they belong: the top row to the top
// edge (the positions are from it), the shelves to the bottom, whatever the screen's height.
const Pin kPins[] = {
    {"Header", 0.5f, 1, 0, -170},       {"LevelCaption", 0.5f, 1, 0, -100},   {"Wallet", 0.5f, 1, 380, -100},
    {"Steps", 0.5f, 1, 0, -200},        {"LevelMenu/Open", 0.5f, 1, -425, -90}, {"Settings/Open", 0.5f, 1, -425, -248},
    {"Shop", 0.5f, 0, 0, 240},
};
// The groups whose children are pinned: they span their parent.
const char* const kSpanning[] = {"LevelMenu", "Settings"};

// At the 1920 x 1080 landscape reference (the sheet in the middle, some 380 tall): the top row
// as a column at the top left, the shelves a column at the right, the texts of the sale and
// the win above the sheet, the sale's buttons beside it and the win's below it, all at a
// finger's size.
const Landscape kLandscape[] = {
    {"Header", 0, 1, 320, -280, 640, 560},
    {"LevelCaption", 0, 1, 320, -60, 0, 0},
    {"Steps", 0, 1, 320, -135, 480, 0},
    {"Wallet", 0, 1, 320, -265, 0, 0},
    {"LevelMenu/Open", 0, 1, 170, -460, 260, 150},
    {"Settings/Open", 0, 1, 470, -460, 260, 150},
    {"Shop", 1, 0.5f, -250, 0, 0, 0},
    {"Shop/Board", 0.5f, 0.5f, 0, 0, 500, 1080},
    {"Shop/Background", 0.5f, 0.5f, 0, 330, 0, 0},
    {"Shop/Ground", 0.5f, 0.5f, 0, 0, 0, 0},
    {"Shop/Table", 0.5f, 0.5f, 0, -330, 0, 0},
    {"Intro/Start", 0.5f, 0.5f, 0, -360, 0, 0},
    {"Bid/Panel", 0.5f, 0.5f, 0, -105, 0, 0},
    {"Bid/Panel/Plate", 0.5f, 0.5f, 0, 505, 640, 250},
    {"Bid/Panel/Buyer", 0.5f, 0.5f, -258, 505, 116, 116},
    // The sale's buttons at their full size beside the sheet, where the shelves stand in play
    // (put away while the picture is on sale), sell above, the next or the advert's below.
    {"Bid/Panel/Remaining/Accept", 0.5f, 0.5f, 730, 195, 440, 150},
    {"Bid/Panel/Remaining/Next", 0.5f, 0.5f, 730, 15, 440, 150},
    {"Bid/Panel/Remaining/Best", 0.5f, 0.5f, 730, 15, 440, 150},
    {"Bid/Panel/Final/Accept", 0.5f, 0.5f, 730, 195, 440, 150},
    {"Bid/Panel/Final/Double", 0.5f, 0.5f, 730, 15, 440, 150},
    {"WinPanel/Panel", 0.5f, 0.5f, 0, -136, 0, 0},
    {"WinPanel/Panel/Plate", 0.5f, 0.5f, 0, 500, 640, 330},
    {"WinPanel/Panel/MoneyAnim", 0.5f, 0.5f, -250, 480, 0, 0},
    {"WinPanel/Panel/Doubled", 0.5f, 0.5f, 250, 490, 0, 0},
    {"WinPanel/Panel/Next", 0.5f, 0.5f, 0, -264, 0, 0},
    {"SwipeHint/Up", 0.5f, 0.5f, 0, 400, 640, 110},
    {"SwipeHint/Spray", 0.5f, 0.5f, 0, 400, 640, 110},
    {"SwipeHint/Down", 0.5f, 0.5f, 0, -400, 640, 110},
    {"SwipeHint/Left", 0.5f, 0.5f, 0, -400, 640, 110},
    {"SwipeHint/Right", 0.5f, 0.5f, 0, -400, 640, 110},
    {"SwipeHint/Wait", 0.5f, 0.5f, 0, -400, 640, 110},
    {"SwipeHint/Spray/Finger", 0.5f, 0.5f, 0, -400, 0, 0},
};

// The first level's finger, over the middle of the sheet with the spray's hint: it drags to
// and fro until the first stroke (FingerHint). Its picture's fingertip is the animated point.
Json FingerObject() {
  auto key = [](double t, float x, float y) { return Json{{"time", t}, {"value", {x, y - 90, 0}}}; };
  Json drag = {{"name", "Drag"}, {"length", 2.4}, {"loop", true},
               {"tracks", {{{"path", "Hand"}, {"property", "position"},
                            {"keys", {key(0, -150, -40), key(0.6, 150, -40), key(1.2, -150, 40), key(1.8, 150, 40), key(2.4, -150, -40)}}}}}};
  return Json{{"name", "Finger"}, {"active", true}, {"position", {0, -520, 0}},
              {"components", {{{"type", "FingerHint"}}, {{"type", "Animator"}, {"fields", {{"states", {drag}}}}}}},
              {"children", {{{"name", "Hand"}, {"position", {-150, -130, 0}},
                             {"components", {{{"type", "Image"}, {"fields", {{"sprite", "textures/ui/finger.png"}, {"catchesTaps", false}}}},
                                             {{"type", "UIRect"}, {"fields", {{"size", {200, 300}}}}}}}}}}};
}

}  // namespace

void InterfacePictures(const fs::path& ui) {
  Finger(ui / "finger.png");
  for (size_t i = 0; i < Buyers().size(); ++i) Face(ui / ("buyer" + std::to_string(i) + ".png"), Buyers()[i]);
}

void FinishInterface(Json& scene, bool firstLevel) {
  Json* canvas = nullptr;
  for (Json& o : scene["objects"])
    if (o.value("name", "") == "Canvas") canvas = &o;
  if (!canvas) throw std::runtime_error("level template: no Canvas");
  Json& c = Component(*canvas, "Canvas");
  c["landscapeWidth"] = 1920;
  c["landscapeHeight"] = 1080;

  // The hints only tell: a finger on them still reaches the sheet and the tools.
  for (Json& hint : Path(*canvas, "SwipeHint")["children"]) Component(hint, "Image")["catchesTaps"] = false;
  if (firstLevel) Path(*canvas, "SwipeHint/Spray")["children"].push_back(FingerObject());

  // A buyer beside the offer, on the plate.
  Json& bid = Path(*canvas, "Bid/Panel");
  Json buyer = {{"name", "Buyer"}, {"position", {-400, 505, 0}},
                {"components", {{{"type", "Image"}, {"fields", {{"sprite", "textures/ui/buyer0.png"}}}},
                                {{"type", "UIRect"}, {"fields", {{"size", {170, 170}}}}}}}};
  bid["children"].insert(bid["children"].begin() + 1, buyer);
  Json& bidFields = Component(bid, "BidController");
  bidFields["buyer"] = "Canvas/Bid/Panel/Buyer";
  bidFields["buyerPictures"] = Json::array();
  for (size_t i = 0; i < Buyers().size(); ++i) bidFields["buyerPictures"].push_back("textures/ui/buyer" + std::to_string(i) + ".png");

  // The plates of the top row, the shelves, the sale and the win reach across any screen
  // wider than the reference (a tablet upright), not a band of 1080 in its middle.
  for (const char* plate : {"Header", "Shop/Board", "Bid/Panel/Plate", "WinPanel/Panel/Plate"}) {
    Json& size = Component(Path(*canvas, plate), "UIRect")["size"];
    size = {4000, size.at(1)};
  }
  for (const char* group : kSpanning) Component(Path(*canvas, group), "UIRect")["stretch"] = true;
  for (const Pin& p : kPins) {
    Json& o = Path(*canvas, p.path);
    Component(o, "UIRect")["anchor"] = {p.ax, p.ay};
    o["position"] = {p.x, p.y, 0};
  }
  for (const Landscape& l : kLandscape) {
    if (!firstLevel && std::string(l.path) == "SwipeHint/Spray/Finger") continue;
    Json& f = Component(Path(*canvas, l.path), "LandscapeRect");
    f["anchor"] = {l.ax, l.ay};
    f["position"] = {l.x, l.y};
    if (l.w > 0 || l.h > 0) f["size"] = {l.w, l.h};
  }
}

}  // namespace sfcontent
