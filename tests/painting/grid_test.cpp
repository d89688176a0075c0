/*
 * Checks a grid of true and false cells and the row-by-column array copied from it. The grid goes
 * to and from JSON through its codec, while a fake context collects the faults, so a test can
 * compare both the result and the reported place. The grid is addressed as column then row and the
 * array as row then column; uneven shapes and lopsided cells make a mix-up show.
 */
#include "platform/paint/grid.h"

#include <gtest/gtest.h>

#include "painting/cell_array.h"
#include "tests/platform/fake_read_context.h"
#include "platform/reflect/codecs.h"

namespace sf {
namespace {

using testing::FakeReadContext;

TEST(BoolGrid, NewGridIsThreeByThreeAllFalse) {
  BoolGrid g;
  EXPECT_EQ(g.width(), 3);
  EXPECT_EQ(g.height(), 3);
  EXPECT_EQ(g.CountTrue(), 0);
  EXPECT_EQ(Registry::Get().Find("BoolGrid")->kind, TypeKind::Record);
}

TEST(BoolGrid, ReadsRowsWithColumnXAndRowY) {
  FakeReadContext ctx;
  BoolGrid g;
  // Each string is one row and each character one column: "011" is row 1, so x = 1 and x = 2 are
  // true there and x = 0 is false.
  ASSERT_TRUE(Codec<BoolGrid>::Read(g, Json::parse(R"({"width": 3, "height": 2, "cells": ["100", "011"]})"), ctx));
  EXPECT_TRUE(ctx.faults.empty());
  EXPECT_EQ(g.width(), 3);
  EXPECT_EQ(g.height(), 2);
  EXPECT_TRUE(g.Get(0, 0));
  EXPECT_FALSE(g.Get(1, 0));
  EXPECT_FALSE(g.Get(0, 1));
  EXPECT_TRUE(g.Get(1, 1));
  EXPECT_TRUE(g.Get(2, 1));
  EXPECT_EQ(g.CountTrue(), 3);
  // Written back in the same form, and read again to the same grid.
  BoolGrid again(1, 1);
  // Starting from a 1 x 1 grid shows that a read replaces the size as well as the cells.
  ASSERT_TRUE(Codec<BoolGrid>::Read(again, Codec<BoolGrid>::Write(g), ctx));
  EXPECT_EQ(again, g);
}

TEST(BoolGrid, SizeWithoutCellsIsAllFalse) {
  FakeReadContext ctx;
  BoolGrid g;
  ASSERT_TRUE(Codec<BoolGrid>::Read(g, Json::parse(R"({"width": 5, "height": 4})"), ctx));
  EXPECT_EQ(g.width(), 5);
  EXPECT_EQ(g.height(), 4);
  EXPECT_EQ(g.CountTrue(), 0);
}

struct BadGrid {
  const char* json;
  const char* pointer;  // where the fault is reported
};

class BoolGridFaults : public ::testing::TestWithParam<BadGrid> {};

TEST_P(BoolGridFaults, AreReportedAtTheKeyAndLeaveTheGridAlone) {
  FakeReadContext ctx;
  // The grid starts with a size and a set cell of its own, so a read that fails halfway through
  // cannot go unnoticed in the final comparison.
  BoolGrid g(2, 1);
  g.Set(1, 0, true);
  const BoolGrid before = g;
  EXPECT_FALSE(Codec<BoolGrid>::Read(g, Json::parse(GetParam().json), ctx));
  ASSERT_FALSE(ctx.faults.empty()) << GetParam().json;
  // Searching backwards from position 0 can match only at the very start, so a result of 0 means
  // the message begins with the pointer.
  EXPECT_EQ(ctx.faults[0].rfind(std::string(GetParam().pointer) + ": expected", 0), 0u) << ctx.faults[0];
  EXPECT_EQ(g, before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BoolGridFaults,
    ::testing::Values(
        BadGrid{R"({"width": 2, "height": 2, "cells": ["11"]})", "/cells"},           // too few rows
        BadGrid{R"({"width": 2, "height": 1, "cells": ["11", "00"]})", "/cells"},     // too many rows
        BadGrid{R"({"width": 3, "height": 2, "cells": ["111", "11"]})", "/cells/1"},  // short row
        BadGrid{R"({"width": 2, "height": 1, "cells": ["1x"]})", "/cells/0"},         // not 0/1
        BadGrid{R"({"width": 2, "height": 1, "cells": [[true, false]]})", "/cells/0"},
        BadGrid{R"({"width": 1, "height": 1, "cells": "1"})", "/cells"},
        BadGrid{R"({"width": -1, "height": 1})", "/width"},
        BadGrid{R"({"width": 2, "height": 100000})", "/height"},
        BadGrid{R"({"width": 1.5, "height": 1})", "/width"},
        BadGrid{R"({"widht": 2})", "/widht"},
        BadGrid{R"([[1, 0]])", ""}));

TEST(BoolGrid, OutsideCellsReadFalseAndIgnoreWrites) {
  BoolGrid g(2, 2, true);
  // One point just past each side of the 2 x 2 grid.
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {2, 0}, {0, 2}}) {
    EXPECT_FALSE(g.Get(x, y));
    g.Set(x, y, false);
  }
  EXPECT_EQ(g.CountTrue(), 4);
  EXPECT_EQ(BoolGrid(-4, 7).width(), 0);
  EXPECT_EQ(BoolGrid(BoolGrid::kMaxSide + 1, 1).width(), BoolGrid::kMaxSide);
}

TEST(CellArray, CopiesAGridAsRowsAndColumns) {
  BoolGrid g(3, 2);
  g.Set(2, 0, true);  // column 2, row 0
  g.Set(0, 1, true);  // column 0, row 1
  CellArray cells = CellArray::FromGrid(g);
  EXPECT_EQ(cells.rows(), 2);
  EXPECT_EQ(cells.columns(), 3);
  EXPECT_TRUE(cells.At(0, 2));
  EXPECT_TRUE(cells.At(1, 0));
  EXPECT_FALSE(cells.At(2, 0));  // grid cell (2, 0) is not row 2
  cells.Set(0, 2, false);
  EXPECT_TRUE(g.Get(2, 0)) << "the copy is fresh";
  EXPECT_EQ(cells.CountTrue(), 1);
  // Counting is clipped to the array whatever size is asked for.
  EXPECT_EQ(cells.CountTrue(50, 50), 1);
  // One row by three columns covers row 0 only, whose single true cell was cleared above; swapped
  // arguments would reach row 1 and count 1.
  EXPECT_EQ(cells.CountTrue(1, 3), 0);
  EXPECT_EQ(cells.CountTrue(-1, 3), 0);
}

}  // namespace
}  // namespace sf
