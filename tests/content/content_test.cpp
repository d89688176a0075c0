// Building scenes from files: hierarchy, transforms, components, references in both
// directions, templates, bindings with and without constants, shared assets and textures,
// resources folders, and what a faulty scene leaves behind.
#include <gtest/gtest.h>

#include "platform/paint/texture_ref.h"
#include "tests/content/content_fixture.h"
#include "tests/content/content_types.h"
#include "tests/fuzz/loader_entry.h"

namespace sf {
namespace {

using contenttest::ContentFixture;

// Builds valid scenes and checks the resulting objects, then covers faulty scenes, shared assets
// and resources folders. Tests that need the lifecycle or the engine's log install the content
// into the engine and boot it, so faults arrive as log lines; the asset test uses the fixture's
// Build instead, which returns faults directly and runs no lifecycle. This world feeds the first
// test: it points forwards, backwards, at its own object and into a template, so its references
// can only be resolved once the objects exist.
const char* kWorld = R"({"$schema": "../schema/scene.schema.json", "format": 1,
  "objects": [
    {"name": "A", "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
     "components": [{"type": "ContentProbe", "fields": {
        "other": "B", "peer": "A", "speed": 4, "count": -7, "label": "hi", "flag": true,
        "offset": [0.5, 0, 0], "tint": "#FF000080", "values": [1, 2, 3], "recipe": null}}],
     "children": [{"name": "Kid"}, {"name": "Kid", "active": false,
                   "components": [{"type": "ContentProbe", "enabled": false}]}]},
    {"name": "B", "components": [{"type": "ContentProbe", "fields": {"other": "#Coin/Face", "peer": "A/Kid[1]"}}]}
  ],
  "templates": [
    {"name": "Coin", "components": [{"type": "ContentProbe", "fields": {"other": "#Coin/Face"}}],
     "children": [{"name": "Face"}]}
  ]})";

TEST(ContentBuild, HierarchyFieldsAndReferencesThenLifecycle) {
  ContentFixture fx;
  fx.Put("scenes/s.json", kWorld);
  // Install has to come before Boot, since Boot is what makes the first listed scene active and
  // needs the content to build it from.
  fx.Open().Install(fx.engine);
  fx.engine.Boot();
  Scene& s = *fx.engine.activeScene();
  // A scene with faults stays empty, so this stops the test before null objects are used and
  // prints the first log line as the likely cause.
  ASSERT_EQ(s.roots().size(), 2u) << (fx.engine.log().empty() ? "" : fx.engine.log()[0]);

  GameObject* a = s.Find("A");
  GameObject* b = s.Find("B");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(s.roots()[0], a);  // file order
  EXPECT_EQ(a->children().size(), 2u);
  EXPECT_FLOAT_EQ(a->localPosition().y, 2);
  EXPECT_NEAR(a->localEulerAngles().y, 90, 1e-3);
  EXPECT_FLOAT_EQ(a->localScale().z, 2);
  // The index counts same-named siblings from zero, so Kid[1] is the second Kid, the one written
  // with "active": false.
  EXPECT_FALSE(s.Find("A/Kid[1]")->activeSelf());

  auto* pa = a->GetComponent<ContentProbe>();
  auto* pb = b->GetComponent<ContentProbe>();
  EXPECT_EQ(pa->other.Get(), b);  // a later object
  // The file gives an object path, "A", but the field holds a component: the path leads to the
  // object and the reference to its ContentProbe, here the very one that owns the field.
  EXPECT_EQ(pa->peer.Get(), pa);
  EXPECT_TRUE(pa->otherLiveOnCreate) << "fields are read before the lifecycle starts";
  EXPECT_EQ(pa->count, -7);
  EXPECT_EQ(pa->values, (std::vector<int32_t>{1, 2, 3}));
  // The last two hex digits of #FF000080 are alpha: 0x80 is 128, so about 0.502 and not exactly
  // one half.
  EXPECT_NEAR(pa->tint.a, 128.0f / 255.0f, 1e-6);
  auto* kidProbe = s.Find("A/Kid[1]")->GetComponent<ContentProbe>();
  EXPECT_EQ(pb->peer.Get(), kidProbe);
  EXPECT_FALSE(kidProbe->enabled());

  // The written form is the authored form.
  Json dump = DumpFields(*pa);
  EXPECT_EQ(dump["other"], "B");
  EXPECT_EQ(dump["peer"], "A");
  EXPECT_EQ(dump["label"], "hi");

  // The template stays out of the hierarchy; its copies point into themselves.
  GameObject* face = pb->other.Get();
  ASSERT_NE(face, nullptr);
  EXPECT_TRUE(face->IsTemplate());
  // The field points at the Face inside the template, so its parent is the template root Coin, the
  // object to instantiate.
  GameObject* coin = face->parent();
  GameObject* copy = s.Instantiate(*coin, b);
  EXPECT_FALSE(copy->IsTemplate());
  // The template's own reference is "#Coin/Face". In the copy it must lead to the copy's Face; if
  // it were carried over unchanged, instances would act on the shared template.
  EXPECT_EQ(copy->GetComponent<ContentProbe>()->other.Get(), copy->Child("Face"));
}

TEST(ContentBuild, BindingsCallOperationsWithAndWithoutConstants) {
  ContentFixture fx;
  fx.Put("scenes/s.json", R"({"format": 1, "objects": [
    {"name": "Source", "components": [{"type": "ContentProbe", "fields": {
      "onFire": [
        {"target": "Target", "type": "ContentProbe", "op": "Hit"},
        {"target": "Target", "type": "ContentProbe", "op": "Add", "arg": 2.5},
        {"target": "Target", "type": "ContentProbe", "op": "Add", "arg": 3},
        {"target": "Target", "type": "ContentProbe", "op": "Count", "arg": 7},
        {"target": "Target", "type": "ContentProbe", "op": "Name", "arg": "hello"},
        {"target": "Target", "type": "ContentProbe", "op": "Flag", "arg": true},
        {"target": "Target", "type": "ContentProbe", "op": "Pick", "arg": "Target/Hand"}],
      "onValue": [
        {"target": "Target", "type": "ContentProbe", "op": "Add"},
        {"target": "Target", "type": "ContentProbe", "op": "Add", "arg": 1},
        {"target": "Target", "type": "ContentProbe", "op": "Hit"}]}}]},
    {"name": "Target", "components": [{"type": "ContentProbe"}], "children": [{"name": "Hand"}]}]})");
  fx.Open().Install(fx.engine);
  fx.engine.Boot();
  Scene& s = *fx.engine.activeScene();
  auto* source = s.Find("Source")->GetComponent<ContentProbe>();
  auto* target = s.Find("Target")->GetComponent<ContentProbe>();
  ASSERT_TRUE(source && target) << (fx.engine.log().empty() ? "" : fx.engine.log()[0]);

  // Listeners run in file order. The constant 3 shows that a whole number is accepted for a float
  // argument, and Pick's text is resolved as an object path.
  source->onFire.Invoke();
  EXPECT_EQ(target->calls, (std::vector<std::string>{"Hit", "Add 2.5", "Add 3", "Count 7", "Name hello", "Flag true",
                                                     "Pick Target/Hand"}));
  // Without this the seven calls from onFire would stand ahead of the three expected next.
  target->calls.clear();
  // The event's value reaches only a listener without a constant: the first Add gets 0.25, the
  // second keeps its 1, and Hit takes no argument, so the value is dropped.
  source->onValue.Invoke(0.25f);
  EXPECT_EQ(target->calls, (std::vector<std::string>{"Add 0.25", "Add 1", "Hit"}));
}

TEST(ContentBuild, FaultySceneStaysEmptyAndLogsEveryFault) {
  ContentFixture fx;
  fx.Put("scenes/s.json", R"({"format": 1, "objects": [{"name": "A", "components": [
    {"type": "ContentProbe", "fields": {"other": "Nope"}}, {"type": "Nope"}]}]})");
  fx.Open().Install(fx.engine);
  fx.engine.Boot();
  EXPECT_TRUE(fx.engine.activeScene()->roots().empty());
  EXPECT_EQ(fx.engine.activeScene()->ComponentCount(), 0u);
  // The type fault of component 1 comes before the reference fault of component 0, because
  // references are resolved after the components have been read. The closing summary counts the
  // two.
  EXPECT_EQ(fx.engine.log(),
            (std::vector<std::string>{
                "scenes/s.json:2: /objects/0/components/1/type: expected a registered component type, found \"Nope\"",
                "scenes/s.json:2: /objects/0/components/0/fields/other: expected a path to an object of this scene, "
                "found \"Nope\" (no object \"Nope\" at the top of the scene)",
                "Content: scene \"s\" stays empty: 2 faults"}));
}

TEST(ContentAssets, LoadedOnceAndSharedWithTheirTextures) {
  ContentFixture fx;
  fx.Put("textures/mask.png", fuzz::TinyPng());
  fx.Put("assets/soft.json", R"({"format": 1, "type": "ContentSoft", "fields": {"radius": 0.5}})");
  fx.Put("assets/step.json", R"({"format": 1, "type": "ContentStep", "fields": {"order": 2}})");
  fx.Put("assets/r.json", R"({"format": 1, "type": "ContentRecipe", "fields": {
    "title": "Sunset", "steps": ["assets/step.json", "assets/step.json"],
    "layer": {"color": [1, 0, 0], "soft": "assets/soft.json", "mask": "textures/mask.png"}}})");
  fx.Put("assets/r2.json", R"({"format": 1, "type": "ContentRecipe", "fields": {
    "layer": {"soft": "assets/soft.json", "mask": "textures/mask.png"}}})");
  fx.Put("scenes/s.json", R"({"format": 1, "objects": [
    {"name": "A", "components": [{"type": "ContentProbe", "fields": {"recipe": "assets/r.json"}}]},
    {"name": "B", "components": [{"type": "ContentProbe", "fields": {"recipe": "assets/r.json"}}]}]})");
  ASSERT_EQ(fx.Build(), std::vector<std::string>{});
  auto* a = fx.scene->Find("A")->GetComponent<ContentProbe>();
  auto* b = fx.scene->Find("B")->GetComponent<ContentProbe>();
  ASSERT_NE(a->recipe, nullptr);
  EXPECT_EQ(a->recipe, b->recipe);
  EXPECT_EQ(a->recipe->name, "r");
  EXPECT_EQ(a->recipe->path, "assets/r.json");
  EXPECT_EQ(a->recipe->title, "Sunset");
  ASSERT_EQ(a->recipe->steps.size(), 2u);
  EXPECT_EQ(a->recipe->steps[0], a->recipe->steps[1]);  // the same table twice is the same object
  EXPECT_FLOAT_EQ(a->recipe->layer.soft->radius, 0.5f);
  ASSERT_TRUE(a->recipe->layer.mask);
  EXPECT_EQ(a->recipe->layer.mask.get()->width(), 2);
  EXPECT_EQ(a->recipe->layer.mask.get()->At(0, 0), (Rgba8{255, 0, 0, 255}));

  std::vector<ContentFault> faults;
  // LoadAsset returns a pointer to the common asset type, so the cast is needed to reach the
  // recipe's fields; it gives null if the load failed or the type differs.
  auto r2 = std::dynamic_pointer_cast<ContentRecipe>(
      fx.content->LoadAsset("assets/r2.json", *Registry::Get().Find<ContentRecipe>(), faults));
  ASSERT_NE(r2, nullptr);
  // r2.json is loaded outside the scene build, so equal pointers show that sharing belongs to the
  // Content and not to one scene or one call.
  EXPECT_EQ(r2->layer.soft, a->recipe->layer.soft);
  EXPECT_EQ(r2->layer.mask.texture, a->recipe->layer.mask.texture);
  EXPECT_EQ(fx.content->LoadTexture("textures/mask.png", faults), a->recipe->layer.mask.texture);
  EXPECT_TRUE(faults.empty());

  // A second scene reusing a faulty asset fails too, although the asset was read before.
  fx.Put("assets/bad.json", R"({"format": 1, "type": "ContentStep", "fields": {"order": "x"}})");
  // This first load leaves the asset known as faulty, which the build of scenes/t.json below
  // relies on.
  EXPECT_EQ(fx.LoadFaults<ContentStep>("assets/bad.json").size(), 1u);
  fx.Put("scenes/t.json", R"({"format": 1, "templates": [{"name": "T", "components": [
    {"type": "ContentProbe", "fields": {"recipe": "assets/r3.json"}}]}]})");
  fx.Put("assets/r3.json", R"({"format": 1, "type": "ContentRecipe", "fields": {"steps": ["assets/bad.json"]}})");
  // The fault must come through two links, from the template's recipe to r3.json and on to
  // bad.json. Build also replaces fx.scene, so a and b must not be used after this call.
  EXPECT_EQ(fx.Build("scenes/t.json"),
            std::vector<std::string>{"assets/bad.json:1: /fields/order: expected an integer, found \"x\""});
}

TEST(ContentAssets, ResourcesFolderHoldsOneKindSortedByName) {
  ContentFixture fx;
  fx.Put("scenes/s.json", R"({"format": 1})");
  // Written out of order on purpose of the sort check: by full file name "a-b.json" would precede
  // "a.json", since '-' sorts before '.', but by asset name "a" comes first.
  fx.Put("resources/Shop/b.json", R"({"format": 1, "type": "ContentSoft", "fields": {"radius": 2}})");
  fx.Put("resources/Shop/a-b.json", R"({"format": 1, "type": "ContentSoft", "fields": {"radius": 3}})");
  fx.Put("resources/Shop/a.json", R"({"format": 1, "type": "ContentSoft", "fields": {"radius": 1}})");
  fx.Put("resources/Shop/step.json", R"({"format": 1, "type": "ContentStep"})");
  fx.Put("resources/Shop/broken.json", R"({"format": 1, "type": "ContentSoft", "fields": {"radius": "big"}})");
  fx.Put("resources/Shop/notes.txt", "not an asset");
  fx.Put("resources/Shop/Deeper/c.json", R"({"format": 1, "type": "ContentSoft"})");
  fx.Open().Install(fx.engine);

  auto& res = fx.engine.Service<Resources>();
  std::vector<std::string> names;
  for (auto& soft : res.LoadAll<ContentSoft>("Shop/")) names.push_back(soft->name);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "a-b", "b"}));
  // Only the broken asset of the requested type is logged. The ContentStep, the text file and the
  // subfolder are passed over without a line.
  EXPECT_EQ(fx.engine.log(), std::vector<std::string>{"resources/Shop/broken.json:1: /fields/radius: expected a number, "
                                                      "found \"big\""});
  // Loaded once: the same objects come back.
  EXPECT_EQ(res.LoadAll<ContentSoft>("Shop")[0], res.LoadAll<ContentSoft>("/Shop/")[0]);
  EXPECT_EQ(res.LoadAll<ContentStep>("Shop").size(), 1u);
  // Empties the log, so the exact comparison below sees only the message about the folder that is
  // not there.
  fx.engine.TakeLog();
  EXPECT_TRUE(res.LoadAll<ContentSoft>("Nowhere").empty());
  EXPECT_EQ(fx.engine.log(), std::vector<std::string>{"resources/Nowhere: expected a folder holding ContentSoft assets, found none"});
}

}  // namespace
}  // namespace sf
