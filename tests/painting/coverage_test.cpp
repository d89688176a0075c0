#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "painting/tool_table.h"

namespace sf {
namespace {

// A started grid-mode layer whose area has `trueCells` true cells in a 4 x 3 grid.
SprayLayer GridLayer(int trueCells, int32_t offset = 1) {
  SprayLayer l;
  l.paintArea = BoolGrid(4, 3);
  // Fills row by row: 6 cells give the whole of row 0 and the first two cells of row 1.
  for (int i = 0; i < trueCells; ++i) l.paintArea.Set(i % 4, i / 4, true);
  l.offset = offset;
  // Start takes its copy of the area here, so the area has to be complete before this call.
  l.Start();
  return l;
}

TEST(Coverage, ShareTenthsTruncateInSinglePrecision) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // 0.7f is slightly below 0.7, yet times ten it rounds to 7 in single precision, where double
  // precision would truncate to 6. Truncation goes toward zero, so -0.15 gives -1 and -0.05 gives
  // 0. Huge shares stop at 2147483520, the largest float below 2^31.
  for (auto [share, tenths] : std::initializer_list<std::pair<float, int32_t>>{
           {0.0f, 0}, {0.37f, 3}, {0.41f, 4}, {0.48f, 4}, {0.51f, 5}, {0.7f, 7}, {0.99f, 9},
           {1.0f, 10}, {-0.05f, 0}, {-0.15f, -1}, {nan, 0}, {1e30f, 2147483520}, {-1e30f, -2147483520}})
    EXPECT_EQ(SprayLayer::ShareTenths(share), tenths) << share;
}

TEST(Coverage, StartCopiesTheAreaAndSizes) {
  SprayLayer l;
  l.paintArea = BoolGrid(5, 2);
  l.paintArea.Set(4, 1, true);
  l.keepCounter = 7;
  l.keepRatio = 3;
  l.isPainting = true;
  EXPECT_EQ(&l.Start(), &l);
  EXPECT_EQ(l.gridSizeX, 5);
  EXPECT_EQ(l.gridSizeY, 2);
  // The grid is addressed by x then y, the cells by row then column, so (4, 1) there is (1, 4)
  // here.
  EXPECT_TRUE(l.cells()->At(1, 4));
  // The kept values are never reset.
  EXPECT_EQ(l.keepCounter, 7);
  EXPECT_EQ(l.keepRatio, 3);
  EXPECT_TRUE(l.isPainting);
}

TEST(Coverage, GridModeIsFullWhenNoMoreThanOffsetCellsRemain) {
  struct Row {
    int trueCells;
    int32_t offset;
    bool full;
  };
  // Full means count <= offset. With offset -1 even an empty layer fails, since 0 <= -1 is false.
  for (const Row& r : std::initializer_list<Row>{
           {0, 1, true}, {1, 1, true}, {2, 1, false}, {12, 1, false}, {3, 3, true}, {4, 3, false},
           {0, 0, true}, {1, 0, false}, {0, -1, false}, {12, 12, true}}) {
    SprayLayer l = GridLayer(r.trueCells, r.offset);
    EXPECT_EQ(l.IsFill(0.0f), r.full) << r.trueCells << " cells, offset " << r.offset;
    EXPECT_EQ(l.counter, r.trueCells);
  }
}

TEST(Coverage, GridModeFillsAsThePaintCellsClearIt) {
  SprayLayer l = GridLayer(2);  // grid cells (0, 0) and (1, 0)
  EXPECT_FALSE(l.IsFill(0.0f));
  l.SetCells(0, 1, false);  // row 0, column 1: grid cell (1, 0)
  EXPECT_TRUE(l.IsFill(0.0f)) << "one cell left, offset 1";
  EXPECT_TRUE(l.IsPainting());
  EXPECT_EQ(l.counter, 1);
  EXPECT_TRUE(l.cells()->At(0, 0));
}

TEST(Coverage, FirstTestOfAFreshLayerComparesWithZero) {
  struct Row {
    int trueCells;
    float share;
    bool painting;
  };
  // The kept values start at 0, so a layer with no cells and share 0.09 (0 tenths) shows no
  // change, while 0.15 (1 tenth) or any remaining cell does.
  for (const Row& r : std::initializer_list<Row>{
           {0, 0.0f, false}, {0, 0.09f, false}, {0, 0.15f, true}, {2, 0.0f, true}, {2, 0.5f, true}}) {
    SprayLayer l = GridLayer(r.trueCells);
    l.IsFill(r.share);
    EXPECT_EQ(l.IsPainting(), r.painting) << r.trueCells << " cells, share " << r.share;
  }
}

TEST(Coverage, GridModePaintingFollowsCellsAndShareTenths) {
  struct Step {
    float share;
    int clearRow;  // -1: clear nothing before this test
    bool painting;
  };
  SprayLayer l = GridLayer(6);
  for (const Step& s : std::initializer_list<Step>{
           {0.41f, -1, true},   // from the never-tested 0 cells and 0 tenths
           {0.48f, -1, false},  // same cells, same tenths
           {0.51f, -1, true},   // tenths move from 4 to 5
           {0.51f, 0, true},    // a cell cleared
           {0.59f, -1, false}}) {
    // Clearing row 0, column 0 takes the count from 6 to 5 while the tenths stay at 5, so the cell
    // alone makes that step count as painting.
    if (s.clearRow >= 0) l.SetCells(s.clearRow, 0, false);
    l.IsFill(s.share);
    EXPECT_EQ(l.IsPainting(), s.painting) << s.share;
  }
  EXPECT_EQ(l.keepCounter, 5);
  EXPECT_EQ(l.keepRatio, 5);
}

TEST(Coverage, ShareModeComparesTheShareWithRatio) {
  SprayLayer l;
  l.useRatio = true;
  l.ratio = 0.6f;
  l.Start();
  // These differ on purpose: if share mode compared counts, the last test below would report
  // painting although the tenths stay at 6.
  l.counter = 9;
  l.keepCounter = 8;
  EXPECT_FALSE(l.IsFill(0.59f));
  EXPECT_TRUE(l.IsPainting());
  EXPECT_TRUE(l.IsFill(0.6f)) << "reaching the ratio exactly counts";
  EXPECT_TRUE(l.IsPainting()) << "tenths 5 to 6";
  EXPECT_TRUE(l.IsFill(0.65f));
  EXPECT_FALSE(l.IsPainting()) << "tenths stay at 6";
  EXPECT_EQ(l.counter, 9);
  EXPECT_EQ(l.keepCounter, 8);
}

TEST(Coverage, ShareModeLeavesTheCellsUncounted) {
  // Unlike the test before, this layer has cells, so a count would overwrite the 9 set below with
  // 12.
  SprayLayer l = GridLayer(12);
  l.useRatio = true;
  l.counter = 9;
  l.keepCounter = 8;
  EXPECT_TRUE(l.IsFill(0.0f)) << "ratio 0, the default, is full at the first test";
  EXPECT_EQ(l.counter, 9);
  EXPECT_EQ(l.keepCounter, 8);
  EXPECT_FALSE(l.IsPainting());
  // A NaN compares false with the ratio, and its tenths come out as 0, so the kept value does not
  // move either.
  EXPECT_FALSE(l.IsFill(std::numeric_limits<float>::quiet_NaN())) << "no share, never full";
  EXPECT_EQ(l.keepRatio, 0);
}

TEST(Coverage, DedectorCountsWithoutMovingTheKeptValues) {
  SprayLayer l = GridLayer(2);
  l.useRatio = true;  // the count runs whatever the mode
  l.keepCounter = 5;
  l.keepRatio = 4;
  l.isPainting = true;
  // By share this layer would be full, as 0.9 exceeds the default ratio of 0. Two cells against
  // offset 1 decide instead.
  EXPECT_FALSE(l.IsFillDedector(0.9f));
  EXPECT_EQ(l.counter, 2);
  l.SetCells(0, 1, false);
  EXPECT_TRUE(l.IsFillDedector(0.0f));
  EXPECT_EQ(l.counter, 1);
  EXPECT_EQ(l.keepCounter, 5);
  EXPECT_EQ(l.keepRatio, 4);
  EXPECT_TRUE(l.isPainting);
}

TEST(Coverage, ReopeningRestoresEveryCellButKeepsTheComparison) {
  SprayTable table;
  table.sprayLayer.paintArea = BoolGrid(3, 3, true);
  TextureLayer* layer = table.GetLayer();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) layer->SetCells(r, c, false);
  // This test keeps 0 cells and 3 tenths. The share is the same after reopening, so only the
  // restored cells can show up as painting there.
  EXPECT_TRUE(layer->IsFill(0.3f));
  EXPECT_EQ(table.sprayLayer.keepCounter, 0);
  layer = table.GetLayer();
  EXPECT_EQ(table.sprayLayer.cells()->CountTrue(), 9);
  EXPECT_FALSE(layer->IsFill(0.3f));
  EXPECT_TRUE(layer->IsPainting()) << "9 cells against the 0 of the previous opening's last test";
}

TEST(Coverage, ReplacedCellsAreCountedOnlyWhereTheyExist) {
  SprayLayer l = GridLayer(12);  // grid size 4 x 3 from Start
  // One row of two columns, smaller than the sizes Start recorded. The count must stop at the
  // array's own edge, and with no array at all it is 0.
  l.ReplaceCells(CellArray(1, 2, true));
  EXPECT_FALSE(l.IsFill(0.0f));
  EXPECT_EQ(l.counter, 2);
  l.ReplaceCells(std::nullopt);
  EXPECT_TRUE(l.IsFill(0.0f));
  EXPECT_EQ(l.counter, 0);
}

}  // namespace
}  // namespace sf

namespace sf {
namespace {

// With a part the sheet can see, the part's painted share decides, not the cells: a fast
// stroke clears no cell, a slow one clears them long before the part is covered.
TEST(Coverage, ASeenPartEndsItsStepWhenItLooksPaintedWhateverTheCells) {
  struct Row {
    bool useRatio;
    float ratio;       // share mode's authored threshold
    int trueCells;     // grid mode: cells still to clear
    int32_t offset;
    float sheetShare;  // the counted colour's share of the sheet
    std::optional<float> painted;
    bool full;
  };
  for (const Row& r : std::initializer_list<Row>{
           {false, 0, 12, 1, 0.0f, 0.97f, true},     // no cell cleared, the part painted
           {false, 0, 0, 1, 0.0f, 0.96f, false},     // every cell cleared, the part not yet
           {false, 0, 12, 1, 0.0f, 1.0f, true},
           {false, 0, 12, -1, 0.0f, 1.0f, false},    // a negative offset keeps it open
           {false, 0, 1, 1, 0.0f, std::nullopt, true},   // nothing seen: the cells decide
           {false, 0, 2, 1, 0.0f, std::nullopt, false},
           {true, 0.3f, 12, 1, 0.3f, 0.97f, true},
           {true, 0.3f, 12, 1, 0.3f, 0.9f, false},   // the sheet's ratio reached, the part not
           {true, 0.3f, 12, 1, 0.29f, 1.0f, false},  // the part painted, the ratio not reached
           {true, 0.3f, 12, 1, 0.3f, std::nullopt, true}}) {
    SprayLayer l = GridLayer(r.trueCells, r.offset);
    l.useRatio = r.useRatio;
    l.ratio = r.ratio;
    l.paintedShare = r.painted;
    EXPECT_EQ(l.IsFill(r.sheetShare), r.full) << "share mode " << r.useRatio << ", cells " << r.trueCells << ", painted "
                                              << (r.painted ? *r.painted : -1.0f);
  }
}

TEST(Coverage, APaintedShareThatMovesIsPaintingInBothModes) {
  for (bool useRatio : {false, true}) {
    SprayLayer l = GridLayer(4);
    l.useRatio = useRatio;
    l.ratio = 1;
    l.paintedShare = 0.0f;
    l.IsFill(0.0f);
    l.paintedShare = 0.04f;  // a small part: the sheet's tenths stay, the cells stay
    l.IsFill(0.0f);
    EXPECT_TRUE(l.IsPainting()) << useRatio;
    l.paintedShare = 0.045f;
    l.IsFill(0.0f);
    EXPECT_FALSE(l.IsPainting()) << "the same hundredths";
    l.paintedShare.reset();
    l.IsFill(0.0f);
    EXPECT_FALSE(l.IsPainting()) << "nothing seen moves nothing";
  }
}

}  // namespace
}  // namespace sf
