// A record kind whose registered base does not sit at offset 0 (it has another base first):
// the base's fields must be read, written and copied at the base's own address.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/reflect/codecs.h"
#include "tests/platform/fake_read_context.h"

namespace sftest {

// Being polymorphic and listed first among the bases, this one takes the start of DerivedRecord
// and pushes BaseRecord behind its three doubles.
struct Padding {
  virtual ~Padding() = default;
  double pad[3] = {1, 2, 3};
};
struct BaseRecord {
  int32_t a = 1;
  std::string name = "base";
};
struct DerivedRecord : Padding, BaseRecord {
  float b = 2;
};

SF_RECORD(BaseRecord) {
  t.Field("a", &BaseRecord::a);
  t.Field("name", &BaseRecord::name);
}
// Only b is registered here; a and name come through BaseRecord's own registration, which needs a
// pointer already moved to that base.
SF_RECORD_DERIVED(DerivedRecord, BaseRecord) { t.Field("b", &DerivedRecord::b); }

namespace {

using Faults = sf::testing::FakeReadContext;

TEST(RecordBase, BaseFieldsLiveAtTheBasesAddress) {
  DerivedRecord d;
  ASSERT_NE(static_cast<void*>(static_cast<BaseRecord*>(&d)), static_cast<void*>(&d))
      << "the fixture needs a base away from offset 0";
  Faults ctx;
  ASSERT_TRUE(sf::Codec<DerivedRecord>::Read(d, sf::Json::parse(R"({"a": 5, "name": "x", "b": 3})"), ctx));
  EXPECT_TRUE(ctx.faults.empty());
  EXPECT_EQ(d.a, 5);
  EXPECT_EQ(d.name, "x");
  EXPECT_EQ(d.b, 3.0f);
  EXPECT_EQ(d.pad[0], 1.0);  // the other base is untouched
  EXPECT_EQ(d.pad[2], 3.0);
  EXPECT_EQ(sf::Codec<DerivedRecord>::Write(d), sf::Json::parse(R"({"a": 5, "name": "x", "b": 3.0})"));
  DerivedRecord copy;
  sf::CloneContext clone;
  sf::Codec<DerivedRecord>::Copy(d, copy, clone);
  EXPECT_EQ(copy.a, 5);
  EXPECT_EQ(copy.name, "x");
}

}  // namespace
}  // namespace sftest
