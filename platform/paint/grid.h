#pragma once
// The boolean grid authored in asset files: width columns by height rows of true/false
// cells; cell (x, y) lies in column x and row y.
//
// Authored as an object with three keys, each optional:
//   {"width": 4, "height": 2, "cells": ["1001",
//                                       "0110"]}
// "cells" holds one string per row, row 0 (y = 0) first; character x of a row is cell
// (x, y), '1' for true and '0' for false. Without "cells" every cell is false. A new grid is
// 3 by 3, all false. The loader rejects a grid whose rows do not match width and height, so
// a cell can never be silently dropped or invented.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/reflect/codec_fwd.h"

namespace sf {

class BoolGrid {
 public:
  // Keeps authored grids far from allocation trouble; real grids are a few dozen cells wide.
  static constexpr int32_t kMaxSide = 1024;

  BoolGrid() : BoolGrid(3, 3) {}
  // Sides outside [0, kMaxSide] are clamped into it.
  BoolGrid(int32_t width, int32_t height, bool fill = false);
  // Rows as authored ('0'/'1', row 0 first). On a ragged row, another character or a side
  // above kMaxSide it answers false, leaves the grid alone and says why in `error`.
  bool AssignRows(const std::vector<std::string>& rows, std::string* error = nullptr);

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  bool InBounds(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  // Outside the grid Get answers false and Set does nothing.
  bool Get(int32_t x, int32_t y) const;
  void Set(int32_t x, int32_t y, bool value);
  int32_t CountTrue() const;
  // True cells with x below `width` and y below `height` (clipped to the grid); reads each of
  // those cells once and allocates nothing.
  int32_t CountTrue(int32_t width, int32_t height) const;
  // The authored form: one '0'/'1' string per row.
  std::vector<std::string> Rows() const;

  friend bool operator==(const BoolGrid& a, const BoolGrid& b) = default;

 private:
  size_t Index(int32_t x, int32_t y) const {
    return static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
  }

  int32_t width_ = 0;
  int32_t height_ = 0;
  std::vector<uint8_t> cells_;  // row-major, one byte per cell
};

// Its codec (authored form above) is defined in grid.cpp.
template <>
const ValueCodec& CodecFor<BoolGrid>();

}  // namespace sf
