#pragma once
// The live cells of a spray step: which cells of its area still need paint. Addressed
// [row, column] throughout the painting code, so grid cell (x, y) is At(y, x). It is the
// authored grid itself (BoolGrid, at most BoolGrid::kMaxSide a side) seen with rows first.
#include <cstdint>

#include "platform/paint/grid.h"

namespace sf {

class CellArray {
 public:
  CellArray() : grid_(0, 0) {}
  // Negative or zero sizes give an empty array; sides above BoolGrid::kMaxSide are clamped.
  CellArray(int32_t rows, int32_t columns, bool fill = false)
      : grid_(rows > 0 && columns > 0 ? columns : 0, rows > 0 && columns > 0 ? rows : 0, fill) {}
  // A fresh copy of an authored grid: rows = its height, columns = its width.
  static CellArray FromGrid(const BoolGrid& grid) {
    CellArray cells;
    cells.grid_ = grid;
    return cells;
  }

  int32_t rows() const { return grid_.height(); }
  int32_t columns() const { return grid_.width(); }
  bool InRange(int32_t row, int32_t column) const { return grid_.InBounds(column, row); }
  // Outside the array At answers false and Set changes nothing.
  bool At(int32_t row, int32_t column) const { return grid_.Get(column, row); }
  void Set(int32_t row, int32_t column, bool value) { grid_.Set(column, row, value); }
  // True cells within the first `rows` rows and `columns` columns (clipped to the array).
  // Reads each of those cells once and allocates nothing.
  int32_t CountTrue(int32_t rows, int32_t columns) const { return grid_.CountTrue(columns, rows); }
  int32_t CountTrue() const { return grid_.CountTrue(); }
  const BoolGrid& grid() const { return grid_; }

  friend bool operator==(const CellArray& a, const CellArray& b) = default;

 private:
  BoolGrid grid_;
};

}  // namespace sf
