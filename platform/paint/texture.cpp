#include "platform/paint/texture.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#endif

#include "platform/core/foreign_code.h"

// The image codecs are compiled here once and kept private to this file (static linkage),
// so nothing else in the program can clash with them; everyone loads images through here.
SF_FOREIGN_CODE_BEGIN
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 8192
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>
SF_FOREIGN_CODE_END

namespace sf {

static_assert(STBI_MAX_DIMENSIONS == Texture::kMaxPngSide && Texture::kMaxPngSide <= Texture::kMaxSide);

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
namespace {
constexpr size_t kPage = 4096;
size_t WholePages(size_t bytes) { return (bytes + kPage - 1) / kPage * kPage; }
}  // namespace

// Straight from the kernel, not the heap: a freed picture's memory goes back at once. From the
// heap, the pictures of every level played stayed in the process (the allocator keeps large
// freed blocks once it has seen them come and go), 40 MB more for each level.
void* AllocateLargePixels(size_t bytes) {
  const size_t size = WholePages(bytes);
  void* raw = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  // Aligned to 2 MiB within the mapping; the head and tail around it are given back.
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kHugePage - 1) & ~(uintptr_t{kHugePage} - 1);
  if (aligned > start) munmap(raw, aligned - start);
  const uintptr_t end = start + size + kHugePage, used = aligned + size;
  if (end > used) munmap(reinterpret_cast<void*>(used), end - used);
  void* p = reinterpret_cast<void*>(aligned);
  // Only advice: without huge pages the buffer works the same, a little slower to paint.
  (void)madvise(p, size, MADV_HUGEPAGE);
  return p;
}

void FreeLargePixels(void* p, size_t bytes) {
  if (p) munmap(p, WholePages(bytes));
}
#else
void* AllocateLargePixels(size_t bytes) { return ::operator new(bytes, std::align_val_t{kHugePage}, std::nothrow); }

void FreeLargePixels(void* p, size_t) { ::operator delete(p, std::align_val_t{kHugePage}); }
#endif

Texture::Texture(int width, int height, Rgba8 fill) {
  if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide) return;
  width_ = width;
  height_ = height;
  bytes_.assign(sizeBytes() + kTailPadding, 0);
  Fill(fill);
}

Texture::Texture(Texture&& other) noexcept
    : width_(other.width_), height_(other.height_), bytes_(std::move(other.bytes_)) {
  // Moving the vector does not touch the integers, so they are reset by hand; otherwise the source
  // would claim pixels it no longer has and At would read through them.
  other.width_ = other.height_ = 0;
  other.bytes_.clear();
}

Texture& Texture::operator=(Texture&& other) noexcept {
  if (this != &other) {
    width_ = other.width_;
    height_ = other.height_;
    bytes_ = std::move(other.bytes_);
    serial_ = NextSerial();
    other.width_ = other.height_ = 0;
    other.bytes_.clear();
    other.serial_ = NextSerial();
  }
  return *this;
}

Texture& Texture::operator=(const Texture& other) {
  if (this != &other) {
    width_ = other.width_;
    height_ = other.height_;
    bytes_ = other.bytes_;
    serial_ = NextSerial();
  }
  return *this;
}

uint64_t Texture::NextSerial() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

Rgba8 Texture::At(int x, int y) const {
  if (!InBounds(x, y)) return {};
  const uint8_t* p = data() + Offset(x, y);
  return {p[0], p[1], p[2], p[3]};
}

void Texture::Set(int x, int y, Rgba8 color) {
  if (!InBounds(x, y)) return;
  uint8_t* p = data() + Offset(x, y);
  p[0] = color.r;
  p[1] = color.g;
  p[2] = color.b;
  p[3] = color.a;
}

void Texture::Fill(Rgba8 color) {
  uint8_t* p = data();
  const uint8_t quad[4] = {color.r, color.g, color.b, color.a};
  for (size_t i = 0, n = pixelCount(); i < n; ++i) std::memcpy(p + i * 4, quad, 4);
}

bool operator==(const Texture& x, const Texture& y) {
  return x.width_ == y.width_ && x.height_ == y.height_ && std::equal(x.data(), x.data() + x.sizeBytes(), y.data());
}

namespace {

void Report(std::string* error, const std::string& name, const std::string& what) {
  if (error) *error = name + ": " + what;
}

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

}  // namespace

namespace {

// The decoder's own pixels, `channels` a pixel (0: as the file has them), or nothing with the
// error line.
struct Decoded {
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels{nullptr, stbi_image_free};
  int width = 0, height = 0;
  int channels = 0;  // of the pixels given: as asked, or the file's own
};

std::optional<Decoded> DecodeWith(const void* bytes, size_t size, const std::string& name, int channels,
                                  std::string* error) {
  const auto* in = static_cast<const uint8_t*>(bytes);
  if (size < sizeof kPngSignature || std::memcmp(in, kPngSignature, sizeof kPngSignature) != 0) {
    Report(error, name, "not a PNG image");
    return std::nullopt;
  }
  if (size > static_cast<size_t>(INT32_MAX)) {
    Report(error, name, "PNG file too large");
    return std::nullopt;
  }
  // The header chunk comes first in every PNG: width and height, big-endian, at bytes 16-23.
  if (size >= 24 && std::memcmp(in + 12, "IHDR", 4) == 0) {
    auto be32 = [in](size_t at) {
      return (uint32_t{in[at]} << 24) | (uint32_t{in[at + 1]} << 16) | (uint32_t{in[at + 2]} << 8) |
             uint32_t{in[at + 3]};
    };
    const uint32_t hw = be32(16), hh = be32(20);
    if (hw > static_cast<uint32_t>(Texture::kMaxPngSide) || hh > static_cast<uint32_t>(Texture::kMaxPngSide)) {
      Report(error, name, "PNG image of " + std::to_string(hw) + "x" + std::to_string(hh) +
                              " pixels; at most " + std::to_string(Texture::kMaxPngSide) + "x" +
                              std::to_string(Texture::kMaxPngSide));
      return std::nullopt;
    }
  }
  Decoded d;
  int own = 0;
  // Owned at once: making the texture may throw, and the decoder's buffer must go with it.
  d.pixels.reset(stbi_load_from_memory(in, static_cast<int>(size), &d.width, &d.height, &own, channels));
  d.channels = channels != 0 ? channels : own;
  // A failed decode names no channel count: its reason comes first.
  if (!d.pixels) {
    const char* reason = stbi_failure_reason();
    Report(error, name,
           std::string("corrupt PNG image (") + (reason ? reason : "unknown fault") + ")");
    return std::nullopt;
  }
  if (d.channels < 1 || d.channels > 4) {
    Report(error, name, "corrupt PNG image (unknown channel count)");
    return std::nullopt;
  }
  if (d.width <= 0 || d.height <= 0 || d.width > Texture::kMaxPngSide || d.height > Texture::kMaxPngSide) {
    Report(error, name, "PNG image of " + std::to_string(d.width) + "x" + std::to_string(d.height) +
                            " pixels; at most " + std::to_string(Texture::kMaxPngSide) + "x" +
                            std::to_string(Texture::kMaxPngSide));
    return std::nullopt;
  }
  return d;
}

// A grey or RGB file with no transparency chunk, which the decoder gives as one or three
// bytes a pixel. (With a tRNS chunk it adds an alpha channel its count does not tell.)
bool OpaqueGreyOrRgb(const uint8_t* in, size_t size) {
  if (size < 33 || std::memcmp(in + 12, "IHDR", 4) != 0 || (in[25] != 0 && in[25] != 2)) return false;
  for (size_t at = 8; at + 8 <= size;) {
    const size_t length = (size_t{in[at]} << 24) | (size_t{in[at + 1]} << 16) | (size_t{in[at + 2]} << 8) | in[at + 3];
    const uint8_t* type = in + at + 4;
    if (std::memcmp(type, "tRNS", 4) == 0) return false;
    if (std::memcmp(type, "IDAT", 4) == 0) return true;
    if (length > size - at - 8) return false;
    at += length + 12;
  }
  return false;
}

}  // namespace

std::optional<Texture> DecodePng(const void* bytes, size_t size, const std::string& name,
                                 std::string* error) {
  // Decoded as the file has its pixels (one byte a texel for a grey mask) and widened here,
  // as the decoder widens them, so the decoder never holds a second RGBA8 copy beside ours.
  const bool narrow = OpaqueGreyOrRgb(static_cast<const uint8_t*>(bytes), size);
  std::optional<Decoded> d = DecodeWith(bytes, size, name, narrow ? 0 : 4, error);
  if (!d) return std::nullopt;
  Texture texture(d->width, d->height);
  const uint8_t* in = d->pixels.get();
  uint8_t* out = texture.data();
  const size_t n = texture.pixelCount();
  switch (d->channels) {
    case 1:
      for (size_t i = 0; i < n; ++i, out += 4) out[0] = out[1] = out[2] = in[i], out[3] = 255;
      break;
    case 2:
      for (size_t i = 0; i < n; ++i, out += 4, in += 2) out[0] = out[1] = out[2] = in[0], out[3] = in[1];
      break;
    case 3:
      for (size_t i = 0; i < n; ++i, out += 4, in += 3) out[0] = in[0], out[1] = in[1], out[2] = in[2], out[3] = 255;
      break;
    default: std::memcpy(out, in, texture.sizeBytes());
  }
  return texture;
}

namespace {

uint32_t Be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// The PNG's CRC-32 (reflected, polynomial 0xedb88320), eight bits a step through a table.
uint32_t Crc32(const uint8_t* p, size_t n) {
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
      t[i] = c;
    }
    return t;
  }();
  uint32_t crc = 0xffffffffu;
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xffu] ^ (crc >> 8);
  return ~crc;
}

}  // namespace

bool PngChunksSound(const void* bytes, size_t size) {
  const auto* in = static_cast<const uint8_t*>(bytes);
  if (size < 8 + 25 + 12 || size > static_cast<size_t>(INT32_MAX) ||
      std::memcmp(in, kPngSignature, sizeof kPngSignature) != 0)
    return false;
  // The header: first, 13 bytes, a size the decoder takes and a depth its colour type allows.
  if (Be32(in + 8) != 13 || std::memcmp(in + 12, "IHDR", 4) != 0) return false;
  const uint32_t w = Be32(in + 16), h = Be32(in + 20);
  const int depth = in[24], color = in[25];
  if (w == 0 || h == 0 || w > static_cast<uint32_t>(Texture::kMaxPngSide) ||
      h > static_cast<uint32_t>(Texture::kMaxPngSide) || in[26] != 0 || in[27] != 0 || in[28] > 1)
    return false;
  const bool depthFits = color == 0   ? (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16)
                         : color == 3 ? (depth == 1 || depth == 2 || depth == 4 || depth == 8)
                         : (color == 2 || color == 4 || color == 6) && (depth == 8 || depth == 16);
  if (!depthFits) return false;
  uint32_t paletteEntries = 0;
  bool seenData = false, dataEnded = false, seenTransparency = false;
  for (size_t at = 8;;) {
    if (size - at < 12) return false;
    const uint32_t length = Be32(in + at);
    if (length > size - at - 12) return false;
    const uint8_t* type = in + at + 4;
    const uint8_t* data = type + 4;
    if (Crc32(type, size_t{length} + 4) != Be32(data + length)) return false;
    const bool isData = std::memcmp(type, "IDAT", 4) == 0;
    if (seenData && !isData) dataEnded = true;
    if (at == 8) {
      // the header, read above
    } else if (isData) {
      if (dataEnded || (color == 3 && paletteEntries == 0)) return false;
      // The compressed stream's own header: deflate, no preset dictionary, its check bits right.
      if (!seenData && (length < 2 || (data[0] & 15) != 8 || (data[0] >> 4) > 7 || (data[1] & 32) != 0 ||
                        ((data[0] << 8) | data[1]) % 31 != 0))
        return false;
      seenData = true;
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      return seenData && length == 0;
    } else if (std::memcmp(type, "PLTE", 4) == 0) {
      if (seenData || paletteEntries != 0 || seenTransparency || length == 0 || length % 3 != 0 || length > 768)
        return false;
      paletteEntries = length / 3;
    } else if (std::memcmp(type, "tRNS", 4) == 0) {
      if (seenData || seenTransparency) return false;
      const bool fits = color == 3 ? (paletteEntries != 0 && length <= paletteEntries)
                        : color == 0 ? length == 2
                        : color == 2 ? length == 6
                                      : false;
      if (!fits) return false;
      seenTransparency = true;
    } else if ((type[0] & 32) == 0) {
      return false;  // another chunk the decoder must understand (or a second header)
    }
    at += size_t{length} + 12;
  }
}

bool CheckPng(const void* bytes, size_t size, const std::string& name, std::string* error) {
  // Sound chunks need no decoding; everything else gets the decoder's own verdict and line.
  return PngChunksSound(bytes, size) || DecodeWith(bytes, size, name, 0, error).has_value();
}

std::optional<Texture> LoadPng(const std::string& path, std::string* error) {
  std::error_code ec;
  // Some systems open a folder as a stream and fail only on reading, so it is named here. With the
  // error code the test does not throw; a missing path answers false and is reported by the open
  // below.
  if (std::filesystem::is_directory(path, ec)) {
    Report(error, path, "cannot open file (it is a folder)");
    return std::nullopt;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    Report(error, path, std::string("cannot open file (") + std::strerror(errno) + ")");
    return std::nullopt;
  }
  file.seekg(0, std::ios::end);
  // A failed tellg gives -1, which leaves the buffer empty and is reported below as unreadable. An
  // empty file passes the read and is turned down by DecodePng.
  const std::streamoff size = file.tellg();
  file.seekg(0, std::ios::beg);
  std::vector<char> bytes(size > 0 ? static_cast<size_t>(size) : 0);
  if (size < 0 || !file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
    Report(error, path, "cannot read file");
    return std::nullopt;
  }
  return DecodePng(bytes.data(), bytes.size(), path, error);
}

bool SavePng(const std::string& path, const Texture& texture, std::string* error) {
  if (texture.empty()) {
    Report(error, path, "cannot save an empty texture");
    return false;
  }
  std::vector<uint8_t> encoded;
  // The encoder may hand over its output in several pieces, so each is appended. It takes a plain
  // function pointer, hence no captures: the vector travels as the context.
  auto append = [](void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* p = static_cast<const uint8_t*>(data);
    out->insert(out->end(), p, p + size);
  };
  if (!stbi_write_png_to_func(append, &encoded, texture.width(), texture.height(), 4,
                              texture.data(), texture.width() * 4)) {
    Report(error, path, "cannot encode PNG image");
    return false;
  }
  // Write beside the target and rename over it, so a failed write never destroys the
  // previous file.
  const std::string temp = path + ".tmp";
  {
    // This block ends before the rename so that the stream is closed by then; some systems refuse
    // to rename an open file.
    std::ofstream file(temp, std::ios::binary | std::ios::trunc);
    if (!file) {
      Report(error, path, std::string("cannot write file (") + std::strerror(errno) + ")");
      return false;
    }
    file.write(reinterpret_cast<const char*>(encoded.data()),
               static_cast<std::streamsize>(encoded.size()));
    // Buffered bytes may fail only when they are pushed out, so the flush must come before the
    // state is tested.
    file.flush();
    if (!file) {
      // Closed before removal, since an open file cannot be deleted everywhere.
      file.close();
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      Report(error, path, "cannot write file");
      return false;
    }
  }
  std::error_code ec;
  // The target is replaced only here. If the rename fails, the temporary file is removed and the
  // error reported is the rename's, not the removal's.
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    Report(error, path, "cannot write file (" + ec.message() + ")");
    return false;
  }
  return true;
}

}  // namespace sf
