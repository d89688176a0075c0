// Checked references: a reference to something destroyed reads as null, and dereferencing
// one is a caller's bug that debug builds stop at.
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/ref.h"

namespace {

struct Thing {
  sf::LifeToken life;
  int value = 7;
  sf::LifeToken& Life() { return life; }
};

TEST(Ref, ReadsNullOnceItsTargetIsDead) {
  auto thing = std::make_unique<Thing>();
  sf::Ref<Thing> ref = thing.get();
  EXPECT_EQ(ref->value, 7);
  thing->life.Kill();
  EXPECT_FALSE(ref.Live());
  EXPECT_EQ(ref.Get(), nullptr);
  EXPECT_EQ(ref.Raw(), thing.get()) << "identity survives for comparisons";
}

TEST(RefDeathTest, DereferencingADeadReferenceStopsDebugBuilds) {
#ifdef NDEBUG
  GTEST_SKIP() << "a debug-build assertion";
#else
  auto thing = std::make_unique<Thing>();
  sf::Ref<Thing> ref = thing.get();
  thing.reset();
  EXPECT_DEATH((void)ref->value, "dead sf::Ref");
  EXPECT_DEATH((void)(*ref).value, "dead sf::Ref");
  sf::Ref<Thing> empty;
  EXPECT_DEATH((void)empty->value, "dead sf::Ref");
#endif
}

}  // namespace
