/*
 * Loads a TrueType font from bytes and draws UTF-8 text with it. FromBytes moves the bytes into
 * the Font, has FontCheck walk the tables, outlines and character map, and only then gives them to
 * stb_truetype, which goes on reading that same buffer. Measure and Draw decode the text to code
 * points and take each one from GlyphAt, which rasterises a glyph once per whole pixel height and
 * keeps it. Sizes pass through PixelHeight, so widths, vertical metrics and bitmaps belong to the
 * same rounded height.
 */
#include "platform/render/font.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>

#include "platform/core/foreign_code.h"

// STBTT_STATIC gives the library internal linkage, so its functions are compiled into this source
// alone and cannot clash with another copy at link time.
SF_FOREIGN_CODE_BEGIN
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>
SF_FOREIGN_CODE_END

namespace sf {

// The library's info holds a pointer into bytes_ and copies nothing, so bytes_ must stay unchanged
// for as long as this lives.
struct Font::Impl {
  stbtt_fontinfo info{};
};

// Defined here because destroying impl_ needs the complete Impl type.
Font::~Font() = default;

namespace {

// The checks stb_truetype leaves to its caller: it reads every offset the file gives it as
// trusted, so each table, glyph and cmap range it will touch is proved to lie inside the file
// first. The reader accepts what the game needs to draw (glyf outlines, a Unicode cmap).
class FontCheck {
 public:
  // Keeps only a pointer into the string, which must outlive the check.
  explicit FontCheck(const std::string& b) : d_(reinterpret_cast<const unsigned char*>(b.data())), n_(b.size()) {}

  // "" when the font is safe to hand over, else what is wrong.
  std::string Run() {
    // The steps build on each other: the directory fills tables_, the length checks make the fixed
    // header fields readable, and the later walks use both. The first problem found ends the run.
    if (n_ < 12) return "the file is too short for a font header";
    const uint32_t tag = U32(0);
    if (tag != 0x00010000u && tag != 0x74727565u /* 'true' */) return "it does not start with a TrueType header";
    const uint32_t count = U16(4);
    // Each directory entry takes 16 bytes after the 12-byte header, so 10 tables need 172 bytes.
    if (12 + 16 * static_cast<uint64_t>(count) > n_) return "its table directory reaches past the end of the file";
    for (uint32_t i = 0; i < count; ++i) {
      const size_t e = 12 + 16 * static_cast<size_t>(i);
      const uint32_t off = U32(e + 8), len = U32(e + 12);
      // The sum is made in 64 bits; in 32 bits a huge offset plus a length could wrap round to a
      // small number and pass.
      if (static_cast<uint64_t>(off) + len > n_)
        return "the '" + std::string(reinterpret_cast<const char*>(d_ + e), 4) + "' table reaches past the end of the file";
      // stb_truetype takes the first of a repeated tag; so do we.
      std::string name(reinterpret_cast<const char*>(d_ + e), 4);
      tables_.emplace(name, Table{off, len});
    }
    // Later code looks tables up with operator[], which would quietly insert an empty table at
    // offset 0 for a missing tag, so their presence is settled here.
    for (const char* t : {"cmap", "head", "hhea", "hmtx", "loca", "glyf", "maxp"})
      if (!tables_.count(t)) return std::string("it has no '") + t + "' table";
    const Table head = tables_["head"], hhea = tables_["hhea"], maxp = tables_["maxp"];
    // These lengths cover the fields read below: head up to byte 51, hhea up to 35 and maxp up to
    // 5.
    if (head.len < 54 || hhea.len < 36 || maxp.len < 6) return "its head, hhea or maxp table is too short";
    const uint32_t em = U16(head.off + 18);
    if (em < 16 || em > 16384) return "its units per em (" + std::to_string(em) + ") lie outside 16 to 16384";
    numGlyphs_ = U16(maxp.off + 4);
    if (numGlyphs_ == 0) return "it has no glyphs";
    const uint32_t hmetrics = U16(hhea.off + 34);
    if (hmetrics == 0) return "its hhea table counts no horizontal metrics";
    // The first hmetrics glyphs have 4 bytes each, an advance and a bearing; the others have a
    // 2-byte bearing only. With 100 glyphs and 40 metrics that is 160 + 120 = 280 bytes.
    const uint64_t hmtxNeed = 4ull * hmetrics + 2ull * (numGlyphs_ > hmetrics ? numGlyphs_ - hmetrics : 0);
    if (tables_["hmtx"].len < hmtxNeed) return "its hmtx table is shorter than its glyph count needs";
    // CheckGlyphs needs the starts_ that CheckLoca fills, so this order matters.
    std::string why = CheckLoca(U16(head.off + 50));
    if (why.empty()) why = CheckGlyphs();
    if (why.empty()) why = CheckCmap();
    return why;
  }

 private:
  struct Table {
    uint32_t off = 0, len = 0;
  };
  // TrueType numbers are big-endian. These readers check no bounds: the caller must first have
  // shown that the bytes lie inside the file.
  uint32_t U16(size_t at) const { return (uint32_t{d_[at]} << 8) | d_[at + 1]; }
  uint32_t U32(size_t at) const { return (U16(at) << 16) | U16(at + 2); }
  int32_t S16(size_t at) const { return static_cast<int16_t>(static_cast<uint16_t>(U16(at))); }

  std::string CheckLoca(uint32_t format) {
    if (format > 1) return "its head table names an unknown loca format";
    const Table loca = tables_["loca"], glyf = tables_["glyf"];
    const uint32_t size = format == 0 ? 2 : 4;
    // There is one entry more than there are glyphs, because a glyph ends where the next one
    // starts.
    if (loca.len < static_cast<uint64_t>(numGlyphs_ + 1) * size) return "its loca table is shorter than its glyph count needs";
    starts_.resize(numGlyphs_ + 1);
    for (uint32_t g = 0; g <= numGlyphs_; ++g) {
      const size_t at = loca.off + static_cast<size_t>(g) * size;
      // Format 0 stores half the byte offset, so an entry of 60 means byte 120.
      starts_[g] = format == 0 ? 2 * U16(at) : U32(at);
      if (starts_[g] > glyf.len) return "glyph " + std::to_string(g) + " lies past the end of the glyf table";
      // With the starts never decreasing, no glyph has a negative length; two equal starts mean an
      // empty glyph.
      if (g > 0 && starts_[g] < starts_[g - 1]) return "its loca table runs backwards at glyph " + std::to_string(g);
    }
    return "";
  }

  // Every glyph's outline is walked as stb_truetype will walk it; composites must not loop,
  // nest deeply or grow without bound.
  std::string CheckGlyphs() {
    state_.assign(numGlyphs_, 0);
    points_.assign(numGlyphs_, 0);
    extent_.assign(numGlyphs_, 0);
    height_.assign(numGlyphs_, 0);
    for (uint32_t g = 0; g < numGlyphs_; ++g) {
      std::string why = Glyph(g, 0);
      if (!why.empty()) return "glyph " + std::to_string(g) + ": " + why;
    }
    return "";
  }

  // Walks a glyph depth first and only once, however many composites use it. Meeting a glyph still
  // in state 1 means the walk has come back to it through its own parts.
  std::string Glyph(uint32_t g, int depth) {
    if (state_[g] == 2) return "";
    if (state_[g] == 1) return "its composite parts refer back to it";
    if (depth > kMaxNesting) return "its composite parts nest too deeply";
    state_[g] = 1;
    const size_t begin = tables_["glyf"].off + starts_[g], end = tables_["glyf"].off + starts_[g + 1];
    std::string why;
    if (end > begin) why = end - begin < 10 ? "its header is cut short" : Outline(g, begin, end, depth);
    // Set after a failure too, which does no harm: the message passes straight up and ends the
    // whole check, so the state is not read again.
    state_[g] = 2;
    return why;
  }

  // Checks one outline and records its point count and reach for any composite that uses it. A
  // positive contour count means a simple outline, zero an empty one and a negative count a
  // composite.
  std::string Outline(uint32_t g, size_t begin, size_t end, int depth) {
    const int32_t contours = S16(begin);
    size_t p = begin + 10;
    if (contours > 0) {
      // The 2 extra bytes hold the instruction length, read a few lines below.
      if (p + 2 * static_cast<size_t>(contours) + 2 > end) return "its contour ends are cut short";
      uint32_t last = 0;
      for (int32_t c = 0; c < contours; ++c) {
        const uint32_t e = U16(p + 2 * static_cast<size_t>(c));
        if (c > 0 && e <= last) return "its contour ends do not increase";
        last = e;
      }
      const size_t n = last + 1;
      // The end of the contour before the last, needed for the lone-point test below; SIZE_MAX
      // marks a single contour. It must be read before p moves past the list.
      const size_t secondLast = contours > 1 ? U16(p + 2 * static_cast<size_t>(contours) - 4) : SIZE_MAX;
      p += 2 * static_cast<size_t>(contours);
      // This may carry p beyond the end. As n is at least 1, the flag loop tests p before it reads
      // anything.
      p += 2 + U16(p);  // the instructions
      std::vector<uint8_t> flags(n);
      for (size_t i = 0; i < n;) {
        if (p >= end) return "its point flags are cut short";
        const uint8_t f = d_[p++];
        size_t repeat = 1;
        if (f & 8) {
          if (p >= end) return "its point flags are cut short";
          // Bit 8 says a repeat count follows: the flag, then a 3, stands for four points. A run
          // longer than the points left is cut at n.
          repeat += d_[p++];
        }
        for (size_t k = 0; k < repeat && i < n; ++k) flags[i++] = f;
      }
      int32_t extent = 0;
      // One axis of the points: a byte (its sign in `same`) when `shortBit` is set, else the
      // previous value again when `same` is set, else a 16-bit delta.
      auto axis = [&](uint8_t shortBit, uint8_t same) {
        // The bytes of the whole axis are added up and checked first, so the second loop can read
        // without testing each point.
        size_t coords = 0;
        for (size_t i = 0; i < n; ++i) coords += (flags[i] & shortBit) ? 1 : ((flags[i] & same) ? 0 : 2);
        if (p + coords > end) return false;
        int32_t v = 0;
        for (size_t i = 0; i < n; ++i) {
          // A short delta of 5 adds 5 when `same` is set and subtracts 5 when it is not.
          if (flags[i] & shortBit) v += (flags[i] & same) ? d_[p] : -int32_t{d_[p]}, p += 1;
          else if (!(flags[i] & same)) v += S16(p), p += 2;
          // Measured after cutting to 16 bits, so the reach of a simple glyph is at most 32768.
          extent = std::max(extent, std::abs(static_cast<int32_t>(static_cast<int16_t>(v))));
        }
        return true;
      };
      // All x deltas come before all y deltas, and each call moves p on, so the calls cannot be
      // swapped.
      if (!axis(2, 16)) return "its x coordinates are cut short";
      if (!axis(4, 32)) return "its y coordinates are cut short";
      // A last contour of one off-curve point makes the reader look one point past the end.
      if ((secondLast == SIZE_MAX ? n == 1 : secondLast + 2 == n) && !(flags[n - 1] & 1))
        return "its last contour is a lone off-curve point";
      // Counts two spare points per contour: a square of 4 points in one contour counts as 6.
      points_[g] = n + 2 * static_cast<size_t>(contours);
      extent_[g] = extent;
      return "";
    }
    if (contours == 0) return "";
    // A composite: parts placed by offsets and 2 x 2 matrices.
    size_t points = 0;
    // Levels of parts below this glyph: a simple glyph has 0, a composite one more than its
    // tallest part.
    int height = 0;
    double extent = 0;
    for (bool more = true; more;) {
      if (p + 4 > end) return "its composite parts are cut short";
      const uint32_t flags = U16(p), part = U16(p + 2);
      p += 4;
      if (!(flags & 2)) return "a composite part is placed by matching points, which is not supported";
      double dx = 0, dy = 0;
      // Bit 1 selects 16-bit offsets; otherwise both are signed bytes.
      if (flags & 1) {
        if (p + 4 > end) return "its composite parts are cut short";
        dx = S16(p), dy = S16(p + 2), p += 4;
      } else {
        if (p + 2 > end) return "its composite parts are cut short";
        dx = static_cast<int8_t>(d_[p]), dy = static_cast<int8_t>(d_[p + 1]), p += 2;
      }
      double a = 1, b = 0, c = 0, e = 1;  // the part's 2 x 2 matrix, F2Dot14 each
      // Fixed point with 14 fraction bits: 0x4000 gives 1.0 and 0xC000 gives -1.0.
      auto f2 = [&](size_t at) { return S16(at) / 16384.0; };
      // Bytes of matrix data: one shared scale, separate x and y scales, or all four values. The
      // tests below follow the same order, so the bytes read match the bytes checked.
      const size_t scale = (flags & 8) ? 2 : (flags & 64) ? 4 : (flags & 128) ? 8 : 0;
      if (p + scale > end) return "its composite parts are cut short";
      if (flags & 8) a = e = f2(p);
      else if (flags & 64) a = f2(p), e = f2(p + 2);
      else if (flags & 128) a = f2(p), b = f2(p + 2), c = f2(p + 4), e = f2(p + 6);
      p += scale;
      // Set before the `continue` below, which goes straight to the loop condition; otherwise a
      // skipped last part would not end the loop.
      more = (flags & 32) != 0;
      if (part >= numGlyphs_) continue;  // the reader skips it
      std::string why = Glyph(part, depth + 1);
      if (!why.empty()) return why;
      // A part counts again each time it is placed. Without the limit below, glyphs that each
      // place the previous one twice would double the total at every level.
      points += points_[part];
      height = std::max(height, height_[part] + 1);
      // The reader places a part at m * (a x + c y + dx), n * (b x + e y + dy) and keeps 16 bits.
      const double m = std::sqrt(a * a + b * b), n = std::sqrt(c * c + e * e), ext = extent_[part];
      // Absolute values cover the worst mix of signs: with no scaling, a part reaching 100 and
      // moved by dx = 20 may reach 120.
      extent = std::max({extent, m * ((std::abs(a) + std::abs(c)) * ext + std::abs(dx)),
                         n * ((std::abs(b) + std::abs(e)) * ext + std::abs(dy))});
    }
    // The reader recurses once per level of parts.
    if (height > kMaxNesting) return "its composite parts nest too deeply";
    height_[g] = height;
    if (points > (1u << 20)) return "its composite parts add up to too many points";
    if (extent > 32767) return "its composite parts reach outside the coordinate range";
    points_[g] = points;
    extent_[g] = static_cast<int32_t>(extent);
    return "";
  }

  // The Unicode subtable stb_truetype will pick (the last matching record), read as it reads it.
  std::string CheckCmap() {
    const Table cmap = tables_["cmap"];
    if (cmap.len < 4) return "its cmap table is too short";
    const uint32_t records = U16(cmap.off + 2);
    if (4 + 8ull * records > cmap.len) return "its cmap records reach past the table";
    uint64_t sub = 0;
    for (uint32_t i = 0; i < records; ++i) {
      const size_t r = cmap.off + 4 + 8 * static_cast<size_t>(i);
      const uint32_t platform = U16(r), encoding = U16(r + 2);
      // Later matches overwrite earlier ones, and sub stays 0 when no record matches.
      if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))) sub = uint64_t{cmap.off} + U32(r + 4);
    }
    if (sub == 0) return "its cmap has no Unicode subtable";
    // Everything the reader looks up lies inside the cmap table.
    const uint64_t tableEnd = uint64_t{cmap.off} + cmap.len;
    if (sub + 4 > tableEnd) return "its Unicode cmap subtable lies past the end of the cmap table";
    const size_t s = static_cast<size_t>(sub);
    const uint32_t format = U16(s);
    // Works in 64 bits, so a large count from the file cannot wrap the sum. In the tests below,
    // the fixed header is checked before the count inside it is read.
    auto fits = [&](uint64_t bytes) { return sub + bytes <= tableEnd; };
    if (format == 0) return fits(6 + 256) && U16(s + 2) <= 6 + 256 ? "" : "its cmap subtable is cut short";
    if (format == 6) return fits(10) && fits(10 + 2ull * U16(s + 8)) ? "" : "its cmap subtable is cut short";
    if (format == 12 || format == 13) return fits(16) && fits(16 + 12ull * U32(s + 12)) ? "" : "its cmap subtable is cut short";
    if (format != 4) return "its Unicode cmap subtable has format " + std::to_string(format) + ", which is not supported";
    if (!fits(14)) return "its cmap subtable is cut short";
    // The field holds twice the number of segments.
    const uint32_t segs = U16(s + 6) >> 1;
    // A 14-byte header, four arrays of 2 bytes per segment and 2 bytes of padding after the first
    // array.
    if (segs == 0 || !fits(16 + 8ull * segs)) return "its cmap subtable is cut short";
    // The reader's binary search trusts these three fields.
    uint32_t range = 1, selector = 0;
    while (range * 2 <= segs) range *= 2, ++selector;
    // For 5 segments the range is 4, the selector 2 and the rest 1; the first and last are stored
    // doubled.
    if ((U16(s + 8) >> 1) != range || U16(s + 10) != selector || (U16(s + 12) >> 1) != segs - range)
      return "its cmap search fields do not match its segment count";
    for (uint32_t i = 0; i < segs; ++i) {
      const uint32_t last = U16(s + 14 + 2 * i), first = U16(s + 16 + 2 * segs + 2 * i);
      // The range offsets are the fourth array, after the last codes, the first codes and the
      // deltas.
      const size_t rangeAt = s + 16 + 6 * static_cast<size_t>(segs) + 2 * i;
      const uint32_t offset = U16(rangeAt);
      // A zero offset means the glyph comes from the delta alone, with no further array to read.
      if (offset == 0 || first > last) continue;
      // The offset counts from its own position. For codes 65 to 90, the last 2-byte glyph number
      // ends offset + 52 bytes after rangeAt.
      if (static_cast<uint64_t>(rangeAt) + offset + 2ull * (last - first) + 2 > tableEnd)
        return "its cmap segment " + std::to_string(i) + " reads past the end of the cmap table";
    }
    return "";
  }

  const unsigned char* d_;
  size_t n_;
  std::map<std::string, Table> tables_;
  uint32_t numGlyphs_ = 0;
  std::vector<uint32_t> starts_;
  // Per glyph: 0 not visited, 1 being walked, 2 done.
  std::vector<uint8_t> state_;
  std::vector<size_t> points_;
  std::vector<int32_t> extent_;
  std::vector<int> height_;
  // Limits both the recursion of this check and the height of a composite.
  static constexpr int kMaxNesting = 16;
};

}  // namespace

std::string Font::Check(const std::string& bytes) { return FontCheck(bytes).Run(); }

std::unique_ptr<Font> Font::FromBytes(std::string bytes, const std::string& name, std::string* error) {
  std::unique_ptr<Font> f(new Font());
  // Moved in before any pointer is taken, because the library must point at the Font's own copy.
  f->bytes_ = std::move(bytes);
  f->impl_ = std::make_unique<Impl>();
  const auto* data = reinterpret_cast<const unsigned char*>(f->bytes_.data());
  // stb_truetype trusts its input: the file is proved sound before it is handed over.
  std::string why = Check(f->bytes_);
  // The library sees the data only when the check found nothing wrong.
  if (why.empty() && !stbtt_InitFont(&f->impl_->info, data, 0)) why = "the font library refused it";
  if (!why.empty()) {
    if (error) *error = name + ": not a usable TrueType font (" + why + ")";
    return nullptr;
  }
  return f;
}

// Turns UTF-8 into code points. For the bytes C3 97, the lead gives 3 and the next byte 0x17, so
// (3 << 6) | 0x17 = 0xD7.
std::vector<uint32_t> Font::Decode(const std::string& text) {
  std::vector<uint32_t> out;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  // The smallest code point each length may carry, indexed by the number of extra bytes; it
  // rejects overlong forms such as C0 80 for 0.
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
    // `!ok` must come first: with extra = 4 it stops the test before kMin is read past its end.
    if (!ok || cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(0xFFFD);  // one replacement per bad byte, then resynchronise
      // Moves on by one byte only, so a valid character right after a bad byte is kept. A sequence
      // cut short after E2 82 gives two replacements.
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
  // A character the font lacks is shown as its replacement character, or as glyph 0 when that is
  // missing too.
  if (index == 0 && codepoint != 0xFFFD) index = stbtt_FindGlyphIndex(&info, 0xFFFD);
  // A cmap may name glyphs the font does not have; the metrics table would be read past its end.
  if (index < 0 || index >= info.numGlyphs) index = 0;
  float scale = stbtt_ScaleForMappingEmToPixels(&info, static_cast<float>(pixelHeight));
  int advance = 0, bearing = 0;
  stbtt_GetGlyphHMetrics(&info, index, &advance, &bearing);
  g.advance = static_cast<float>(advance) * scale;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetGlyphBitmapBox(&info, index, scale, scale, &x0, &y0, &x1, &y1);
  // The box is relative to the pen on the baseline with y pointing down, so y0 is usually
  // negative.
  g.x0 = x0, g.y0 = y0, g.w = std::max(0, x1 - x0), g.h = std::max(0, y1 - y0);
  // A glyph box many ems wide is damage, not a letter: it is left blank.
  if (g.w > 8 * pixelHeight || g.h > 8 * pixelHeight) g.w = g.h = 0;
  // A glyph with no pixels, such as a space, is stored with empty coverage and still moves the pen
  // by its advance.
  if (g.w > 0 && g.h > 0) {
    g.coverage.assign(static_cast<size_t>(g.w) * static_cast<size_t>(g.h), 0);
    stbtt_MakeGlyphBitmap(&info, g.coverage.data(), g.w, g.h, g.w, scale, scale, index);
  }
  return glyphs_.emplace(key, std::move(g)).first->second;
}

namespace {
// Rounds to a whole height from 1 to 512: 27.6 becomes 28, 0.3 becomes 1 and 900 becomes 512. This
// bounds the bitmap sizes and lets near-equal heights share glyphs.
int PixelHeight(float h) { return h < 1 ? 1 : (h > 512 ? 512 : static_cast<int>(h + 0.5f)); }
}  // namespace

// Goes through GlyphAt, so measuring a text also rasterises any glyph not yet kept at this height.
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

// The library gives the descent as a negative number of font units; the sign is turned so callers
// get a distance below the baseline. At 1000 units per em and 20 pixels, -200 becomes 4.
float Font::Descent(float pixelHeight) const {
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&impl_->info, &ascent, &descent, &gap);
  return -static_cast<float>(descent) *
         stbtt_ScaleForMappingEmToPixels(&impl_->info, static_cast<float>(PixelHeight(pixelHeight)));
}

// The clip must lie inside the frame, as it is the only bound on the pixels written here.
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
      // Columns are clipped before the loop: a glyph at gx = -3 with the clip starting at 0 begins
      // at column 3.
      int c0 = std::max(0, clip.x0 - gx), c1 = std::min(g.w, clip.x1 - gx);
      for (int col = c0; col < c1; ++col)
        if (cov[col]) BlendOver(frame.At(gx + col, y), color, cov[col]);
    }
    // Rounded so the pen stays on whole pixels. Glyphs wholly outside the clip move it too, which
    // keeps the rest of the text in place.
    pen += std::floor(g.advance + 0.5f);
  }
}

}  // namespace sf
