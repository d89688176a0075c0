// The change log tells each reader each change once: two renderers of one sheet (the whole
// frame and the regions) must not take each other's changes away, and a reader that never
// looked, or fell far behind, is told everything changed.
#include <gtest/gtest.h>

#include "platform/paint/change_log.h"

namespace sf {
namespace {

TEST(ChangeLog, EachReaderSeesEachChangeOnceAndALateOneSeesAll) {
  ChangeLog log;
  uint64_t a = 0, b = 0;
  EXPECT_EQ(log.Since(a, 100, 50), (PixelRect{0, 0, 100, 50})) << "never looked: all of it";
  EXPECT_EQ(log.Since(a, 100, 50), PixelRect{}) << "nothing since";
  log.Mark({10, 10, 20, 20});
  log.Mark({30, 5, 40, 15});  // before any look: one rectangle with the first
  EXPECT_EQ(log.Since(a, 100, 50), (PixelRect{10, 5, 40, 20}));
  log.Mark({0, 40, 5, 60});  // after a's look: new for a, clipped to the texture
  EXPECT_EQ(log.Since(a, 100, 50), (PixelRect{0, 40, 5, 50}));
  EXPECT_EQ(log.Since(b, 100, 50), (PixelRect{0, 0, 100, 50})) << "b never looked";
  log.Mark({1, 1, 2, 2});
  EXPECT_EQ(log.Since(b, 100, 50), (PixelRect{1, 1, 2, 2}));
  EXPECT_EQ(log.Since(a, 100, 50), (PixelRect{1, 1, 2, 2})) << "b's look took nothing from a";
  // a falls far behind while b looks after every mark: the ring forgets, a is told all.
  for (int i = 0; i < 40; ++i) {
    log.Mark({i, 0, i + 1, 1});
    (void)log.Since(b, 100, 50);
  }
  EXPECT_EQ(log.Since(a, 100, 50), (PixelRect{0, 0, 100, 50}));
}

}  // namespace
}  // namespace sf
