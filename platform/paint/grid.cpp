/*
 * Stores a bounded grid of booleans, one byte per cell in row-major order, and converts it to and
 * from its authored JSON. Reading checks the keys and both sides first, then builds a separate
 * grid, and passes its rows through the same parser that other callers use. The destination is
 * replaced only after everything has passed, so a failed read leaves it as it was. Writing turns
 * the cells back into strings and always emits all three keys.
 */
#include "platform/paint/grid.h"

#include <algorithm>

#include "platform/reflect/codecs.h"

namespace sf {

// Known to the registry by name; its keys are read by its own codec (grid.h), because they
// are only meaningful together.
SF_RECORD(BoolGrid) {}

namespace {
// Runs before the cell count is worked out, since a negative side cast to size_t would ask for an
// enormous allocation.
int32_t ClampSide(int32_t side) { return std::clamp<int32_t>(side, 0, BoolGrid::kMaxSide); }
}  // namespace

// The sides are declared before cells_, so they are already clamped when its size is computed:
// (-2, 5) gives a 0 by 5 grid with no cells.
BoolGrid::BoolGrid(int32_t width, int32_t height, bool fill)
    : width_(ClampSide(width)),
      height_(ClampSide(height)),
      cells_(static_cast<size_t>(width_) * static_cast<size_t>(height_), fill ? 1 : 0) {}

bool BoolGrid::AssignRows(const std::vector<std::string>& rows, std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  if (rows.size() > static_cast<size_t>(kMaxSide))
    return fail("at most " + std::to_string(kMaxSide) + " rows");
  // Row 0 sets the width for all the others; an empty list is accepted and makes the grid 0 by 0.
  size_t width = rows.empty() ? 0 : rows[0].size();
  if (width > static_cast<size_t>(kMaxSide))
    return fail("rows of at most " + std::to_string(kMaxSide) + " cells");
  // Cells gather in a local vector, and the members change only after the last row passes, so a
  // fault halfway cannot leave sides and cells disagreeing.
  std::vector<uint8_t> cells;
  cells.reserve(width * rows.size());
  for (size_t y = 0; y < rows.size(); ++y) {
    if (rows[y].size() != width)
      return fail("row " + std::to_string(y) + " of " + std::to_string(width) + " cells like row 0");
    for (char c : rows[y]) {
      if (c != '0' && c != '1') return fail("row " + std::to_string(y) + " made of '0' and '1'");
      cells.push_back(c == '1' ? 1 : 0);
    }
  }
  width_ = static_cast<int32_t>(width);
  height_ = static_cast<int32_t>(rows.size());
  cells_ = std::move(cells);
  return true;
}

// The bounds test must come first: Index casts to size_t, so a negative coordinate would wrap to a
// huge offset.
bool BoolGrid::Get(int32_t x, int32_t y) const { return InBounds(x, y) && cells_[Index(x, y)] != 0; }

void BoolGrid::Set(int32_t x, int32_t y, bool value) {
  if (InBounds(x, y)) cells_[Index(x, y)] = value ? 1 : 0;
}

// Counting bytes equal to 1 relies on each writer storing exactly 0 or 1. The largest count, 1024
// * 1024, fits int32_t.
int32_t BoolGrid::CountTrue() const {
  return static_cast<int32_t>(std::count(cells_.begin(), cells_.end(), uint8_t{1}));
}

int32_t BoolGrid::CountTrue(int32_t width, int32_t height) const {
  width = std::clamp(width, 0, width_);
  height = std::clamp(height, 0, height_);
  int32_t count = 0;
  for (int32_t y = 0; y < height; ++y) {
    // Each row starts a full grid width after the last, whatever the clipped width: counting 2 by
    // 2 in a grid 4 wide reads cells 0, 1, 4 and 5.
    auto first = cells_.begin() + static_cast<std::ptrdiff_t>(Index(0, y));
    count += static_cast<int32_t>(std::count(first, first + width, uint8_t{1}));
  }
  return count;
}

std::vector<std::string> BoolGrid::Rows() const {
  std::vector<std::string> rows(static_cast<size_t>(height_), std::string(static_cast<size_t>(width_), '0'));
  for (int32_t y = 0; y < height_; ++y)
    for (int32_t x = 0; x < width_; ++x)
      if (Get(x, y)) rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = '1';
  return rows;
}

// ---- codec ----

namespace {
// Reads one side; answers false after reporting the fault.
bool ReadSide(int32_t& side, const Json& j, const char* key, ReadContext& ctx) {
  ctx.Push(key);
  int32_t v = 0;
  bool ok = Codec<int32_t>::Read(v, j, ctx);
  if (ok && (v < 0 || v > BoolGrid::kMaxSide)) {
    ctx.Fault("a whole number from 0 to " + std::to_string(BoolGrid::kMaxSide), j);
    ok = false;
  }
  ctx.Pop();
  // The caller's value changes only on success, so a rejected side keeps its default.
  if (ok) side = v;
  return ok;
}
}  // namespace

static bool ReadGrid(BoolGrid& v, const Json& j, ReadContext& ctx) {
  if (!j.is_object())
    return ctx.Fault("a grid {\"width\", \"height\", \"cells\": [\"0110\", ...]}", j), false;
  bool ok = true;
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "width" && it.key() != "height" && it.key() != "cells") {
      ctx.Push(it.key());
      ctx.Fault("one of the grid keys width, height, cells", Json(it.key()));
      ctx.Pop();
      ok = false;
    }
  // An omitted side takes the default of 3, not the size that v has now.
  BoolGrid fresh;
  int32_t width = fresh.width(), height = fresh.height();
  // ReadSide stands left of && so that a fault in one side does not stop the other from being
  // checked.
  if (j.contains("width")) ok = ReadSide(width, j["width"], "width", ctx) && ok;
  if (j.contains("height")) ok = ReadSide(height, j["height"], "height", ctx) && ok;
  if (!ok) return false;

  BoolGrid grid(width, height);
  if (j.contains("cells")) {
    const Json& cells = j["cells"];
    ctx.Push("cells");
    const std::string shape = std::to_string(height) + " rows of " + std::to_string(width) +
                              " characters '0' or '1' (height " + std::to_string(height) +
                              ", width " + std::to_string(width) + ")";
    if (!cells.is_array() || cells.size() != static_cast<size_t>(height)) {
      ctx.Fault("an array of " + shape, cells.is_array() ? Json(std::to_string(cells.size()) + " rows") : cells);
      ok = false;
    } else {
      std::vector<std::string> rows;
      for (size_t y = 0; y < cells.size(); ++y) {
        const Json& row = cells[y];
        // The type test guards the get calls, which throw on a value that is not a string.
        bool good = row.is_string() && row.get<std::string>().size() == static_cast<size_t>(width) &&
                    row.get<std::string>().find_first_not_of("01") == std::string::npos;
        if (!good) {
          ctx.Push(std::to_string(y));
          ctx.Fault("a row of " + std::to_string(width) + " characters '0' or '1'", row);
          ctx.Pop();
          // The loop carries on after a bad row, so one read reports all of them.
          ok = false;
        } else {
          rows.push_back(row.get<std::string>());
        }
      }
      // Rows of zero width carry no length to check, so the height is kept from the key.
      if (ok && width > 0) ok = grid.AssignRows(rows);
    }
    ctx.Pop();
  }
  if (!ok) return false;
  v = std::move(grid);
  return true;
}

// A grid 0 wide and 5 high writes five empty strings, which ReadGrid accepts as 5 rows of 0
// characters.
static Json WriteGrid(const BoolGrid& v) {
  Json rows = Json::array();
  for (const std::string& r : v.Rows()) rows.push_back(r);
  return Json{{"width", v.width()}, {"height", v.height()}, {"cells", rows}};
}

// The three keys are read together so that width, height and cells are checked against
// each other; every fault is reported at its own key.
template <>
const ValueCodec& CodecFor<BoolGrid>() {
  // The lambdas capture nothing, so they can serve as plain function pointers; the void pointers
  // must point to BoolGrid objects. Being static, the table outlives the returned reference.
  static constexpr ValueCodec codec{
      [] { return std::string("BoolGrid"); },
      [](void* v, const Json& j, ReadContext& ctx) { return ReadGrid(*static_cast<BoolGrid*>(v), j, ctx); },
      [](const void* v, Json& out) { out = WriteGrid(*static_cast<const BoolGrid*>(v)); },
      [](const void* s, void* d, CloneContext&) { *static_cast<BoolGrid*>(d) = *static_cast<const BoolGrid*>(s); }};
  return codec;
}

}  // namespace sf
