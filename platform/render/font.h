#pragma once
// Text through stb_truetype: UTF-8 strings drawn with one TrueType font, glyphs rasterised
// once per size and kept. Coverage is 8-bit, blended by integer arithmetic.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/raster.h"

namespace sf {

class Font {
 public:
  // The font file's bytes; null, with `error`, when they are not a usable TrueType font.
  static std::unique_ptr<Font> FromBytes(std::string bytes, const std::string& name, std::string* error = nullptr);
  // Why the bytes cannot be drawn with safely ("" when they can): the tables, glyph outlines
  // and character map are checked to lie inside the file before the font library sees them.
  static std::string Check(const std::string& bytes);
  ~Font();

  // Width in pixels of `text` at `pixelHeight` (the em height).
  float Measure(const std::string& text, float pixelHeight);
  // Draws `text` with its baseline starting at (x, baseline), top-left origin, y down.
  void Draw(FrameView& frame, const std::string& text, float x, float baseline, float pixelHeight, Rgba8 color,
            const ClipRect& clip);
  // The ascent above and the descent below the baseline, in pixels, at `pixelHeight`.
  float Ascent(float pixelHeight) const;
  float Descent(float pixelHeight) const;

  // UTF-8 to code points; malformed bytes read as U+FFFD.
  static std::vector<uint32_t> Decode(const std::string& text);

 private:
  struct Glyph {
    int x0 = 0, y0 = 0, w = 0, h = 0;  // bitmap offset from the pen and size
    float advance = 0;
    std::vector<uint8_t> coverage;
  };
  struct Impl;
  Font() = default;
  const Glyph& GlyphAt(uint32_t codepoint, int pixelHeight);

  std::string bytes_;
  std::unique_ptr<Impl> impl_;
  std::map<std::pair<int, uint32_t>, Glyph> glyphs_;
};

}  // namespace sf
