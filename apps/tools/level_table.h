/*
 * Builds the road of levels as plain data. Levels() hands each picture's steps to a small lambda,
 * which takes the level number from how many rows are already there, and Row() works out every
 * figure of the curve from that number alone. So the order of the pictures in Levels() is the
 * order of the road, and moving or inserting one changes the price, grid and limits of those after
 * it. A picture is a list of parts, each a yes-or-no test over a unit sheet with u running right
 * and v running down. Parts overlap on purpose, so the order of the steps in a picture matters as
 * much as their shapes.
 */
#pragma once
// The level table of the shipped game: one row a level, in road order. A row holds the
// picture's steps (tool kind, part, colour, shape) and the level's place on the curve of the
// road: its price (which scales the bidding screen's offers), how many buyers bid, its paint
// cell grid and how strictly its spray steps are judged.
//
// The curve: pictures start at four steps and grow to nine; the parts grow from a few large
// shapes to backgrounds with shading and small details over them; the price rises by 15
// coins a level (50 to 395), so the wallet reaches each look on the shelves every two or
// three levels (content/README.md, "The curve").
#include <cmath>
#include <vector>

#include "apps/tools/picture_shapes.h"

namespace sfcontent {

// The grid figures of a level concern its grid step and shareOfArea its share steps. No picture
// has more than one grid step, and the flag alone has none.
enum class Kind { grid, share, hand, scrapper, newsPaper, bowl, stencil };

// The table fills this by position in braces, so a new field belongs at the end with a default
// value; one put in the middle would shift the meaning of every row below.
struct Step {
  Kind kind;
  // Only the pointer is kept. The table passes string literals, which live as long as the program;
  // a pointer into a temporary string would dangle. No two steps of one picture share a name,
  // which matters because file names come from it.
  const char* what;  // the part of the picture, for the file names
  const char* color;
  // A test of a point (u, v) that answers whether it belongs to the part. The same shape may serve
  // several steps, as a stencil and the spray that fills it do, so that the two match exactly.
  Shape shape;
  // Left out in most rows, which makes it false. Wherever it is true, the step is a share step
  // that comes straight after a stencil step and has the very same shape.
  bool removeAllSymbol = false;
};

// The plain numbers have no defaults, so a Level holds undefined values until Row() has set them.
// A field added here needs an assignment there too.
struct Level {
  const char* picture;
  int price;             // the sale's scale: the template's offers are for 120
  int offers;            // how many buyers bid (the template's first ones)
  int gridW, gridH;      // the paint cells of the level's grid steps
  int gridOffset;        // true cells that may stay unsprayed
  float shareOfArea;     // share steps end at this part of their mask's area
  bool bonus;            // a bonus surface beside the sheet, on at the start, off at the end
  std::vector<Step> steps;
};

// The row's curve figures from its place on the road (1 = the first level).
inline Level Row(int n, const char* picture, std::vector<Step> steps, bool bonus = false) {
  // The numbers are undefined at this point; every field is assigned below before the row is
  // returned.
  Level l;
  l.picture = picture;
  // Level 1 costs 50, level 2 costs 65 and level 24 costs 50 + 15 * 23 = 395. A road with more
  // levels goes on rising, as nothing caps it.
  l.price = 50 + 15 * (n - 1);
  // Three buyers on the first level, four on the second and five from the third on.
  l.offers = n == 1 ? 3 : n == 2 ? 4 : 5;
  // The grid is square: 16 cells up to level 4, 25 up to level 16 and 36 after that.
  l.gridW = l.gridH = n <= 4 ? 4 : n <= 16 ? 5 : 6;
  // The slack does not change at the same levels as the grid: level 3 gains one spare cell while
  // still on 4 x 4, level 5 has one on 5 x 5, level 9 gets two, and level 17 keeps two on 6 x 6.
  l.gridOffset = n <= 2 ? 0 : n <= 8 ? 1 : 2;
  // Starts at 0.85 and gains half a percent a level: 0.90 at level 11, and the cap of 0.95 from
  // level 21 on. Without the cap a longer road would in the end ask for more than the whole mask.
  // Both arguments have to be float, or std::min would not compile.
  l.shareOfArea = std::min(0.95f, 0.85f + 0.005f * static_cast<float>(n - 1));
  l.bonus = bonus;
  // The list was taken by value, so it can be moved into the row instead of copying every shape in
  // it again.
  l.steps = std::move(steps);
  return l;
}

// Makes a new table on each call, so a caller owns its copy and may change it. The function is
// inline because it is defined in a header that several sources may include.
inline std::vector<Level> Levels() {
  // The whole sheet, kept once for the pictures whose background covers everything.
  const Shape all = Rect(0, 0, 1, 1);
  std::vector<Level> road;
  auto add = [&](const char* picture, std::vector<Step> steps, bool bonus = false) {
    // The size is read before the new row goes in, so the first call gives level 1 and each later
    // one the next number. Calling this out of road order would give a picture another level's
    // figures.
    road.push_back(Row(static_cast<int>(road.size()) + 1, picture, std::move(steps), bonus));
  };

  // 1: an apple, shaded on its right, a stem and a leaf.
  {
    // Named because two steps use it: the fruit itself and the shade cut from it. The points lie
    // on the right half only, from the middle line u = 0.5 and back to it, as they do for every
    // SymmetricBlob in the table.
    const Shape fruit = SymmetricBlob({{0.5f, 0.34f}, {0.63f, 0.27f}, {0.78f, 0.33f}, {0.84f, 0.52f}, {0.77f, 0.74f},
                                       {0.64f, 0.86f}, {0.5f, 0.82f}});
    // The shade is what is left of the fruit outside a circle set a little to its left. At v = 0.5
    // that circle reaches u = 0.43 + 0.33 = 0.76 while the fruit goes on to about 0.84, so a
    // crescent stays on the right. Changing the fruit's outline moves the shade with it.
    add("apple", {{Kind::grid, "fruit", "#E53935", fruit},
                  {Kind::scrapper, "stem", "#6D4C41", Brush({{0.5f, 0.36f}, {0.49f, 0.27f}, {0.53f, 0.16f}}, 0.045f, 0.03f)},
                  {Kind::hand, "leaf", "#43A047", Leaf(0.64f, 0.2f, 0.22f, 0.1f, -28)},
                  {Kind::share, "shade", "#B71C1C", Minus(fruit, Circle(0.43f, 0.5f, 0.33f))}});
  }
  // 2: a flag waving on its pole.
  {
    // Makes a band of the waving cloth, from and to being fractions of its height. The full cloth
    // is (0, 1) and the stripe (0.38, 0.62), so both follow one wave and the stripe can't drift
    // off the cloth.
    auto cloth = [](float from, float to) -> Shape {
      // Captured by value because the shape is called long after cloth() has returned; references
      // to its parameters would dangle.
      return [from, to](float u, float v) {
        // The cloth starts at u = 0.2, exactly the right edge of the pole.
        if (u < 0.2f || u > 0.86f) return false;
        // The wave is measured from the pole: at u = 0.2 the sine is 0, so the top is 0.14 and the
        // height 0.4. Over the width of 0.66 the angle reaches about 6.27, almost one full wave,
        // while the height narrows to about 0.36.
        const float top = 0.14f + 0.035f * std::sin((u - 0.2f) * 9.5f), h = 0.4f - 0.06f * (u - 0.2f);
        // At the pole the full cloth covers v from 0.14 to 0.54, and the stripe 0.14 + 0.4 * 0.38
        // = 0.292 to 0.14 + 0.4 * 0.62 = 0.388.
        return v >= top + h * from && v <= top + h * to;
      };
    };
    // With no grid step here, the grid size and slack that Row() sets for level 2 have nothing to
    // act on; only shareOfArea, through the cloth, judges this picture.
    add("flag", {{Kind::share, "cloth", "#1E88E5", cloth(0, 1)},
                 {Kind::hand, "stripe", "#FDD835", cloth(0.38f, 0.62f)},
                 {Kind::scrapper, "pole", "#616161", RoundRect(0.155f, 0.1f, 0.2f, 0.95f, 0.02f)},
                 {Kind::bowl, "knob", "#FFB300", Circle(0.178f, 0.085f, 0.04f)}});
  }
  // 3: a house with an arched door, two lit windows and the grass in front.
  add("house", {{Kind::grid, "walls", "#FFB74D", Rect(0.2f, 0.46f, 0.8f, 0.86f)},
                {Kind::share, "roof", "#C62828",
                 Blob({{0.1f, 0.49f}, {0.3f, 0.32f}, {0.5f, 0.14f}, {0.7f, 0.32f}, {0.9f, 0.49f}, {0.5f, 0.47f}}, 6)},
                {Kind::scrapper, "door", "#5D4037", Any({Rect(0.44f, 0.68f, 0.56f, 0.86f), Circle(0.5f, 0.68f, 0.06f)})},
                {Kind::hand, "grass", "#388E3C", Any({Rect(0, 0.86f, 1, 1), Waves(0.84f, 0.012f, 3)})},
                {Kind::share, "windows", "#FFF176",
                 Any({RoundRect(0.26f, 0.56f, 0.38f, 0.68f, 0.02f), RoundRect(0.62f, 0.56f, 0.74f, 0.68f, 0.02f)})}});
  // 4: a red car on the road; the newspaper masks the windows.
  {
    // Its outline has to stay round the two windows below, which are placed by their own numbers
    // and are not trimmed to the body.
    const Shape body = Blob({{0.1f, 0.62f}, {0.12f, 0.5f}, {0.3f, 0.46f}, {0.38f, 0.32f}, {0.62f, 0.31f}, {0.72f, 0.45f},
                             {0.88f, 0.5f}, {0.91f, 0.64f}, {0.5f, 0.7f}},
                            12);
    // The wheels reach down to v = 0.7 + 0.1 = 0.8, where the road begins, so moving one means
    // moving the other. The hubs have the wheels' centres and less than half their radius, hence
    // their place after them. The gap from u = 0.485 to 0.515 between the windows leaves a pillar
    // of the body's red.
    add("car", {{Kind::hand, "road", "#757575", Rect(0, 0.8f, 1, 1)},
                {Kind::grid, "body", "#D32F2F", body},
                {Kind::newsPaper, "windows", "#81D4FA",
                 Any({Blob({{0.34f, 0.45f}, {0.41f, 0.35f}, {0.485f, 0.345f}, {0.485f, 0.45f}}, 6),
                      Blob({{0.515f, 0.45f}, {0.515f, 0.345f}, {0.6f, 0.35f}, {0.68f, 0.45f}}, 6)})},
                {Kind::share, "wheels", "#263238", Any({Circle(0.29f, 0.7f, 0.1f), Circle(0.71f, 0.7f, 0.1f)})},
                {Kind::share, "hubs", "#B0BEC5", Any({Circle(0.29f, 0.7f, 0.045f), Circle(0.71f, 0.7f, 0.045f)})}});
  }
  // 5: a sail boat on the waves; the bowl pours the foam.
  add("boat", {{Kind::hand, "sea", "#1565C0", Waves(0.68f, 0.015f, 3)},
               {Kind::grid, "hull", "#8D6E63", Blob({{0.12f, 0.6f}, {0.5f, 0.6f}, {0.88f, 0.6f}, {0.74f, 0.74f}, {0.5f, 0.77f}, {0.26f, 0.74f}}, 10)},
               {Kind::scrapper, "mast", "#4E342E", Rect(0.485f, 0.12f, 0.515f, 0.6f)},
               {Kind::share, "sail", "#FFCA28", Blob({{0.53f, 0.14f}, {0.68f, 0.3f}, {0.82f, 0.56f}, {0.53f, 0.56f}}, 12)},
               {Kind::share, "jib", "#FF7043", Blob({{0.47f, 0.2f}, {0.47f, 0.56f}, {0.24f, 0.56f}, {0.38f, 0.38f}}, 12)},
               {Kind::bowl, "foam", "#E3F2FD",
                Any({Oval(0.2f, 0.8f, 0.09f, 0.022f, 0), Oval(0.5f, 0.86f, 0.11f, 0.022f, 0), Oval(0.8f, 0.8f, 0.09f, 0.022f, 0)})}});
  // 6: a flower; the stencil shields its heart until the spray fills it.
  {
    // Six petals, 60 degrees apart, round the point (0.5, 0.36).
    std::vector<Shape> petals;
    for (int i = 0; i < 6; ++i) {
      const float a = static_cast<float>(i) * 60;
      // Two forms of one angle: cos and sin need radians, while Leaf takes degrees. Petal 1 has a
      // = 60 and its centre at about (0.575, 0.49), turned by the same 60 so that it points away
      // from the middle.
      const float r = a * kPi / 180;
      petals.push_back(Leaf(0.5f + 0.15f * std::cos(r), 0.36f + 0.15f * std::sin(r), 0.3f, 0.17f, a));
    }
    // One shape for three uses: cut out of the petals, covered by the stencil, then sprayed. The
    // petal shade is a ring round it that starts at 0.085, just outside the heart's 0.08, so the
    // two never touch.
    const Shape heart = Circle(0.5f, 0.36f, 0.08f);
    add("flower", {{Kind::grid, "petals", "#EC407A", Minus(Any(petals), heart)},
                   {Kind::scrapper, "stem", "#2E7D32", Brush({{0.5f, 0.5f}, {0.48f, 0.7f}, {0.52f, 0.94f}}, 0.035f)},
                   {Kind::hand, "leaves", "#66BB6A", Any({Leaf(0.4f, 0.74f, 0.2f, 0.08f, 20), Leaf(0.6f, 0.66f, 0.2f, 0.08f, -20)})},
                   {Kind::stencil, "stencil", "#B0BEC5", heart},
                   {Kind::share, "heart", "#FFEB3B", heart, true},
                   {Kind::share, "petal shade", "#AD1457", Minus(Both(Any(petals), Circle(0.5f, 0.36f, 0.16f)), Circle(0.5f, 0.36f, 0.085f))}});
  }
  // 7: a striped fish blowing bubbles, with a bonus tag to spray below the sheet.
  {
    // Cut out of both the body and the stripes, so neither puts paint where the stencil and the
    // eye step work later.
    const Shape eye = Circle(0.3f, 0.46f, 0.045f);
    const Shape body = Blob({{0.14f, 0.5f}, {0.3f, 0.34f}, {0.52f, 0.32f}, {0.74f, 0.44f}, {0.76f, 0.56f}, {0.52f, 0.68f}, {0.3f, 0.66f}}, 12);
    // The strokes run past the fish above and below; keeping only what also lies in the body ends
    // them exactly on its outline.
    const Shape stripes = Both(body, Any({Brush({{0.44f, 0.3f}, {0.42f, 0.5f}, {0.44f, 0.7f}}, 0.05f),
                                          Brush({{0.6f, 0.32f}, {0.58f, 0.5f}, {0.6f, 0.68f}}, 0.05f)}));
    // The fins come before the body because their lower parts reach into it. This is the only row
    // that asks for the bonus surface, by the last argument of the call.
    add("fish", {{Kind::newsPaper, "fins", "#FFD54F",
                  Any({Blob({{0.36f, 0.36f}, {0.46f, 0.2f}, {0.6f, 0.24f}, {0.62f, 0.36f}}, 10),
                       Blob({{0.42f, 0.64f}, {0.58f, 0.64f}, {0.54f, 0.76f}, {0.46f, 0.74f}}, 10)})},
                 {Kind::grid, "body", "#FB8C00", Minus(body, eye)},
                 {Kind::share, "tail", "#E65100", Blob({{0.72f, 0.5f}, {0.9f, 0.3f}, {0.96f, 0.36f}, {0.88f, 0.5f}, {0.96f, 0.64f}, {0.9f, 0.7f}}, 10)},
                 {Kind::share, "stripes", "#FFF3E0", Minus(stripes, eye)},
                 {Kind::stencil, "stencil", "#B0BEC5", eye},
                 {Kind::share, "eye", "#212121", eye, true},
                 {Kind::bowl, "bubbles", "#B3E5FC",
                  Any({Ring(0.16f, 0.28f, 0.025f, 0.04f), Ring(0.11f, 0.17f, 0.018f, 0.03f), Ring(0.15f, 0.08f, 0.014f, 0.025f)})}},
        true);
  }
  // 8: a spotted mushroom in the meadow.
  {
    // Used for the cap and for its shade, which is the cap outside a circle shifted slightly left,
    // the same way as the apple's.
    const Shape cap = SymmetricBlob({{0.5f, 0.2f}, {0.7f, 0.25f}, {0.84f, 0.42f}, {0.8f, 0.5f}, {0.5f, 0.48f}});
    // The background goes first, as it covers the whole sheet. The shadow is listed after the
    // stem, so a rectangle cuts away its part between u = 0.38 and 0.62 above v = 0.862, where the
    // foot of the stem stands.
    add("mushroom", {{Kind::newsPaper, "meadow", "#DCEDC8", all},
                     {Kind::grid, "cap", "#E53935", cap},
                     {Kind::share, "stem", "#FFF8E1", SymmetricBlob({{0.5f, 0.46f}, {0.58f, 0.48f}, {0.6f, 0.7f}, {0.64f, 0.84f}, {0.5f, 0.86f}})},
                     {Kind::share, "cap shade", "#B71C1C", Minus(cap, Circle(0.47f, 0.5f, 0.3f))},
                     {Kind::hand, "grass", "#7CB342", Waves(0.82f, 0.02f, 4)},
                     {Kind::share, "shadow", "#33691E", Minus(Oval(0.5f, 0.87f, 0.22f, 0.028f, 0), Rect(0.38f, 0, 0.62f, 0.862f))},
                     {Kind::bowl, "spots", "#FFFFFF",
                      Any({Oval(0.42f, 0.3f, 0.05f, 0.035f, -10), Oval(0.6f, 0.28f, 0.045f, 0.03f, 15), Oval(0.72f, 0.4f, 0.035f, 0.025f, 30),
                           Oval(0.28f, 0.4f, 0.035f, 0.025f, -30), Circle(0.52f, 0.4f, 0.025f)})}});
  }
  // 9: a snail on a leafy ground, its shell curled round.
  {
    // Also the limit of the spiral, which is trimmed to it below.
    const Shape shell = Blob({{0.3f, 0.62f}, {0.28f, 0.42f}, {0.42f, 0.28f}, {0.6f, 0.3f}, {0.68f, 0.46f}, {0.62f, 0.62f}}, 12);
    std::vector<Pt> spiral;
    // Seventeen points, both ends included, because i runs to 16 and t has to reach 1.
    for (int i = 0; i <= 16; ++i) {
      // The angle goes to 3.4 pi, which is 1.7 turns, while the radius grows evenly from 0.015 to
      // 0.155. Halfway, at i = 8, the radius is 0.085 and the point lands at about (0.53, 0.39).
      const float t = static_cast<float>(i) / 16, a = t * 3.4f * kPi, r = 0.015f + 0.14f * t;
      spiral.push_back({0.48f + r * std::cos(a), 0.46f + r * std::sin(a)});
    }
    // The spiral has to follow the shell and the shell the body, since each lies on the one
    // before.
    add("snail", {{Kind::share, "sky", "#B3E5FC", Rect(0, 0, 1, 0.7f)},
                  {Kind::newsPaper, "ground", "#AED581", Waves(0.7f, 0.02f, 2)},
                  {Kind::grid, "body", "#FFCC80",
                   Blob({{0.14f, 0.7f}, {0.2f, 0.62f}, {0.66f, 0.6f}, {0.74f, 0.44f}, {0.8f, 0.4f}, {0.86f, 0.48f}, {0.84f, 0.66f}, {0.8f, 0.72f}}, 12)},
                  {Kind::share, "shell", "#8D6E63", shell},
                  {Kind::scrapper, "spiral", "#4E342E", Both(shell, Brush(spiral, 0.03f))},
                  {Kind::hand, "stalks", "#FFB74D",
                   Any({Brush({{0.78f, 0.42f}, {0.76f, 0.3f}, {0.74f, 0.24f}}, 0.02f), Brush({{0.82f, 0.42f}, {0.85f, 0.3f}, {0.88f, 0.25f}}, 0.02f),
                        Circle(0.74f, 0.235f, 0.022f), Circle(0.88f, 0.24f, 0.022f)})},
                  {Kind::bowl, "dew", "#4FC3F7", Any({Circle(0.2f, 0.82f, 0.02f), Circle(0.46f, 0.9f, 0.016f), Circle(0.78f, 0.84f, 0.018f)})}});
  }
  // 10: a hot-air balloon among the clouds.
  {
    // Trims the stripes too: they are three long leaves that would stick out of the balloon at its
    // ends if they were not cut to it.
    const Shape balloon = SymmetricBlob({{0.5f, 0.08f}, {0.68f, 0.12f}, {0.76f, 0.3f}, {0.68f, 0.5f}, {0.56f, 0.62f}, {0.5f, 0.64f}});
    // The ropes run from v = 0.62 to 0.76, a little into the balloon, which ends at 0.64, and into
    // the basket, which starts at 0.75. The overlaps keep the parts joined; moving the basket
    // means changing the ropes as well.
    add("balloon", {{Kind::newsPaper, "sky", "#B3E5FC", all},
                    {Kind::share, "sun", "#FFEB3B", Circle(0.16f, 0.16f, 0.08f)},
                    {Kind::grid, "balloon", "#E91E63", balloon},
                    {Kind::share, "stripes", "#FFEB3B", Both(balloon, Any({Leaf(0.5f, 0.36f, 0.62f, 0.1f, 90), Leaf(0.3f, 0.34f, 0.62f, 0.12f, 78),
                                                                         Leaf(0.7f, 0.34f, 0.62f, 0.12f, 102)}))},
                    {Kind::hand, "ropes", "#5D4037", Any({Brush({{0.45f, 0.62f}, {0.46f, 0.76f}}, 0.012f), Brush({{0.55f, 0.62f}, {0.54f, 0.76f}}, 0.012f)})},
                    {Kind::scrapper, "basket", "#8D6E63", RoundRect(0.43f, 0.75f, 0.57f, 0.85f, 0.02f)},
                    {Kind::bowl, "clouds", "#FFFFFF",
                     Any({Circle(0.16f, 0.7f, 0.06f), Circle(0.24f, 0.68f, 0.07f), Circle(0.32f, 0.71f, 0.05f), Circle(0.76f, 0.18f, 0.04f),
                          Circle(0.83f, 0.16f, 0.055f), Circle(0.9f, 0.19f, 0.04f)})}});
  }
  // 11: a butterfly over the grass; the stencil cuts the spots of its wings.
  {
    // The right wing only, an upper and a lower lobe; the left one is its mirror image, so an edit
    // here changes both sides alike.
    const Shape wing = Any({Blob({{0.5f, 0.46f}, {0.62f, 0.22f}, {0.8f, 0.16f}, {0.86f, 0.3f}, {0.76f, 0.46f}}, 10),
                            Blob({{0.5f, 0.5f}, {0.74f, 0.52f}, {0.8f, 0.66f}, {0.68f, 0.76f}, {0.56f, 0.66f}}, 10)});
    const Shape wings = Any({wing, Mirrored(wing)});
    // Unlike the wings, the spots are written out for both sides: each pair of u values adds up to
    // 1, as 0.72 and 0.28 do. Keep that when moving one, or the butterfly turns lopsided.
    const Shape spots = Any({Circle(0.72f, 0.3f, 0.045f), Circle(0.28f, 0.3f, 0.045f), Circle(0.67f, 0.62f, 0.03f), Circle(0.33f, 0.62f, 0.03f)});
    // The wing edges are the wings less a copy of them at 0.8 of the size, drawn in towards (0.5,
    // 0.46), which leaves a border that is wider the farther it lies from the body.
    add("butterfly", {{Kind::newsPaper, "sky", "#E8F5E9", Rect(0, 0, 1, 0.84f)},
                      {Kind::hand, "grass", "#81C784", Waves(0.84f, 0.015f, 5)},
                      {Kind::grid, "wings", "#7E57C2", wings},
                      {Kind::share, "wing edges", "#4527A0", Minus(wings, Scaled(wings, 0.5f, 0.46f, 0.8f))},
                      {Kind::scrapper, "body", "#3E2723",
                       Any({Oval(0.5f, 0.49f, 0.028f, 0.2f, 0), Brush({{0.49f, 0.3f}, {0.46f, 0.22f}, {0.42f, 0.18f}}, 0.012f),
                            Brush({{0.51f, 0.3f}, {0.54f, 0.22f}, {0.58f, 0.18f}}, 0.012f)})},
                      {Kind::stencil, "stencil", "#B0BEC5", spots},
                      {Kind::share, "spots", "#FFEB3B", spots, true}});
  }
  // 12: a whale blowing its spout above the waves.
  {
    // Used for the belly as well, an oval that reaches below the whale and is cut to its outline.
    const Shape whale = Blob({{0.12f, 0.56f}, {0.24f, 0.4f}, {0.48f, 0.36f}, {0.7f, 0.44f}, {0.8f, 0.4f}, {0.9f, 0.3f}, {0.92f, 0.36f},
                              {0.86f, 0.5f}, {0.7f, 0.66f}, {0.4f, 0.7f}, {0.2f, 0.66f}},
                             12);
    // The sky goes down to v = 0.62 and the sea is set at 0.6, so the two overlap and leave no
    // bare strip between the waves. The sea comes second so that its wavy edge is the one that
    // shows.
    add("whale", {{Kind::newsPaper, "sky", "#B3E5FC", Rect(0, 0, 1, 0.62f)},
                  {Kind::hand, "sea", "#0277BD", Waves(0.6f, 0.02f, 3)},
                  {Kind::grid, "whale", "#546E7A", whale},
                  {Kind::share, "belly", "#CFD8DC", Both(whale, Oval(0.42f, 0.74f, 0.3f, 0.13f, 0))},
                  {Kind::scrapper, "fin", "#37474F", Blob({{0.36f, 0.58f}, {0.44f, 0.58f}, {0.4f, 0.7f}, {0.3f, 0.72f}}, 8)},
                  {Kind::share, "eye", "#263238", Circle(0.24f, 0.52f, 0.02f)},
                  {Kind::bowl, "spout", "#E1F5FE",
                   Any({Brush({{0.3f, 0.38f}, {0.29f, 0.26f}, {0.24f, 0.18f}}, 0.02f), Brush({{0.3f, 0.38f}, {0.31f, 0.26f}, {0.36f, 0.18f}}, 0.02f),
                        Circle(0.23f, 0.17f, 0.03f), Circle(0.37f, 0.17f, 0.03f), Circle(0.3f, 0.22f, 0.025f)})}});
  }
  // 13: a cactus in its pot, flowering.
  {
    // A trunk and two arms, each a stroke starting on the trunk's middle line or bending out from
    // it, joined into one part so that a single grid step covers all three.
    const Shape cactus = Any({Brush({{0.5f, 0.7f}, {0.5f, 0.2f}}, 0.16f), Brush({{0.5f, 0.52f}, {0.34f, 0.5f}, {0.32f, 0.32f}}, 0.09f),
                              Brush({{0.5f, 0.44f}, {0.66f, 0.42f}, {0.68f, 0.28f}}, 0.09f)});
    // The ribs of the trunk run from v = 0.16 to 0.72, beyond the trunk's own points at 0.2 and
    // 0.7, and are then cut to the cactus, so they end on its edge whatever its rounding.
    const Shape ribs = Both(cactus, Any({Brush({{0.47f, 0.16f}, {0.47f, 0.72f}}, 0.012f), Brush({{0.53f, 0.16f}, {0.53f, 0.72f}}, 0.012f),
                                         Brush({{0.32f, 0.28f}, {0.32f, 0.5f}}, 0.01f), Brush({{0.68f, 0.24f}, {0.68f, 0.42f}}, 0.01f)}));
    // The pot begins at v = 0.7, where the trunk ends, and the rim, from 0.68 to 0.75, comes after
    // both and covers the seam.
    add("cactus", {{Kind::share, "wall", "#FFE0B2", all},
                   {Kind::grid, "cactus", "#43A047", cactus},
                   {Kind::share, "ribs", "#1B5E20", ribs},
                   {Kind::newsPaper, "pot", "#D84315", Blob({{0.3f, 0.7f}, {0.7f, 0.7f}, {0.64f, 0.94f}, {0.36f, 0.94f}}, 4)},
                   {Kind::scrapper, "rim", "#BF360C", RoundRect(0.27f, 0.68f, 0.73f, 0.75f, 0.02f)},
                   {Kind::hand, "flower", "#F06292",
                    Any({Leaf(0.5f, 0.12f, 0.1f, 0.05f, 90), Leaf(0.5f, 0.12f, 0.1f, 0.05f, 30), Leaf(0.5f, 0.12f, 0.1f, 0.05f, -30)})},
                   {Kind::bowl, "pebbles", "#8D6E63",
                    Any({Circle(0.15f, 0.92f, 0.03f), Circle(0.22f, 0.94f, 0.02f), Circle(0.82f, 0.93f, 0.028f), Circle(0.88f, 0.95f, 0.018f)})}});
  }
  // 14: an ice cream cone with a chocolate drip and a cherry.
  {
    const Shape cone = Blob({{0.34f, 0.48f}, {0.66f, 0.48f}, {0.52f, 0.92f}, {0.48f, 0.92f}}, 4);
    std::vector<Shape> lines;
    // Seven offsets from -0.21 to 0.21, with two lines each, give 14 strokes that cross as a
    // waffle pattern.
    for (int i = -3; i <= 3; ++i) {
      const float d = static_cast<float>(i) * 0.07f;
      // Leans right going down, by 0.3 in u, while the next one leans left by as much. With i = 0
      // they run from u = 0.3 to 0.6 and from 0.7 to 0.4. Many strokes start outside the cone, so
      // the waffle step cuts them to it.
      lines.push_back(Brush({{0.3f + d, 0.46f}, {0.6f + d, 0.94f}}, 0.012f));
      lines.push_back(Brush({{0.7f + d, 0.46f}, {0.4f + d, 0.94f}}, 0.012f));
    }
    // The drip is the part of this scoop above a wavy line. The line lies at v = 0.3, plus or
    // minus 0.04, and drops by a further 0.1 near u = 0.43 and 0.07 near u = 0.6 for the two runs:
    // at u = 0.43 it comes to about 0.36.
    const Shape scoop = SymmetricBlob({{0.5f, 0.2f}, {0.62f, 0.23f}, {0.7f, 0.34f}, {0.7f, 0.46f}, {0.5f, 0.5f}});
    const Shape sprinkles = Any({Leaf(0.4f, 0.4f, 0.04f, 0.012f, 30), Leaf(0.47f, 0.44f, 0.04f, 0.012f, -40), Leaf(0.56f, 0.41f, 0.04f, 0.012f, 80),
                                 Leaf(0.63f, 0.44f, 0.04f, 0.012f, 10), Leaf(0.36f, 0.45f, 0.035f, 0.012f, -70), Leaf(0.6f, 0.36f, 0.035f, 0.012f, -20)});
    add("ice cream", {{Kind::newsPaper, "wall", "#B2EBF2", all},
                      {Kind::grid, "cone", "#FFB74D", cone},
                      {Kind::scrapper, "waffle", "#E65100", Both(cone, Any(lines))},
                      {Kind::share, "scoop", "#F48FB1", scoop},
                      {Kind::share, "drip", "#6D4C41",
                       Both(scoop, [](float u, float v) { return v < 0.3f + 0.04f * std::sin(u * 40) + (std::fabs(u - 0.43f) < 0.02f ? 0.1f : 0) +
                                                                         (std::fabs(u - 0.6f) < 0.018f ? 0.07f : 0); })},
                      {Kind::stencil, "stencil", "#B0BEC5", sprinkles},
                      {Kind::share, "sprinkles", "#FFFFFF", sprinkles, true},
                      {Kind::bowl, "cherry", "#D50000", Circle(0.5f, 0.17f, 0.045f)}});
  }
  // 15: a star in the night sky over a hill: every tool of the game in one picture.
  {
    // Cut out of the night sky, which is sprayed first, so the sheet is still bare where the
    // star's grid step works.
    const Shape star = SoftStar(0.5f, 0.42f, 0.3f, 0.14f);
    const Shape little = SoftStar(0.18f, 0.16f, 0.07f, 0.035f);
    // The shade is the star to the right of a slanting line, which passes u = 0.5 at v = 0.42 and
    // u = 0.56 at v = 0.62. The little star is not cut out of the sky: its stencil and spray come
    // on top of it.
    add("star", {{Kind::newsPaper, "sky", "#1A237E", Minus(Rect(0, 0, 1, 0.84f), star)},
                 {Kind::grid, "star", "#FDD835", star},
                 {Kind::share, "star shade", "#F9A825", Both(star, [](float u, float v) { return u > 0.5f + (v - 0.42f) * 0.3f; })},
                 {Kind::hand, "hill", "#2E7D32", Waves(0.8f, 0.025f, 0.8f, 0.1f)},
                 {Kind::scrapper, "trail", "#FFF59D", Brush({{0.64f, 0.1f}, {0.8f, 0.05f}, {0.96f, 0.04f}}, 0.035f, 0.005f)},
                 {Kind::stencil, "stencil", "#B0BEC5", little},
                 {Kind::share, "little star", "#FFFFFF", little, true},
                 {Kind::bowl, "dots", "#FFF9C4",
                  Any({Circle(0.84f, 0.24f, 0.016f), Circle(0.88f, 0.52f, 0.013f), Circle(0.12f, 0.58f, 0.015f), Circle(0.3f, 0.72f, 0.011f)})}});
  }
  // 16: a strawberry on its plate, its seeds printed by the stencil.
  {
    // Bounds the shade and the seeds too, so a change to this outline carries over to both.
    const Shape berry = SymmetricBlob({{0.5f, 0.3f}, {0.66f, 0.28f}, {0.76f, 0.38f}, {0.72f, 0.58f}, {0.6f, 0.78f}, {0.5f, 0.86f}});
    std::vector<Shape> seeds;
    for (int r = 0; r < 5; ++r)
      for (int c = -2; c <= 2; ++c) {
        // Five rows from v = 0.38 to 0.74. The half width shrinks from 0.22 to 0.08 on the way
        // down, following the berry as it narrows.
        const float v = 0.38f + 0.09f * static_cast<float>(r), width = 0.22f - 0.035f * static_cast<float>(r);
        // The outermost seeds sit at 2 / 2.4 of the half width, and odd rows move right by 0.03 so
        // that the seeds are staggered. In the top row that puts them about 0.092 apart.
        const float u = 0.5f + static_cast<float>(c) * width / 2.4f + (r % 2 ? 0.03f : 0);
        // Drops a seed that the shift pushes past the half width. In row 3 the last one would lie
        // 0.096 + 0.03 = 0.126 from the middle against a half width of 0.115, so 24 of the 25
        // remain. The tilt grows with the distance from the middle: 6 degrees at u = 0.6.
        if (std::fabs(u - 0.5f) < width) seeds.push_back(Oval(u, v, 0.008f, 0.014f, (u - 0.5f) * 60));
      }
    const Shape seedAll = Both(berry, Any(seeds));
    // Here the stencil step carries the seeds' own yellow and no share step follows it, unlike in
    // the other pictures with a stencil.
    add("strawberry", {{Kind::newsPaper, "cloth", "#FFF9C4", all},
                       {Kind::share, "plate", "#FFFFFF", Oval(0.5f, 0.84f, 0.34f, 0.06f, 0)},
                       {Kind::grid, "berry", "#E53935", berry},
                       {Kind::share, "shade", "#B71C1C", Minus(berry, Circle(0.44f, 0.46f, 0.34f))},
                       {Kind::hand, "leaves", "#43A047",
                        Any({Leaf(0.4f, 0.27f, 0.2f, 0.07f, -20), Leaf(0.6f, 0.27f, 0.2f, 0.07f, 20), Leaf(0.5f, 0.26f, 0.16f, 0.07f, 90),
                             Leaf(0.32f, 0.31f, 0.16f, 0.06f, 20), Leaf(0.68f, 0.31f, 0.16f, 0.06f, -20)})},
                       {Kind::scrapper, "stem", "#2E7D32", Brush({{0.5f, 0.24f}, {0.51f, 0.16f}, {0.55f, 0.1f}}, 0.025f)},
                       {Kind::stencil, "seeds", "#FFEB3B", seedAll},
                       {Kind::bowl, "shine", "#FFCDD2", Any({Oval(0.4f, 0.42f, 0.03f, 0.014f, -40), Circle(0.36f, 0.48f, 0.01f)})}});
  }
  // 17: an owl on a branch at night, its eyes wide.
  {
    const Shape body = SymmetricBlob({{0.5f, 0.2f}, {0.62f, 0.18f}, {0.7f, 0.14f}, {0.72f, 0.3f}, {0.74f, 0.52f}, {0.66f, 0.72f}, {0.5f, 0.76f}});
    // The two circles stop at u = 0.495 and 0.505, a hair apart. A larger radius would run them
    // together.
    const Shape eyes = Any({Circle(0.42f, 0.33f, 0.075f), Circle(0.58f, 0.33f, 0.075f)});
    // The pupils are 0.01 nearer the middle and 0.01 lower than the eyes' centres, and stay well
    // inside them. They come last, after the step that fills the eyes.
    add("owl", {{Kind::newsPaper, "sky", "#1A237E", all},
                {Kind::share, "moon", "#FFF9C4", Circle(0.82f, 0.16f, 0.09f)},
                {Kind::scrapper, "branch", "#6D4C41", Brush({{0.02f, 0.8f}, {0.5f, 0.76f}, {0.98f, 0.8f}}, 0.05f)},
                {Kind::grid, "body", "#8D6E63", body},
                {Kind::share, "belly", "#D7CCC8", Oval(0.5f, 0.56f, 0.14f, 0.17f, 0)},
                {Kind::stencil, "stencil", "#B0BEC5", eyes},
                {Kind::share, "eyes", "#FFFFFF", eyes, true},
                {Kind::hand, "beak", "#FFA000", Blob({{0.47f, 0.4f}, {0.53f, 0.4f}, {0.5f, 0.47f}}, 4)},
                {Kind::bowl, "pupils", "#212121", Any({Circle(0.43f, 0.34f, 0.032f), Circle(0.57f, 0.34f, 0.032f)})}});
  }
  // 18: a lighthouse on its rock, its lamp lit.
  {
    const Shape tower = Blob({{0.42f, 0.28f}, {0.58f, 0.28f}, {0.62f, 0.74f}, {0.38f, 0.74f}}, 4);
    // The bands are written across the full width and cut to the tower, so their ends follow its
    // slanting sides.
    const Shape bands = Both(tower, Any({Rect(0, 0.38f, 1, 0.46f), Rect(0, 0.54f, 1, 0.62f)}));
    const Shape lamp = RoundRect(0.44f, 0.17f, 0.56f, 0.27f, 0.02f);
    // The roof's lower edge at v = 0.18 overlaps the lamp's top at 0.17, and the lamp ends at 0.27
    // just above the tower's 0.28. Move these three together.
    add("lighthouse", {{Kind::newsPaper, "sky", "#90CAF9", Rect(0, 0, 1, 0.72f)},
                       {Kind::hand, "sea", "#1565C0", Waves(0.7f, 0.015f, 4)},
                       {Kind::share, "rock", "#5D4037", SymmetricBlob({{0.5f, 0.7f}, {0.66f, 0.7f}, {0.76f, 0.8f}, {0.72f, 0.88f}, {0.5f, 0.9f}})},
                       {Kind::grid, "tower", "#FAFAFA", tower},
                       {Kind::share, "bands", "#E53935", bands},
                       {Kind::scrapper, "roof", "#37474F", Blob({{0.4f, 0.18f}, {0.5f, 0.08f}, {0.6f, 0.18f}}, 6)},
                       {Kind::stencil, "stencil", "#B0BEC5", lamp},
                       {Kind::share, "lamp", "#FFEB3B", lamp, true},
                       {Kind::bowl, "gulls", "#FFFFFF",
                        Any({Brush({{0.14f, 0.24f}, {0.18f, 0.21f}, {0.22f, 0.24f}}, 0.012f), Brush({{0.22f, 0.24f}, {0.26f, 0.21f}, {0.3f, 0.24f}}, 0.012f),
                             Brush({{0.72f, 0.36f}, {0.75f, 0.34f}, {0.78f, 0.36f}}, 0.01f), Brush({{0.78f, 0.36f}, {0.81f, 0.34f}, {0.84f, 0.36f}}, 0.01f)})}});
  }
  // 19: a guitar hanging on the wall.
  {
    const Shape body = SymmetricBlob({{0.5f, 0.4f}, {0.6f, 0.4f}, {0.66f, 0.48f}, {0.62f, 0.58f}, {0.7f, 0.7f}, {0.66f, 0.86f}, {0.5f, 0.9f}});
    // Its top is at v = 0.62 - 0.06 = 0.56, exactly where the neck ends. It is cut out of the body
    // so that the stencil and its spray find that spot free of the body's orange.
    const Shape hole = Circle(0.5f, 0.62f, 0.06f);
    // The strings run from v = 0.1 over the hole to 0.77, ending on the bridge between 0.76 and
    // 0.79, so they have to come after the neck, the hole and the bridge. Each is 0.005 wide,
    // 0.013 on from the last.
    add("guitar", {{Kind::newsPaper, "wall", "#FFF8E1", all},
                   {Kind::grid, "body", "#EF6C00", Minus(body, hole)},
                   {Kind::share, "edge", "#A84300", Minus(body, Scaled(body, 0.5f, 0.65f, 0.88f))},
                   {Kind::scrapper, "neck", "#5D4037", Any({Rect(0.475f, 0.1f, 0.525f, 0.56f), RoundRect(0.46f, 0.04f, 0.54f, 0.14f, 0.02f)})},
                   {Kind::stencil, "stencil", "#B0BEC5", hole},
                   {Kind::share, "hole", "#3E2723", hole, true},
                   {Kind::share, "bridge", "#4E342E", RoundRect(0.44f, 0.76f, 0.56f, 0.79f, 0.01f)},
                   {Kind::hand, "strings", "#ECEFF1",
                    Any({Rect(0.485f, 0.1f, 0.49f, 0.77f), Rect(0.498f, 0.1f, 0.503f, 0.77f), Rect(0.511f, 0.1f, 0.516f, 0.77f)})},
                   {Kind::bowl, "pegs", "#BDBDBD",
                    Any({Circle(0.45f, 0.06f, 0.014f), Circle(0.45f, 0.11f, 0.014f), Circle(0.55f, 0.06f, 0.014f), Circle(0.55f, 0.11f, 0.014f)})}});
  }
  // 20: a teapot on the table, steaming.
  {
    const Shape pot = SymmetricBlob({{0.5f, 0.36f}, {0.64f, 0.38f}, {0.74f, 0.52f}, {0.72f, 0.68f}, {0.62f, 0.78f}, {0.5f, 0.79f}});
    // Shared by the stencil and the spray after it. The side dots are mirrored by hand about u =
    // 0.5.
    const Shape dots = Any({Circle(0.42f, 0.52f, 0.03f), Circle(0.58f, 0.52f, 0.03f), Circle(0.5f, 0.64f, 0.03f), Circle(0.36f, 0.66f, 0.025f),
                            Circle(0.64f, 0.66f, 0.025f)});
    // Wall and table meet at v = 0.78, and the pot's lowest point at 0.79 makes it stand on the
    // table. The handle is an oval less a smaller one with the same centre, which leaves a loop
    // with the wall showing through.
    add("teapot", {{Kind::share, "wall", "#C5CAE9", Rect(0, 0, 1, 0.78f)},
                   {Kind::newsPaper, "table", "#A1887F", Rect(0, 0.78f, 1, 1)},
                   {Kind::grid, "pot", "#26A69A", pot},
                   {Kind::hand, "spout and handle", "#00796B",
                    Any({Brush({{0.3f, 0.58f}, {0.2f, 0.5f}, {0.14f, 0.38f}}, 0.06f, 0.035f),
                         Minus(Oval(0.76f, 0.56f, 0.09f, 0.12f, 0), Oval(0.76f, 0.56f, 0.05f, 0.08f, 0))})},
                   {Kind::share, "lid", "#80CBC4", SymmetricBlob({{0.5f, 0.3f}, {0.6f, 0.33f}, {0.64f, 0.39f}, {0.5f, 0.4f}})},
                   {Kind::stencil, "stencil", "#B0BEC5", dots},
                   {Kind::share, "dots", "#FFFFFF", dots, true},
                   {Kind::bowl, "knob", "#FFCA28", Circle(0.5f, 0.28f, 0.03f)},
                   {Kind::scrapper, "steam", "#FFFFFF",
                    Any({Brush({{0.12f, 0.32f}, {0.1f, 0.24f}, {0.14f, 0.18f}, {0.12f, 0.1f}}, 0.02f),
                         Brush({{0.18f, 0.3f}, {0.2f, 0.22f}, {0.17f, 0.15f}, {0.2f, 0.08f}}, 0.015f)})}});
  }
  // 21: a rocket rising through the stars.
  {
    const Shape body = SymmetricBlob({{0.5f, 0.08f}, {0.58f, 0.2f}, {0.61f, 0.4f}, {0.6f, 0.62f}, {0.56f, 0.7f}, {0.5f, 0.7f}});
    // The window's top is at v = 0.29, clear of the nose, which is the body above 0.2; lower the
    // nose's limit past that and it would spray the window's place too.
    const Shape window = Circle(0.5f, 0.34f, 0.05f);
    // Starts at v = 0.68, slightly inside the body's end at 0.7, so no gap opens under the rocket.
    // The core is this shape at 0.55 of its size about (0.5, 0.73): its tip at 0.89 comes to 0.73
    // + 0.16 * 0.55 = 0.818.
    const Shape flame = SymmetricBlob({{0.5f, 0.68f}, {0.56f, 0.7f}, {0.575f, 0.78f}, {0.53f, 0.85f}, {0.5f, 0.89f}});
    add("rocket", {{Kind::newsPaper, "space", "#1A237E", all},
                   {Kind::grid, "body", "#ECEFF1", Minus(body, window)},
                   {Kind::share, "nose", "#E53935", Both(body, Rect(0, 0, 1, 0.2f))},
                   {Kind::hand, "fins", "#C62828",
                    Any({Blob({{0.4f, 0.52f}, {0.32f, 0.7f}, {0.42f, 0.68f}}, 6), Blob({{0.6f, 0.52f}, {0.68f, 0.7f}, {0.58f, 0.68f}}, 6)})},
                   {Kind::stencil, "stencil", "#B0BEC5", window},
                   {Kind::share, "window", "#4FC3F7", window, true},
                   {Kind::share, "flame", "#FF9800", flame},
                   {Kind::scrapper, "flame core", "#FFEB3B", Scaled(flame, 0.5f, 0.73f, 0.55f)},
                   {Kind::bowl, "stars", "#FFFFFF",
                    Any({SoftStar(0.16f, 0.18f, 0.03f, 0.012f), SoftStar(0.84f, 0.3f, 0.025f, 0.01f), SoftStar(0.22f, 0.66f, 0.02f, 0.008f),
                         SoftStar(0.8f, 0.76f, 0.03f, 0.012f), Circle(0.3f, 0.4f, 0.008f), Circle(0.72f, 0.1f, 0.008f)})}});
  }
  // 22: a turtle on the sand under the sun.
  {
    const Shape shell = SymmetricBlob({{0.5f, 0.36f}, {0.66f, 0.4f}, {0.76f, 0.54f}, {0.72f, 0.6f}, {0.5f, 0.61f}}, 0.5f);
    // The side plates lie near the shell's edge, so they are cut to it.
    const Shape plates = Both(shell, Any({Circle(0.5f, 0.47f, 0.06f), Circle(0.36f, 0.52f, 0.045f), Circle(0.64f, 0.52f, 0.045f),
                                          Circle(0.42f, 0.41f, 0.035f), Circle(0.58f, 0.41f, 0.035f)}));
    const Shape shine = Any({Oval(0.44f, 0.42f, 0.035f, 0.015f, -25), Oval(0.6f, 0.4f, 0.02f, 0.01f, 25)});
    // The legs reach under the shell and are therefore sprayed before it. The rim is the shell
    // less a copy at 0.86 of its size, kept only below v = 0.52, which leaves a band along the
    // lower edge and none over the top.
    add("turtle", {{Kind::newsPaper, "sand", "#FFE0B2", all},
                   {Kind::share, "sun", "#FFCA28", Circle(0.84f, 0.14f, 0.08f)},
                   {Kind::hand, "head and legs", "#9CCC65",
                    Any({Circle(0.86f, 0.5f, 0.06f), Oval(0.34f, 0.62f, 0.04f, 0.06f, 20), Oval(0.66f, 0.62f, 0.04f, 0.06f, -20),
                         Leaf(0.2f, 0.56f, 0.12f, 0.04f, -15)})},
                   {Kind::grid, "shell", "#558B2F", shell},
                   {Kind::scrapper, "rim", "#C5E1A5", Both(Minus(shell, Scaled(shell, 0.5f, 0.45f, 0.86f)), Rect(0, 0.52f, 1, 1))},
                   {Kind::share, "plates", "#33691E", plates},
                   {Kind::stencil, "stencil", "#B0BEC5", shine},
                   {Kind::share, "shine", "#DCEDC8", shine, true},
                   {Kind::bowl, "eye", "#212121", Circle(0.88f, 0.48f, 0.012f)}});
  }
  // 23: a parrot on a branch in the jungle.
  {
    const Shape body = Blob({{0.5f, 0.2f}, {0.6f, 0.22f}, {0.64f, 0.36f}, {0.62f, 0.56f}, {0.56f, 0.68f}, {0.46f, 0.66f}, {0.42f, 0.46f},
                             {0.42f, 0.3f}},
                            12);
    const Shape wing = Blob({{0.54f, 0.36f}, {0.64f, 0.42f}, {0.62f, 0.6f}, {0.52f, 0.84f}, {0.5f, 0.6f}}, 10);
    // Left out of the body, then covered by the stencil and sprayed white. The pupil, of radius
    // 0.011, has to stay within this 0.025.
    const Shape eye = Circle(0.5f, 0.28f, 0.025f);
    // The branch comes before the body and the wing, so the bird sits in front of it; the wing
    // reaches down to v = 0.84, below the branch.
    add("parrot", {{Kind::newsPaper, "jungle", "#C8E6C9", all},
                   {Kind::share, "leaves", "#66BB6A",
                    Any({Leaf(0.12f, 0.2f, 0.34f, 0.12f, 30), Leaf(0.86f, 0.16f, 0.34f, 0.12f, 150), Leaf(0.9f, 0.5f, 0.3f, 0.1f, 170),
                         Leaf(0.1f, 0.6f, 0.3f, 0.1f, 10)})},
                   {Kind::scrapper, "branch", "#795548", Brush({{0.04f, 0.72f}, {0.5f, 0.68f}, {0.96f, 0.74f}}, 0.04f)},
                   {Kind::grid, "body", "#E53935", Minus(body, eye)},
                   {Kind::share, "wing", "#1E88E5", wing},
                   {Kind::hand, "beak", "#FFB300", Blob({{0.42f, 0.26f}, {0.36f, 0.3f}, {0.38f, 0.38f}, {0.44f, 0.34f}}, 6)},
                   {Kind::stencil, "stencil", "#B0BEC5", eye},
                   {Kind::share, "eye", "#FFFFFF", eye, true},
                   {Kind::bowl, "pupil", "#212121", Circle(0.495f, 0.28f, 0.011f)}});
  }
  // 24: a peacock showing its fan: the road's last and largest picture.
  {
    // Three lists filled side by side, so that feather, ring and eye number i always belong
    // together.
    std::vector<Shape> feathers, eyes, rings;
    for (int i = 0; i < 9; ++i) {
      // Nine angles from -160 to -20 degrees, 17.5 apart. As v grows downwards, negative angles
      // point up: i = 4 gives -90, straight up. Changing the count means changing the step too, or
      // the fan is no longer centred.
      const float a = (-160 + 17.5f * static_cast<float>(i)) * kPi / 180;
      // The eye's place, towards the end of the feather, on an ellipse about (0.5, 0.58): the
      // middle one lies at (0.5, 0.22), the first at about (0.2, 0.46).
      const float u = 0.5f + 0.32f * std::cos(a), v = 0.58f + 0.36f * std::sin(a);
      // The feather's centre lies about halfway out to its eye on the same angle, which goes back
      // to degrees for Leaf.
      feathers.push_back(Leaf(0.5f + 0.17f * std::cos(a), 0.58f + 0.2f * std::sin(a), 0.48f, 0.16f, a * 180 / kPi));
      eyes.push_back(Circle(u, v, 0.034f));
      // Same centre as the eye but radius 0.058 against 0.034, so a border of 0.024 stays visible
      // once the eye is sprayed over the ring.
      rings.push_back(Circle(u, v, 0.058f));
    }
    const Shape body = Blob({{0.46f, 0.84f}, {0.44f, 0.66f}, {0.47f, 0.4f}, {0.5f, 0.34f}, {0.53f, 0.36f}, {0.54f, 0.5f}, {0.56f, 0.7f}, {0.54f, 0.86f}}, 10);
    // The body comes after the fan and its eyes, as it stands in front of them. The crest's three
    // lines all start at (0.5, 0.34), the top point of the body, and each ends near one of the
    // dots.
    add("peacock", {{Kind::newsPaper, "garden", "#E0F2F1", all},
                    {Kind::grid, "fan", "#00897B", Any(feathers)},
                    {Kind::share, "rings", "#FFD54F", Any(rings)},
                    {Kind::stencil, "stencil", "#B0BEC5", Any(eyes)},
                    {Kind::share, "feather eyes", "#1A237E", Any(eyes), true},
                    {Kind::share, "body", "#1565C0", body},
                    {Kind::scrapper, "legs", "#FF8F00", Any({Rect(0.48f, 0.85f, 0.49f, 0.96f), Rect(0.515f, 0.85f, 0.525f, 0.96f)})},
                    {Kind::hand, "beak", "#FF8F00", Blob({{0.47f, 0.36f}, {0.43f, 0.38f}, {0.47f, 0.39f}}, 4)},
                    {Kind::bowl, "crest", "#1565C0",
                     Any({Circle(0.47f, 0.27f, 0.012f), Circle(0.5f, 0.26f, 0.012f), Circle(0.53f, 0.27f, 0.012f),
                          Brush({{0.5f, 0.34f}, {0.47f, 0.28f}}, 0.005f), Brush({{0.5f, 0.34f}, {0.5f, 0.27f}}, 0.005f),
                          Brush({{0.5f, 0.34f}, {0.53f, 0.28f}}, 0.005f)})}});
  }
  return road;
}

}  // namespace sfcontent
