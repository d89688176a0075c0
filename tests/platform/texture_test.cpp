#include "platform/paint/texture.h"
#include "platform/paint/texture_ref.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/temp_dir.h"

namespace sf {
namespace {

namespace fs = std::filesystem;


// The stream is a temporary, so the file is flushed and closed on return. An empty vector still
// creates the file.
void WriteBytes(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives each channel its own pattern, so swapped axes or channels show up. Pixel (12, 6) is {204,
// 174, 10, 243}; the varying alpha also catches a lost or premultiplied one.
Texture Gradient(int w, int h) {
  Texture t(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      t.Set(x, y, {static_cast<uint8_t>(x * 17), static_cast<uint8_t>(y * 29),
                   static_cast<uint8_t>(x ^ y), static_cast<uint8_t>(255 - x)});
    }
  }
  return t;
}

TEST(TextureTest, PixelsAreAddressedByColumnAndRowAndGuardedAtTheEdges) {
  Texture t(3, 2, {1, 2, 3, 4});
  EXPECT_EQ(t.sizeBytes(), 24u);
  t.Set(2, 1, {9, 8, 7, 6});
  EXPECT_EQ(t.At(2, 1), (Rgba8{9, 8, 7, 6}));
  EXPECT_EQ(t.data()[(1 * 3 + 2) * 4 + 1], 8);
  EXPECT_EQ(t.At(0, 0), (Rgba8{1, 2, 3, 4}));
  t.Set(3, 0, {0, 0, 0, 0});
  t.Set(-1, 0, {0, 0, 0, 0});
  EXPECT_EQ(t.At(3, 0), Rgba8{});
  Texture expected(3, 2, {1, 2, 3, 4});
  expected.Set(2, 1, {9, 8, 7, 6});
  EXPECT_EQ(t, expected);  // the writes outside changed nothing
}

TEST(TextureTest, BadSizesGiveEmptyTexturesAndMovingLeavesAnEmptyOne) {
  EXPECT_TRUE(Texture(-1, 4).empty());
  EXPECT_TRUE(Texture(4, Texture::kMaxSide + 1).empty());
  EXPECT_TRUE(Texture(0, 4).empty());
  Texture a(4, 4, {5, 5, 5, 5});
  Texture b = std::move(a);
  EXPECT_TRUE(a.empty());  // NOLINT(bugprone-use-after-move): the state is the point
  EXPECT_EQ(a.sizeBytes(), 0u);
  EXPECT_EQ(b.At(3, 3), (Rgba8{5, 5, 5, 5}));
}

// A sheet-sized texture sits in memory of its own, aligned for huge pages; copies, moves and
// the tail padding behave as for any other (asan checks the allocation pairs).
TEST(TextureTest, LargeTexturesAreAlignedForHugePages) {
  Texture big(1024, 1024, {1, 2, 3, 4});
  ASSERT_EQ(reinterpret_cast<uintptr_t>(big.data()) % kHugePage, 0u);
  big.data()[big.sizeBytes() + Texture::kTailPadding - 1] = 9;  // the padding is writable
  Texture copy = big;
  EXPECT_EQ(copy, big);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(copy.data()) % kHugePage, 0u);
  Texture moved = std::move(copy);
  EXPECT_EQ(moved.At(1023, 1023), (Rgba8{1, 2, 3, 4}));
  copy = Texture(8, 8);  // small ones take ordinary memory
  EXPECT_EQ(copy.At(7, 7), (Rgba8{}));
}

TEST(TextureTest, PngRoundTripKeepsEveryByte) {
  TempDir dir;
  const Texture original = Gradient(13, 7);
  std::string error;
  ASSERT_TRUE(SavePng(dir.File("g.png"), original, &error)) << error;
  std::optional<Texture> loaded = LoadPng(dir.File("g.png"), &error);
  ASSERT_TRUE(loaded) << error;
  EXPECT_EQ(*loaded, original);
  // No temporary file may stay beside the target after a successful save.
  EXPECT_FALSE(fs::exists(dir.File("g.png.tmp")));
}

// A PNG file written by hand: unfiltered rows in one stored deflate block, `extra` chunks
// (type, data) between the header and the pixels.
std::string HandPng(int w, int h, uint8_t colorType, uint8_t depth, const std::vector<uint8_t>& rowBytes,
                    const std::vector<std::pair<std::string, std::string>>& extra = {}) {
  auto be32 = [](uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
  };
  auto chunk = [&](const std::string& type, const std::string& data) {
    uint32_t crc = 0xffffffffu;
    for (char ch : type + data) {
      crc ^= static_cast<uint8_t>(ch);
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return be32(static_cast<uint32_t>(data.size())) + type + data + be32(~crc);
  };
  const size_t stride = rowBytes.size() / static_cast<size_t>(h);
  std::string raw;
  for (int y = 0; y < h; ++y) {
    raw += '\0';  // no filter
    raw.append(reinterpret_cast<const char*>(rowBytes.data()) + static_cast<size_t>(y) * stride, stride);
  }
  uint32_t a = 1, b = 0;
  for (char ch : raw) a = (a + static_cast<uint8_t>(ch)) % 65521, b = (b + a) % 65521;
  const auto n = static_cast<uint16_t>(raw.size());
  std::string z = {'\x78', '\x01', '\x01', static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(~n),
                   static_cast<char>(~n >> 8)};
  z += raw + be32((b << 16) | a);
  std::string png = "\x89PNG\r\n\x1a\n";
  png += chunk("IHDR", be32(static_cast<uint32_t>(w)) + be32(static_cast<uint32_t>(h)) +
                           std::string{static_cast<char>(depth), static_cast<char>(colorType), 0, 0, 0});
  for (const auto& [type, data] : extra) png += chunk(type, data);
  return png + chunk("IDAT", z) + chunk("IEND", "");
}

// Every colour type reads as RGBA8 the way PNG means it: grey spread to r, g and b, no alpha
// channel opaque, a transparency chunk's colour (or a palette's alphas) see-through.
TEST(TextureTest, EveryKindOfPngDecodesToTheRgbaItMeans) {
  using Bytes = std::vector<uint8_t>;
  struct Case {
    const char* name;
    std::string png;
    std::vector<Rgba8> expected;  // two pixels
  };
  const std::string trnsGrey("\0\x50", 2), trnsRgb("\0\x10\0\x20\0\x30", 6);
  const Case cases[] = {
      {"grey", HandPng(2, 1, 0, 8, Bytes{0x50, 0xff}), {{0x50, 0x50, 0x50, 255}, {255, 255, 255, 255}}},
      {"grey, 1 bit", HandPng(2, 1, 0, 1, Bytes{0x80}), {{255, 255, 255, 255}, {0, 0, 0, 255}}},
      {"grey, 16 bits", HandPng(2, 1, 0, 16, Bytes{0x12, 0x34, 0xab, 0xcd}), {{0x12, 0x12, 0x12, 255}, {0xab, 0xab, 0xab, 255}}},
      {"grey with a transparent grey", HandPng(2, 1, 0, 8, Bytes{0x50, 0x60}, {{"tRNS", trnsGrey}}),
       {{0x50, 0x50, 0x50, 0}, {0x60, 0x60, 0x60, 255}}},
      {"grey and alpha", HandPng(2, 1, 4, 8, Bytes{0x50, 0x80, 0x60, 0x00}), {{0x50, 0x50, 0x50, 0x80}, {0x60, 0x60, 0x60, 0}}},
      {"rgb", HandPng(2, 1, 2, 8, Bytes{1, 2, 3, 4, 5, 6}), {{1, 2, 3, 255}, {4, 5, 6, 255}}},
      {"rgb with a transparent colour", HandPng(2, 1, 2, 8, Bytes{0x10, 0x20, 0x30, 4, 5, 6}, {{"tRNS", trnsRgb}}),
       {{0x10, 0x20, 0x30, 0}, {4, 5, 6, 255}}},
      {"rgba", HandPng(2, 1, 6, 8, Bytes{1, 2, 3, 4, 5, 6, 7, 8}), {{1, 2, 3, 4}, {5, 6, 7, 8}}},
      {"palette", HandPng(2, 1, 3, 8, Bytes{1, 0}, {{"PLTE", std::string("\x0a\x0b\x0c\x0d\x0e\x0f", 6)}}),
       {{0x0d, 0x0e, 0x0f, 255}, {0x0a, 0x0b, 0x0c, 255}}},
      {"palette with alphas", HandPng(2, 1, 3, 8, Bytes{1, 0}, {{"PLTE", std::string("\x0a\x0b\x0c\x0d\x0e\x0f", 6)}, {"tRNS", std::string("\x40", 1)}}),
       {{0x0d, 0x0e, 0x0f, 255}, {0x0a, 0x0b, 0x0c, 0x40}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    std::optional<Texture> t = DecodePng(c.png.data(), c.png.size(), "hand.png", &error);
    ASSERT_TRUE(t) << error;
    ASSERT_EQ(t->width(), 2);
    ASSERT_EQ(t->height(), 1);
    EXPECT_EQ(t->At(0, 0), c.expected[0]);
    EXPECT_EQ(t->At(1, 0), c.expected[1]);
    EXPECT_TRUE(CheckPng(c.png.data(), c.png.size(), "hand.png", &error)) << error;
  }
  // A damaged one is refused by the check with the decoder's own line.
  std::string png = cases[5].png, checkError, decodeError;
  png.resize(png.size() - 20);
  EXPECT_FALSE(CheckPng(png.data(), png.size(), "cut.png", &checkError));
  EXPECT_FALSE(DecodePng(png.data(), png.size(), "cut.png", &decodeError));
  EXPECT_EQ(checkError, decodeError);
  EXPECT_EQ(checkError.rfind("cut.png: ", 0), 0u) << checkError;
}

// The load-time check passes a whole file from its chunks alone; a damaged or odd one goes to
// the decoder, which has the last word (the decoder itself reads no CRC).
TEST(TextureTest, TheCheckTrustsSoundChunksAndAsksTheDecoderAboutTheRest) {
  const std::string rgb = HandPng(2, 1, 2, 8, std::vector<uint8_t>{1, 2, 3, 4, 5, 6});
  const std::string palette = HandPng(2, 1, 3, 8, std::vector<uint8_t>{1, 0},
                                      {{"PLTE", std::string("\x0a\x0b\x0c\x0d\x0e\x0f", 6)}, {"tRNS", std::string("\x40", 1)}});
  EXPECT_TRUE(PngChunksSound(rgb.data(), rgb.size()));
  EXPECT_TRUE(PngChunksSound(palette.data(), palette.size()));
  const size_t data = rgb.find("IDAT") + 4;
  struct Case {
    const char* what;
    std::string png;
    bool decodes;
  };
  std::string badCrc = rgb, badStream = rgb, noPalette = palette, noEnd = rgb;
  badCrc[rgb.size() - 1] ^= 1;           // IEND's CRC
  badStream[data + 3] ^= 0x55;           // a stored block's length, its CRC now wrong
  noPalette.erase(noPalette.find("PLTE") - 4, 4 + 4 + 6 + 4);
  noEnd.resize(noEnd.size() - 12);
  const Case cases[] = {
      {"a wrong CRC the decoder does not read", badCrc, true},
      {"damaged compressed data", badStream, false},
      {"a palette image without its palette", noPalette, false},
      {"no end chunk", noEnd, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(PngChunksSound(c.png.data(), c.png.size()));
    std::string checkError, decodeError;
    EXPECT_EQ(CheckPng(c.png.data(), c.png.size(), "x.png", &checkError), c.decodes);
    EXPECT_EQ(DecodePng(c.png.data(), c.png.size(), "x.png", &decodeError).has_value(), c.decodes);
    EXPECT_EQ(checkError, decodeError);
  }
  // What the game writes passes from its chunks.
  TempDir dir;
  ASSERT_TRUE(SavePng(dir.File("g.png"), Texture(3, 5, Rgba8{9, 8, 7, 6})));
  std::ifstream in(dir.File("g.png"), std::ios::binary);
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(PngChunksSound(saved.data(), saved.size()));
}

// A picture kept as its file's bytes: decoded when asked, shared while held, and emptied on
// request only when nobody else holds it (the emptied texture stays alive for the caller).
TEST(TextureTest, APngSourceDecodesWhenAskedAndLetsGoOnlyWhatNobodyElseHolds) {
  const std::string png = HandPng(2, 1, 2, 8, std::vector<uint8_t>{1, 2, 3, 4, 5, 6});
  PngSource source("p.png", png);
  std::shared_ptr<const Texture> a = source.Pixels();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->At(1, 0), (Rgba8{4, 5, 6, 255}));
  std::shared_ptr<const Texture> b = source.Pixels();
  EXPECT_EQ(a, b) << "shared while held";
  EXPECT_EQ(source.LetGo(a), a);
  EXPECT_FALSE(a->empty()) << "b holds it too";
  b.reset();
  std::shared_ptr<const Texture> kept = source.LetGo(a);
  EXPECT_EQ(kept, a);
  EXPECT_TRUE(a->empty());
  std::shared_ptr<const Texture> again = source.Pixels();
  EXPECT_NE(again, a) << "decoded afresh, at another address";
  EXPECT_EQ(again->At(1, 0), (Rgba8{4, 5, 6, 255}));
}

TEST(TextureTest, LoadFailuresGiveOneLineNamingTheFile) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(SavePng(dir.File("good.png"), Gradient(8, 8), &error)) << error;
  std::vector<char> png = ReadBytes(dir.File("good.png"));
  WriteBytes(dir.File("text.png"), {'h', 'e', 'l', 'l', 'o'});
  // The signature takes 8 bytes and the header chunk 25, so 40 bytes keep the header whole and cut
  // into the next chunk. The file is thus recognised as a PNG and fails later, in decoding.
  WriteBytes(dir.File("cut.png"), std::vector<char>(png.begin(), png.begin() + 40));
  WriteBytes(dir.File("empty.png"), {});
  // Only a header, claiming more pixels than a texture may have: refused from the header,
  // before the decoder allocates anything for it.
  auto header = [](uint32_t w, uint32_t h) {
    std::vector<char> b = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // PNG stores sizes with the high byte first: 8193 becomes 00 00 20 01.
    for (uint32_t v : {w, h})
      for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<char>((v >> shift) & 0xff));
    for (int c : {8, 6, 0, 0, 0, 0, 0, 0, 0}) b.push_back(static_cast<char>(c));  // depth, RGBA, methods, CRC
    return b;
  };
  WriteBytes(dir.File("wide.png"), header(8193, 16));
  // This height doesn't fit a signed 32-bit int, so the message shows whether it was kept
  // unsigned.
  WriteBytes(dir.File("tall.png"), header(16, 4000000000u));
  WriteBytes(dir.File("edge.png"), header(8192, 8192));

  const struct {
    std::string file;
    std::string fault;
  } cases[] = {
      {dir.File("missing.png"), "cannot open file"},
      {dir.File("text.png"), "not a PNG image"},
      {dir.File("empty.png"), "not a PNG image"},
      {dir.File("cut.png"), "corrupt PNG image"},
      {dir.File("wide.png"), "PNG image of 8193x16 pixels; at most 8192x8192"},
      {dir.File("tall.png"), "PNG image of 16x4000000000 pixels; at most 8192x8192"},
      {dir.File("edge.png"), "corrupt PNG image"},  // the limit itself is allowed
      {dir.path.string(), "cannot open file"},
  };
  for (const auto& c : cases) {
    // Cleared so that the previous case's message can't satisfy this one.
    error.clear();
    EXPECT_FALSE(LoadPng(c.file, &error)) << c.file;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(error.rfind(c.file + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.fault), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
  EXPECT_FALSE(LoadPng(dir.File("missing.png")));  // no error sink is fine too
}

TEST(TextureTest, SaveFailuresNameTheFileAndKeepWhatWasThere) {
  TempDir dir;
  std::string error;
  EXPECT_FALSE(SavePng(dir.File("none/x.png"), Gradient(2, 2), &error));
  EXPECT_EQ(error.rfind(dir.File("none/x.png") + ": cannot write file", 0), 0u) << error;
  EXPECT_FALSE(SavePng(dir.File("e.png"), Texture(), &error));
  EXPECT_EQ(error, dir.File("e.png") + ": cannot save an empty texture");

  // A folder in the way of the target: the rename fails and nothing is left behind.
  fs::create_directory(dir.File("busy.png"));
  // Gives the folder some content, so the check below can tell that it was neither replaced nor
  // emptied.
  fs::create_directory(dir.File("busy.png/inside"));
  EXPECT_FALSE(SavePng(dir.File("busy.png"), Gradient(2, 2), &error));
  EXPECT_EQ(error.rfind(dir.File("busy.png") + ": cannot write file", 0), 0u) << error;
  EXPECT_TRUE(fs::is_directory(dir.File("busy.png/inside")));
  EXPECT_FALSE(fs::exists(dir.File("busy.png.tmp")));
}

}  // namespace
}  // namespace sf
