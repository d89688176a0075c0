/*
 * Keeps a grid of flags as one byte per cell, 0 or 1, and answers bounds-checked reads, writes and
 * counts addressed row first.
 */
#include "painting/cell_array.h"

#include <algorithm>

#include "platform/paint/grid.h"

namespace sf {

// One side of zero or less empties both, so 3 rows by 0 columns becomes 0 by 0.
CellArray::CellArray(int32_t rows, int32_t columns, bool fill)
    : rows_(rows > 0 && columns > 0 ? rows : 0),
      columns_(rows > 0 && columns > 0 ? columns : 0),
      values_(static_cast<size_t>(rows_) * static_cast<size_t>(columns_), fill ? 1 : 0) {}

CellArray CellArray::FromGrid(const BoolGrid& grid) {
  CellArray cells(grid.height(), grid.width());
  // The grid is addressed (x, y), so column and row swap places in the read.
  for (int32_t r = 0; r < cells.rows_; ++r)
    for (int32_t c = 0; c < cells.columns_; ++c) cells.values_[cells.Index(r, c)] = grid.Get(c, r) ? 1 : 0;
  return cells;
}

bool CellArray::At(int32_t row, int32_t column) const {
  return InRange(row, column) && values_[Index(row, column)] != 0;
}

void CellArray::Set(int32_t row, int32_t column, bool value) {
  if (InRange(row, column)) values_[Index(row, column)] = value ? 1 : 0;
}

int32_t CellArray::CountTrue(int32_t rows, int32_t columns) const {
  // Clamping keeps the scan inside the array: on a 3 by 4 array, CountTrue(2, 9) reads 2 rows of 4
  // cells and a negative argument counts nothing.
  rows = std::clamp(rows, 0, rows_);
  columns = std::clamp(columns, 0, columns_);
  int32_t count = 0;
  for (int32_t r = 0; r < rows; ++r) {
    auto first = values_.begin() + static_cast<std::ptrdiff_t>(Index(r, 0));
    count += static_cast<int32_t>(std::count(first, first + columns, uint8_t{1}));
  }
  return count;
}

}  // namespace sf
