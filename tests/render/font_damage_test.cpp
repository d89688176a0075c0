// Damaged fonts are refused before the font library reads them; sound ones still draw.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>
#include <string>

#include "apps/sprayfair/check.h"
#include "platform/paint/texture.h"
#include "platform/render/font.h"
#include "platform/render/raster.h"
#include "tests/temp_dir.h"

namespace {

// Read from disk on the first call and shared by the tests through a const reference, so a test
// takes its own copy before damaging it.
const std::string& ShippedFont() {
  static const std::string bytes =
      sf::ReadFileBytes(std::filesystem::path(SF_SOURCE_DIR) / "content" / "fonts" / "DejaVuSans-Bold.ttf");
  return bytes;
}

// TrueType numbers are big-endian: bytes 01 2C give 300. The casts to uint8_t matter where char is
// signed, as a byte of 0x80 or more would otherwise widen to a negative number and spoil the
// result. The caller keeps at + 1 inside the string.
uint32_t Get16(const std::string& b, size_t at) {
  return (uint32_t{static_cast<uint8_t>(b[at])} << 8) | static_cast<uint8_t>(b[at + 1]);
}
uint32_t Get32(const std::string& b, size_t at) { return (Get16(b, at) << 16) | Get16(b, at + 2); }
// Stores the low 16 bits of v, high byte first; anything above them is dropped.
void Put16(std::string& b, size_t at, uint32_t v) {
  b[at] = static_cast<char>(v >> 8);
  b[at + 1] = static_cast<char>(v);
}
void Put32(std::string& b, size_t at, uint32_t v) {
  Put16(b, at, v >> 16);
  Put16(b, at + 2, v & 0xFFFF);
}
// The directory entry of a table.
size_t Entry(const std::string& b, const char* tag) {
  // The table count is at byte 4 and the 16-byte records start at byte 12. Within a record the tag
  // is at 0, the table's offset at 8 and its length at 12, which is why callers add 8 or 12 to the
  // result.
  for (size_t i = 0, n = Get16(b, 4); i < n; ++i)
    if (b.compare(12 + 16 * i, 4, tag) == 0) return 12 + 16 * i;
  ADD_FAILURE() << "no table " << tag;
  return 0;
}
size_t Table(const std::string& b, const char* tag) { return Get32(b, Entry(b, tag) + 8); }
// Where glyph g's outline starts (the shipped font has long loca offsets).
size_t GlyphAt(const std::string& b, uint32_t g) { return Table(b, "glyf") + Get32(b, Table(b, "loca") + 4 * g); }
// The format 4 subtable of the cmap, made the one the reader uses (the others are turned into
// Macintosh records, which it passes over).
size_t Cmap4(std::string& b) {
  const size_t cmap = Table(b, "cmap");
  size_t found = 0;
  for (size_t i = 0, n = Get16(b, cmap + 2); i < n; ++i) {
    // Encoding records are 8 bytes each, starting 4 bytes into the cmap. A record's last four
    // bytes hold its subtable's offset, counted from the start of the cmap and not of the file.
    const size_t sub = cmap + Get32(b, cmap + 4 + 8 * i + 4);
    if (Get16(b, sub) == 4) found = sub;
    else Put16(b, cmap + 4 + 8 * i, 1);
  }
  EXPECT_NE(found, 0u) << "no format 4 cmap";
  return found;
}
// Finds the first glyph after glyph 0 that has an outline of the wanted kind. The search has no
// upper end, so the font must contain one.
uint32_t FirstGlyph(const std::string& b, bool composite) {
  for (uint32_t g = 1;; ++g) {
    const size_t at = GlyphAt(b, g);
    // Equal neighbouring loca offsets mean an empty glyph, which has no header to read. Otherwise
    // the outline opens with a signed contour count, negative for a composite.
    if (at != GlyphAt(b, g + 1) && (static_cast<int16_t>(Get16(b, at)) < 0) == composite) return g;
  }
}

void DrawEverything(sf::Font& font) {
  sf::Texture frame(64, 64);
  sf::FrameView view = sf::FrameView::Of(frame);
  std::string text;
  for (char c = ' '; c <= '~'; ++c) text += c;
  // UTF-8 sequences of two, three, three and four bytes; the last is U+1F3A8, above what a 16-bit
  // cmap format 4 can map.
  text += "\xC3\xA9\xE2\x82\xAC\xEF\xBF\xBD\xF0\x9F\x8E\xA8";
  for (float size : {9.0f, 40.0f}) {
    font.Measure(text, size);
    // Starting at x = -30 on a 64-pixel frame makes the text cross the left edge, so clipping is
    // exercised too.
    font.Draw(view, text, -30, 40, size, {0, 0, 0, 255}, sf::ClipRect::Full(view));
    (void)font.Ascent(size);
    (void)font.Descent(size);
  }
}

TEST(DamagedFont, EachKindOfDamageIsRefusedWithOneLine) {
  const std::string& good = ShippedFont();
  ASSERT_FALSE(good.empty());
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    const char* says;
  } cases[] = {
      {"cut to half", [](std::string& b) { b.resize(b.size() / 2); }, "reaches past the end of the file"},
      {"cut inside the directory", [](std::string& b) { b.resize(40); }, "table directory reaches past"},
      {"a collection header", [](std::string& b) { b.replace(0, 4, "ttcf"); }, "TrueType header"},
      {"a table offset past the end", [](std::string& b) { Put32(b, Entry(b, "glyf") + 8, static_cast<uint32_t>(b.size())); },
       "'glyf' table reaches past"},
      {"a table length past the end", [](std::string& b) { Put32(b, Entry(b, "loca") + 12, 0xFFFFFF00u); },
       "'loca' table reaches past"},
      {"no hmtx table", [](std::string& b) { b.replace(Entry(b, "hmtx"), 4, "hmtX"); }, "no 'hmtx' table"},
      {"no maxp table", [](std::string& b) { b.replace(Entry(b, "maxp"), 4, "maxP"); }, "no 'maxp' table"},
      {"no horizontal metrics", [](std::string& b) { Put16(b, Table(b, "hhea") + 34, 0); }, "no horizontal metrics"},
      {"one unit per em", [](std::string& b) { Put16(b, Table(b, "head") + 18, 1); }, "units per em"},
      {"more glyphs than loca holds", [](std::string& b) { Put16(b, Table(b, "maxp") + 4, 0xFFFF); }, "shorter than"},
      {"a loca entry past glyf", [](std::string& b) { Put32(b, Table(b, "loca") + 4 * 40, 0x7FFFFFF0u); },
       "past the end of the glyf table"},
      {"an unknown loca format", [](std::string& b) { Put16(b, Table(b, "head") + 50, 7); }, "loca format"},
      {"a glyph counting too many contours",
       [](std::string& b) { Put16(b, GlyphAt(b, FirstGlyph(b, false)), 30000); }, "cut short"},
      {"a composite that contains itself",
       [](std::string& b) {
         const uint32_t g = FirstGlyph(b, true);
         // The outline header takes 10 bytes and the first component's flags 2 more, so its glyph
         // index sits at 12.
         Put16(b, GlyphAt(b, g) + 12, g);
       },
       "refer back"},
      {"cmap search fields that overshoot", [](std::string& b) { Put16(b, Cmap4(b) + 10, 0xFFFF); }, "search fields"},
      {"a cmap range offset past the end",
       [](std::string& b) {
         // The field at 6 holds twice the segment count. The end codes start at 14, followed by 2
         // bytes of padding, then the start codes, deltas and range offsets at 2 bytes per segment
         // each. The first range offset is therefore at 16 + 6 * segs: 76 for 10 segments.
         const size_t sub = Cmap4(b), segs = Get16(b, sub + 6) / 2;
         Put16(b, sub + 16 + 6 * segs, 0xFFFE);
         Put16(b, sub + 14, 0xFFFF);  // the first segment then spans every code point
       },
       "reads past the end"},
      {"a cmap subtable past the end",
       [](std::string& b) {
         const size_t cmap = Table(b, "cmap");
         // Every record's offset is overwritten, so no intact subtable is left to fall back on.
         for (size_t i = 0, n = Get16(b, cmap + 2); i < n; ++i) Put32(b, cmap + 8 + 8 * i, 0x7FFFFFF0u);
       },
       "past the end"},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps one kind of damage from hiding another.
    std::string bytes = good;
    c.damage(bytes);
    std::string error;
    EXPECT_EQ(sf::Font::FromBytes(bytes, "fonts/x.ttf", &error), nullptr) << c.what;
    // With 0 as its start position, rfind can match only at the beginning, so this tests for a
    // prefix.
    EXPECT_EQ(error.rfind("fonts/x.ttf: not a usable TrueType font (", 0), 0u) << c.what << ": " << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
  }
  auto font = sf::Font::FromBytes(good, "fonts/x.ttf");
  ASSERT_NE(font, nullptr);
  DrawEverything(*font);
}

// Bytes changed at random (in the table directory, the small tables and the glyph data):
// whatever is accepted draws every character without reading outside the file (the
// sanitizer build proves that).
TEST(DamagedFont, RandomDamageNeverCrashesTheReader) {
  const std::string& good = ShippedFont();
  // The fixed seed makes each run damage the same bytes, so a failing round can be repeated.
  std::mt19937 rng(20270102);
  const char* tables[] = {"cmap", "head", "hhea", "hmtx", "loca", "glyf", "maxp"};
  int accepted = 0;
  for (int round = 0; round < 160; ++round) {
    std::string b = good;
    const int changes = 1 + static_cast<int>(rng() % 6);
    for (int k = 0; k < changes; ++k) {
      size_t at = 0;
      const uint32_t where = rng() % 8;
      // One change in eight lands in the header or directory, one in eight in the first 64 bytes
      // of a table, and the rest anywhere in a table.
      if (where == 0) {
        at = rng() % (12 + 16 * Get16(good, 4));
      } else {
        // Positions come from the undamaged font, so an earlier change to the directory in this
        // round can't send a later one outside the file.
        const size_t e = Entry(good, tables[rng() % 7]);
        const uint32_t len = std::min<uint32_t>(Get32(good, e + 12), where == 1 ? 64 : 1u << 30);
        at = Get32(good, e + 8) + rng() % len;
      }
      b[at] = static_cast<char>(rng());
    }
    if (auto font = sf::Font::FromBytes(b, "fonts/x.ttf")) {
      ++accepted;
      DrawEverything(*font);
    }
  }
  // Without this, a reader that refused every font would pass with nothing drawn.
  EXPECT_GT(accepted, 0);  // some damage is harmless (a changed coordinate, a width)
}

TEST(DamagedFont, CheckRefusesTheFolderNamingTheFont) {
  sf::TempDir dir;
  std::filesystem::create_directories(dir.path / "fonts");
  {
    // The unnamed stream is closed at the end of its statement, so the file is complete before the
    // check reads it.
    std::ofstream(dir.path / "build.json") << R"({"format": 1, "scenes": ["scenes/s.json"]})";
    std::string bytes = ShippedFont();
    Put32(bytes, Entry(bytes, "glyf") + 8, static_cast<uint32_t>(bytes.size()));
    std::ofstream(dir.path / "fonts" / "DejaVuSans-Bold.ttf", std::ios::binary) << bytes;
  }
  std::ostringstream out;
  EXPECT_EQ(sf::RunCheck(dir.path.string(), out), 1);
  // The scene named in build.json is never written here, so the exit code alone doesn't show that
  // the font was refused; this message does.
  EXPECT_NE(out.str().find("fonts/DejaVuSans-Bold.ttf: expected a usable TrueType font, found a damaged one ("),
            std::string::npos)
      << out.str();
}

}  // namespace
