/*
 * Turns UTF-8 text into blended pixels with one TrueType font through stb_truetype. FromBytes
 * makes the Font; Measure and Draw then pass text through Decode and GlyphAt, which rasterises a
 * glyph on first use and keeps it in glyphs_ under its pixel height and code point. Both therefore
 * change the cache, without a lock, so one Font must not be used from two threads at once.
 */
#include "platform/render/font.h"

#include <algorithm>
#include <cmath>

#include "platform/core/foreign_code.h"

SF_FOREIGN_CODE_BEGIN
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>
SF_FOREIGN_CODE_END

namespace sf {

// Keeps stb's types out of the header. The info points into bytes_, so those bytes must stay
// unchanged while the Font lives.
struct Font::Impl {
  stbtt_fontinfo info{};
};

// Defined here because deleting impl_ needs the complete Impl.
Font::~Font() = default;

std::unique_ptr<Font> Font::FromBytes(std::string bytes, const std::string& name, std::string* error) {
  std::unique_ptr<Font> f(new Font());
  f->bytes_ = std::move(bytes);
  f->impl_ = std::make_unique<Impl>();
  // Taken after the move into bytes_, since moving a short string changes its address and stb
  // keeps this pointer. The length is tested before the table count in bytes 4 and 5 is read: 12
  // tables need 12 + 16 * 12 = 204 bytes. A font offset other than 0 turns away font collections
  // too.
  const auto* data = reinterpret_cast<const unsigned char*>(f->bytes_.data());
  // stb_truetype trusts its input; check the table directory fits before handing it over.
  if (f->bytes_.size() < 12 || stbtt_GetFontOffsetForIndex(data, 0) != 0 ||
      12 + 16 * static_cast<size_t>((data[4] << 8) | data[5]) > f->bytes_.size() ||
      !stbtt_InitFont(&f->impl_->info, data, 0)) {
    if (error) *error = name + ": not a TrueType font";
    return nullptr;
  }
  return f;
}

std::vector<uint32_t> Font::Decode(const std::string& text) {
  std::vector<uint32_t> out;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  // Smallest code point for each number of extra bytes, to reject overlong forms: C0 80 decodes to
  // 0, below 0x80, and gives two U+FFFD.
  static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  for (size_t i = 0; i < n;) {
    const unsigned char c = s[i];
    size_t extra = 0;
    uint32_t cp = c;
    if (c < 0x80) extra = 0;
    else if ((c >> 5) == 6) extra = 1, cp = c & 0x1Fu;
    else if ((c >> 4) == 14) extra = 2, cp = c & 0x0Fu;
    else if ((c >> 3) == 30) extra = 3, cp = c & 0x07u;
    else extra = 4;  // a stray continuation or an invalid lead byte
    bool ok = extra < 4 && i + extra < n;
    for (size_t k = 1; ok && k <= extra; ++k) {
      if ((s[i + k] >> 6) != 2) ok = false;
      else cp = (cp << 6) | (s[i + k] & 0x3Fu);
    }
    // ok is tested first because extra may be 4, past the end of kMin.
    if (!ok || cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(0xFFFD);  // one replacement per bad byte, then resynchronise
      ++i;
      continue;
    }
    out.push_back(cp);
    i += extra + 1;
  }
  return out;
}

const Font::Glyph& Font::GlyphAt(uint32_t codepoint, int pixelHeight) {
  auto key = std::make_pair(pixelHeight, codepoint);
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return it->second;
  Glyph g;
  stbtt_fontinfo& info = impl_->info;
  int index = stbtt_FindGlyphIndex(&info, static_cast<int>(codepoint));
  // Index 0 is the font's missing glyph; U+FFFD is tried before settling for it.
  if (index == 0 && codepoint != 0xFFFD) index = stbtt_FindGlyphIndex(&info, 0xFFFD);
  float scale = stbtt_ScaleForMappingEmToPixels(&info, static_cast<float>(pixelHeight));
  int advance = 0, bearing = 0;
  stbtt_GetGlyphHMetrics(&info, index, &advance, &bearing);
  g.advance = static_cast<float>(advance) * scale;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetGlyphBitmapBox(&info, index, scale, scale, &x0, &y0, &x1, &y1);
  g.x0 = x0, g.y0 = y0, g.w = std::max(0, x1 - x0), g.h = std::max(0, y1 - y0);
  // A space has an empty box: its advance is kept, without a bitmap.
  if (g.w > 0 && g.h > 0) {
    g.coverage.assign(static_cast<size_t>(g.w) * static_cast<size_t>(g.h), 0);
    stbtt_MakeGlyphBitmap(&info, g.coverage.data(), g.w, g.h, g.w, scale, scale, index);
  }
  // Map nodes stay put, so references returned earlier survive later insertions.
  return glyphs_.emplace(key, std::move(g)).first->second;
}

namespace {
// Rounds to a whole size within 1..512, so 12.4 and 12 share cached glyphs.
int PixelHeight(float h) { return h < 1 ? 1 : (h > 512 ? 512 : static_cast<int>(h + 0.5f)); }
}  // namespace

float Font::Measure(const std::string& text, float pixelHeight) {
  const int ph = PixelHeight(pixelHeight);
  float w = 0;
  for (uint32_t cp : Decode(text)) w += GlyphAt(cp, ph).advance;
  return w;
}

float Font::Ascent(float pixelHeight) const {
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&impl_->info, &ascent, &descent, &gap);
  return static_cast<float>(ascent) *
         stbtt_ScaleForMappingEmToPixels(&impl_->info, static_cast<float>(PixelHeight(pixelHeight)));
}

float Font::Descent(float pixelHeight) const {
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&impl_->info, &ascent, &descent, &gap);
  // The font gives its descent as negative below the baseline, hence the sign change.
  return -static_cast<float>(descent) *
         stbtt_ScaleForMappingEmToPixels(&impl_->info, static_cast<float>(PixelHeight(pixelHeight)));
}

void Font::Draw(FrameView& frame, const std::string& text, float x, float baseline, float pixelHeight, Rgba8 color,
                const ClipRect& clip) {
  const int ph = PixelHeight(pixelHeight);
  // Whole-pixel pen positions: glyph bitmaps are made once per size, not per sub-pixel offset.
  float pen = std::floor(x + 0.5f);
  const int base = static_cast<int>(std::floor(baseline + 0.5f));
  for (uint32_t cp : Decode(text)) {
    const Glyph& g = GlyphAt(cp, ph);
    const int gx = static_cast<int>(pen) + g.x0, gy = base + g.y0;
    for (int row = 0; row < g.h; ++row) {
      int y = gy + row;
      if (y < clip.y0 || y >= clip.y1) continue;
      const uint8_t* cov = g.coverage.data() + static_cast<size_t>(row) * static_cast<size_t>(g.w);
      // With gx = -3 and clip.x0 = 0, drawing starts at column 3. The clip itself must lie inside
      // the frame, as nothing here checks that.
      int c0 = std::max(0, clip.x0 - gx), c1 = std::min(g.w, clip.x1 - gx);
      for (int col = c0; col < c1; ++col)
        if (cov[col]) BlendOver(frame.At(gx + col, y), color, cov[col]);
    }
    pen += std::floor(g.advance + 0.5f);
  }
}

}  // namespace sf
