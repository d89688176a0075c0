// Oversized input within the file size limit: refused while parsing, naming the file and the
// place, before the document takes the memory.
#include <gtest/gtest.h>

#include "platform/content/content_json.h"
#include "tests/content/content_fixture.h"

namespace sf {
namespace {

using contenttest::ContentFixture;

// Writes a scene of top + childrenOfFirst objects, all the children under the first one. That
// first object is written regardless, so top must be at least 1. Objects(2, 1) gives one "o"
// holding one "c", followed by a second "o".
std::string Objects(size_t top, size_t childrenOfFirst) {
  std::string children;
  for (size_t i = 0; i < childrenOfFirst; ++i) children += std::string(i ? "," : "") + R"({"name":"c"})";
  std::string out = R"({"format": 1, "objects": [{"name":"o","children":[)" + children + "]}";
  for (size_t i = 1; i < top; ++i) out += R"(,{"name":"o"})";
  return out + "]}";
}

TEST(SizeLimits, ScenesAndArraysPastTheLimitsAreRefusedWhileParsing) {
  const size_t objects = JsonDocument::kMaxSceneObjects;
  std::string longArray = R"({"format": 1, "objects": [{"name": "A", "position": [)";
  // The <= makes the array one value too long: 65537 zeros at indices 0 to 65536, and the fault
  // names that last index.
  for (size_t i = 0; i <= JsonDocument::kMaxArrayLength; ++i) longArray += i ? ",0" : "0";
  longArray += "]}]}";
  struct Case {
    const char* name;
    std::string scene;
    std::string fault;  // empty: the scene loads
  };
  for (const Case& c : {
           // 8192 top objects and 8192 children make exactly 16384. In the next case the first
           // object and its children use up 8193, so the object at index 8192 is number 16385 and
           // is the one named.
           Case{"at the object limit", Objects(objects / 2, objects / 2), ""},
           Case{"one object too many, counted through children", Objects(objects / 2 + 1, objects / 2),
                "scenes/s.json: /objects/8192: expected at most 16384 objects in a scene file, found more"},
           Case{"an array one value too long", longArray,
                "scenes/s.json: /objects/0/position/65536: expected arrays of at most 65536 values, found a longer "
                "array"},
       }) {
    SCOPED_TRACE(c.name);
    ContentFixture f;
    f.Put("scenes/s.json", c.scene);
    std::vector<std::string> faults = f.Build();
    if (c.fault.empty()) {
      EXPECT_TRUE(faults.empty()) << faults[0];
    } else {
      ASSERT_EQ(faults.size(), 1u);
      // Only the start of the message is compared, so text may follow the expected part.
      EXPECT_EQ(faults[0].rfind(c.fault, 0), 0u) << faults[0];
    }
  }
}

}  // namespace
}  // namespace sf
