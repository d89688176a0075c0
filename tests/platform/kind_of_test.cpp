// Lookups by kind keep each concrete class's answer: they must answer as dynamic_cast does,
// for the class itself, its bases, classes beside it and an interface beside the base,
// however often and in whatever order they are asked.
#include <gtest/gtest.h>

#include "platform/core/scene.h"
#include "platform/reflect/reflect.h"
#include "tests/platform/recorder.h"

namespace sftest_kind {

struct Talks {
  virtual ~Talks() = default;
  virtual int Word() const = 0;
};

class KindBase : public sf::Component {};
class KindLeaf : public KindBase {};
class KindTalker : public sf::Component, public Talks {
 public:
  int Word() const override { return 7; }
};

SF_COMPONENT(KindBase, sf::Component) {}
SF_COMPONENT(KindLeaf, KindBase) {}
SF_COMPONENT(KindTalker, sf::Component) {}

}  // namespace sftest_kind

namespace {

using sftest_kind::KindBase;
using sftest_kind::KindLeaf;
using sftest_kind::KindTalker;
using sftest_kind::Talks;

TEST(KindOf, AnswersAsDynamicCastForEveryKindAskedInAnyOrder) {
  sftest::EngineTest t;
  KindBase* base = nullptr;
  KindLeaf* leaf = nullptr;
  KindTalker* talker = nullptr;
  t.BootWith([&](sf::Scene& s) {
    base = s.CreateObject("Base")->AddComponent<KindBase>();
    leaf = s.CreateObject("Leaf")->AddComponent<KindLeaf>();
    talker = s.CreateObject("Talker")->AddComponent<KindTalker>();
  });
  for (int round = 0; round < 3; ++round) {  // the first round fills the answers, the rest read them
    EXPECT_EQ(base->gameObject().GetComponent<KindBase>(), base);
    EXPECT_EQ(base->gameObject().GetComponent<KindLeaf>(), nullptr);
    EXPECT_EQ(leaf->gameObject().GetComponent<KindBase>(), leaf);
    EXPECT_EQ(leaf->gameObject().GetComponent<KindLeaf>(), leaf);
    EXPECT_EQ(talker->gameObject().GetComponent<KindBase>(), nullptr);
    ASSERT_NE(talker->gameObject().GetComponent<Talks>(), nullptr);
    EXPECT_EQ(talker->gameObject().GetComponent<Talks>()->Word(), 7);
    EXPECT_EQ(leaf->gameObject().GetComponent<Talks>(), nullptr);
    EXPECT_EQ(t.scene().FindComponents<KindBase>(), (std::vector<KindBase*>{base, leaf}));
    EXPECT_EQ(t.scene().FindComponent<KindLeaf>(), leaf);
  }
}

}  // namespace
