// Every registered type through the loader: a fresh instance's field values, written as a
// file, load back to the same values. Catches codecs whose written form they cannot read,
// and defaults an author could not write.
#include <gtest/gtest.h>

#include "tests/content/content_fixture.h"
#include "tests/content/content_types.h"

namespace sf {
namespace {

using contenttest::ContentFixture;

TEST(ContentRoundTrip, EveryComponentTypeWithItsDefaults) {
  int checked = 0;
  for (const TypeInfo* t : Registry::Get().All()) {
    // Abstract types and those without a factory cannot be instantiated, so they have no defaults
    // to write.
    if (t->kind != TypeKind::Component || t->abstract || !t->createComponent) continue;
    ContentFixture fx;
    fx.Open({"scenes/s.json"});
    // The defaults come from a separate scene on the same engine, so the instance that is dumped
    // is not the one loaded from the file below.
    Scene fresh(fx.engine, "fresh", 0);
    Json defaults = DumpFields(*fresh.CreateObject("Holder")->AddComponent(*t));

    Json scene = {{"format", 1},
                  {"objects", Json::array({{{"name", "Holder"},
                                            {"components", Json::array({{{"type", t->name}, {"fields", defaults}}})}}})}};
    fx.Put("scenes/s.json", scene.dump(2));
    std::vector<std::string> faults = fx.Build();
    // A fault is reported with the scene text and the test goes on; the ASSERTs below leave the
    // whole test, so types later in the registry then stay unchecked.
    EXPECT_EQ(faults, std::vector<std::string>{}) << t->name << "\n" << scene.dump(2);
    GameObject* holder = fx.scene->Find("Holder");
    ASSERT_NE(holder, nullptr) << t->name;
    Component* loaded = holder->GetComponent(*t);
    ASSERT_NE(loaded, nullptr) << t->name;
    EXPECT_EQ(DumpFields(*loaded), defaults) << t->name;
    ++checked;
  }
  // Without this the test would pass on an empty registry, or if the filter above skipped every
  // type.
  EXPECT_GT(checked, 0);
}

TEST(ContentRoundTrip, EveryAssetTypeWithItsDefaults) {
  int checked = 0;
  for (const TypeInfo* t : Registry::Get().All()) {
    if (t->kind != TypeKind::Asset || t->abstract || !t->createAsset) continue;
    ContentFixture fx;
    Json defaults = DumpAssetFields(*t->createAsset());
    std::string path = "assets/" + t->name + ".json";
    Json file = {{"format", 1}, {"type", t->name}, {"fields", defaults}};
    fx.Put(path, file.dump(2));
    std::vector<ContentFault> faults;
    fx.Open();
    // The file was put in place before Open, and the asset is loaded directly by path, with no
    // scene referring to it.
    std::shared_ptr<Asset> loaded = fx.content->LoadAsset(path, *t, faults);
    EXPECT_EQ(contenttest::Lines(faults), std::vector<std::string>{}) << t->name << "\n" << file.dump(2);
    ASSERT_NE(loaded, nullptr) << t->name;
    // Compares type descriptors by address: the loaded object must be of the registered type
    // itself, not merely something that converts to Asset.
    EXPECT_EQ(AssetType(*loaded), t);
    EXPECT_EQ(DumpAssetFields(*loaded), defaults) << t->name;
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

// Values other than the defaults, references included, come back as written.
TEST(ContentRoundTrip, AuthoredValuesComeBackAsWritten) {
  // The fractions used here (0.125, 0.25, 0.5) are exact in binary, so a float that passes through
  // JSON compares equal without a tolerance. A value such as 0.1 would come back slightly
  // different.
  ContentFixture fx;
  fx.Put("assets/soft.json", R"({"format": 1, "type": "ContentSoft", "fields": {"opacity": 0.25, "radius": 2, "hardness": 1}})");
  fx.Put("assets/r.json", R"({"format": 1, "type": "ContentRecipe", "fields": {"title": "T", "steps": [],
    "layer": {"color": [0, 0.5, 1, 1], "soft": "assets/soft.json", "mask": null}}})");
  // The Name and Pick entries carry a written arg, a plain string for one and an object path for
  // the other. The Add entry has none, and the dump must leave it out as well for the comparison
  // below to hold.
  Json probe = {{"speed", 0.125}, {"count", -3}, {"label", "x"}, {"flag", true}, {"offset", {1, 2, 3}},
                {"tint", {0, 0, 1, 0.5}}, {"other", "B/C"}, {"peer", "B"}, {"recipe", "assets/r.json"},
                {"values", {5, 6}},
                {"onFire", Json::array({{{"target", "B"}, {"type", "ContentProbe"}, {"op", "Name"}, {"arg", "n"}},
                                        {{"target", "B"}, {"type", "ContentProbe"}, {"op", "Pick"}, {"arg", "B/C"}}})},
                {"onValue", Json::array({{{"target", "B"}, {"type", "ContentProbe"}, {"op", "Add"}}})}};
  // A is listed before B and C, so its references point at objects that come later in the file.
  Json scene = {{"format", 1},
                {"objects",
                 Json::array({{{"name", "A"}, {"components", Json::array({{{"type", "ContentProbe"}, {"fields", probe}}})}},
                              {{"name", "B"},
                               {"components", Json::array({{{"type", "ContentProbe"}}})},
                               {"children", Json::array({{{"name", "C"}}})}}})}};
  fx.Put("scenes/s.json", scene.dump());
  ASSERT_EQ(fx.Build(), std::vector<std::string>{});
  EXPECT_EQ(DumpFields(*fx.scene->Find("A")->GetComponent<ContentProbe>()), probe);
  auto recipe = fx.scene->Find("A")->GetComponent<ContentProbe>()->recipe;
  // The nested asset must be dumped as its path again, not as its contents, and the empty mask as
  // null.
  EXPECT_EQ(DumpAssetFields(*recipe),
            (Json{{"title", "T"},
                  {"steps", Json::array()},
                  {"layer", {{"color", {0, 0.5, 1, 1}}, {"soft", "assets/soft.json"}, {"mask", nullptr}}}}));
}

}  // namespace
}  // namespace sf
