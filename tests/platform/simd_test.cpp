// The one choice of vector path: names, pinning, and the paint following the run's path.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/simd.h"
#include "platform/paint/paint_raster.h"

namespace sf {
namespace {

// Checks that each path's name parses back to the same path and that a rejected name leaves the
// output untouched. Then it pins each supported path in turn, comparing a surface that follows the
// active path with one that has its own.
TEST(SimdPaths, NamesReadBackAndNothingElseIsAPath) {
  for (SimdPath p : kSimdPaths) {
    SimdPath read = SimdPath::kPortable;
    ASSERT_TRUE(ParseSimdPath(SimdPathName(p), read)) << SimdPathName(p);
    EXPECT_EQ(read, p);
  }
  // Matching is exact: "AVX2" fails on case, "portable " on its trailing space.
  for (const char* bad : {"", "AVX2", "avx", "sse", "avx512", "portable ", "sse2,avx2"}) {
    SimdPath read = SimdPath::kSse2;
    EXPECT_FALSE(ParseSimdPath(bad, read)) << '"' << bad << '"';
    EXPECT_EQ(read, SimdPath::kSse2) << "a bad name leaves the path alone";
  }
  SimdPath read = SimdPath::kSse2;
  EXPECT_FALSE(ParseSimdPath(nullptr, read));
}

TEST(SimdPaths, PinningTakesOnlyWhatTheMachineRunsAndASurfaceFollowsIt) {
  const SimdPath run = ActiveSimdPath();
  EXPECT_TRUE(SimdPathSupported(run));
  EXPECT_TRUE(SimdPathSupported(BestSimdPath()));
  // Built before any pinning, so it must look up the active path later, not keep the one from its
  // construction.
  PaintSurface follows(Texture(4, 4));
  PaintSurface own(Texture(4, 4));
  ASSERT_TRUE(own.SetSimdPath(SimdPath::kReference));
  for (SimdPath p : kSimdPaths) {
    if (!SimdPathSupported(p)) {
      EXPECT_FALSE(SetActiveSimdPath(p)) << SimdPathName(p);
      EXPECT_FALSE(own.SetSimdPath(p)) << SimdPathName(p);
      continue;
    }
    ASSERT_TRUE(SetActiveSimdPath(p));
    EXPECT_EQ(ActiveSimdPath(), p);
    EXPECT_EQ(follows.simdPath(), p);
    EXPECT_EQ(own.simdPath(), SimdPath::kReference) << "a surface's own choice stays";
  }
  // The active path outlives this test, so later tests need it put back.
  SetActiveSimdPath(run);
}

}  // namespace
}  // namespace sf
