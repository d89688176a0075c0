#pragma once
// CPU images: RGBA8, rows top to bottom, tightly packed. The renderer, the painting raster
// and the golden-image tools all read and write this one format.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/paint/pixel_memory.h"

namespace sf {

struct Rgba8 {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(Rgba8 x, Rgba8 y) = default;
};

class Texture {
 public:
  // Largest width or height; keeps every pixel index and byte count far from overflow.
  static constexpr int kMaxSide = 16384;
  // Largest width or height of a PNG file, read from its header before anything is decoded,
  // so a small file claiming a huge image never makes the decoder allocate for it.
  static constexpr int kMaxPngSide = 8192;
  // Bytes readable and writable after the last pixel, so vector kernels may run a few
  // pixels past the end of a row without a scalar tail. Never part of the image.
  static constexpr size_t kTailPadding = 64;

  Texture() = default;
  // A width or height outside [0, kMaxSide] gives an empty texture.
  Texture(int width, int height, Rgba8 fill = {});
  Texture(const Texture& other) : width_(other.width_), height_(other.height_), bytes_(other.bytes_) {}
  Texture& operator=(const Texture& other);
  // A moved-from texture is empty, never a size without pixels.
  Texture(Texture&& other) noexcept;
  Texture& operator=(Texture&& other) noexcept;

  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return width_ == 0 || height_ == 0; }
  size_t pixelCount() const { return static_cast<size_t>(width_) * static_cast<size_t>(height_); }
  size_t sizeBytes() const { return pixelCount() * 4; }

  // Pixel (x, y) starts at byte (y * width + x) * 4: r, g, b, a.
  const uint8_t* data() const { return bytes_.data(); }
  uint8_t* data() { return bytes_.data(); }

  bool InBounds(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  // Outside the image At answers transparent black and Set does nothing.
  Rgba8 At(int x, int y) const;
  void Set(int x, int y, Rgba8 color);
  void Fill(Rgba8 color);

  // Same size and same pixels.
  friend bool operator==(const Texture& x, const Texture& y);

  // Which picture this is, for telling pictures apart by more than their address: every
  // texture made, and every one given another's pixels by assignment, gets a number of its
  // own, so a picture made where a freed one was is never taken for it.
  uint64_t serial() const { return serial_; }

 private:
  size_t Offset(int x, int y) const {
    return (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4;
  }

  static uint64_t NextSerial();

  int width_ = 0;
  int height_ = 0;
  uint64_t serial_ = NextSerial();
  std::vector<uint8_t, PixelAllocator<uint8_t>> bytes_;  // sizeBytes() + kTailPadding
};

// Reads a PNG file (any bit depth and colour type, converted to RGBA8), at most
// kMaxPngSide pixels a side. On failure it answers nothing and, when `error` is given, one
// line naming the file and the fault.
std::optional<Texture> LoadPng(const std::string& path, std::string* error = nullptr);
// The same from bytes already in memory; `name` is used in the error line.
std::optional<Texture> DecodePng(const void* bytes, size_t size, const std::string& name,
                                 std::string* error = nullptr);
// Checks that bytes are a PNG DecodePng takes, without decoding them when it can: a file whose
// header the decoder accepts, whose chunks all lie within it with their CRCs right, with its
// data in one run and its end chunk, passes from its structure alone (its compressed data was
// sealed by those CRCs when it was written). Anything else is decoded for the verdict, so a
// refusal has the decoder's own answer and error line.
bool CheckPng(const void* bytes, size_t size, const std::string& name, std::string* error = nullptr);
// The structural half of CheckPng alone: true when the file passes without decoding.
bool PngChunksSound(const void* bytes, size_t size);
// Writes an RGBA8 PNG. On failure answers false with one line naming the file.
bool SavePng(const std::string& path, const Texture& texture, std::string* error = nullptr);

}  // namespace sf
