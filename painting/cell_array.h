#pragma once
// The live cells of a spray step: which cells of its area still need paint. Addressed
// [row, column] throughout the painting code, so grid cell (x, y) is At(y, x).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sf {

class BoolGrid;

class CellArray {
 public:
  CellArray() = default;
  // Negative sizes give an empty array.
  CellArray(int32_t rows, int32_t columns, bool fill = false);
  // A fresh copy of an authored grid: rows = its height, columns = its width.
  static CellArray FromGrid(const BoolGrid& grid);

  int32_t rows() const { return rows_; }
  int32_t columns() const { return columns_; }
  bool InRange(int32_t row, int32_t column) const {
    return row >= 0 && column >= 0 && row < rows_ && column < columns_;
  }
  // Outside the array At answers false and Set changes nothing.
  bool At(int32_t row, int32_t column) const;
  void Set(int32_t row, int32_t column, bool value);
  // True cells within the first `rows` rows and `columns` columns (clipped to the array).
  // Reads each of those cells once and allocates nothing.
  int32_t CountTrue(int32_t rows, int32_t columns) const;
  int32_t CountTrue() const { return CountTrue(rows_, columns_); }

  friend bool operator==(const CellArray& a, const CellArray& b) = default;

 private:
  size_t Index(int32_t row, int32_t column) const {
    return static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column);
  }

  int32_t rows_ = 0;
  int32_t columns_ = 0;
  std::vector<uint8_t> values_;  // row-major
};

}  // namespace sf
