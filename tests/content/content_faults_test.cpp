// Malformed content files and the exact lines they give: every fault of a file together,
// each naming the file, the line, the JSON pointer, what was expected and what was found.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/content/content_fixture.h"
#include "tests/content/content_types.h"
#include "tests/fuzz/loader_entry.h"

namespace sf {
namespace {

using contenttest::ContentFixture;
using contenttest::Lines;

// One row of the scene table. SceneFaults writes scene and files into a fresh fixture, builds, and
// compares the result with faults. The rows use aggregate initialization by position, so a member
// added or moved here shifts the meaning of the values in the whole table.
struct Case {
  // Doubles as the test's name once the generator below has turned its spaces and signs into
  // underscores. It must not be null or empty, and two names must still differ after that change:
  // "bad-key" and "bad key" would both become bad_key, which gtest refuses.
  const char* name;
  std::string scene;                         // scenes/s.json
  // Keyed by content path, such as "assets/r.json", with the file's text as the value. Left empty
  // when the scene refers to no other file, or when the fault is that the file it names does not
  // exist, as with "assets/none.json".
  std::map<std::string, std::string> files;  // further files
  // Compared as a whole vector, so number, order and wording all count. A row that lists only some
  // of the faults fails just as one with a wrong text does.
  std::vector<std::string> faults;
};

// Line numbers in the expected texts count from 1 at the opening quote or R"(, so each line break
// inside a raw string moves the faults after it. In "transforms" the position stands after the
// first break and is reported as s.json:2, the scale two breaks later as :4. Columns count from 1
// too: in "syntax error with its place" the stray '}' is the 16th character of its line. The rows
// that expect a column use escaped strings, where spacing is easy to count.
std::vector<Case> SceneCases() {
  // Expected order is part of each row. Within a file the lines go up, but two faults on one line
  // need not follow the text: in "listeners" the unknown key "when" comes before the bad "target"
  // that is written ahead of it. Faults of a used asset come before those of the asset using it,
  // so step.json is listed ahead of r.json. For a cycle, the one line belongs to the file whose
  // reference closes the ring: r leads to a, a to b, and b back to a, so b.json is named.
  return {
      {"syntax error with its place",
       "{\"format\": 1,\n \"objects\": [\n  {\"name\": \"A\",}\n ]}",
       {},
       {"scenes/s.json:3: /objects/0: expected string literal, found '}' at column 16"}},
      {"unterminated file",
       "{\"format\": 1, \"objects\": [",
       {},
       {"scenes/s.json:1: /objects/0: expected '[', '{', or a literal, found end of input at column 27"}},
      {"bad literal",
       "{\"format\": 1,\n\"objects\": [{\"name\": \"A\", \"active\": tru}]}",
       {},
       {"scenes/s.json:2: /objects/0/active: expected valid JSON, found invalid literal; last read: '\"active\": tru}' at column 40"}},
      {"not an object",
       "[1, 2]",
       {},
       {"scenes/s.json:1: expected a JSON object {\"format\": 1, ...}, found [1,2]"}},
      {"no format",
       "{\"objects\": []}",
       {},
       {"scenes/s.json:1: /format: expected the format version 1, found nothing"}},
      {"newer format refused",
       "{\"format\": 2, \"objects\": []}",
       {},
       {"scenes/s.json:1: /format: expected the format version 1 or older, found 2 (the file was written for a newer "
        "version of the game)"}},
      {"old format refused",
       "{\"format\": 0, \"objects\": []}",
       {},
       {"scenes/s.json:1: /format: expected the format version 1, found 0 (an old format that this game no longer "
        "reads)"}},
      {"format as text",
       "{\"format\": \"1\"}",
       {},
       {"scenes/s.json:1: /format: expected the format version 1 (a whole number), found \"1\""}},
      {"unknown keys at every level",
       R"({"format": 1, "object": [],
"objects": [{"name": "A", "posiiton": [0, 0, 0],
  "components": [{"type": "ContentProbe", "feilds": {}}]}]})",
       {},
       {"scenes/s.json:1: /object: expected a key of a scene file ($schema, format, objects, templates), found "
        "\"object\"",
        "scenes/s.json:2: /objects/0/posiiton: expected a key of an object (name, active, position, rotation, scale, "
        "components, children), found \"posiiton\"",
        "scenes/s.json:3: /objects/0/components/0/feilds: expected a key of a component (type, enabled, fields), found "
        "\"feilds\""}},
      {"duplicate key",
       "{\"format\": 1,\n\"objects\": [{\"name\": \"A\",\n\"name\": \"B\"}]}",
       {},
       {"scenes/s.json:3: /objects/0/name: expected each key once in an object, found \"name\" a second time"}},
      {"names",
       R"({"format": 1, "objects": [
  {"active": true},
  {"name": "a/b"},
  {"name": 7},
  {"name": "#Coin"},
  {"name": "Row[1]"}]})",
       {},
       {"scenes/s.json:2: /objects/0/name: expected a name, found nothing",
        "scenes/s.json:3: /objects/1/name: expected a name without '/' (paths use it between names), found \"a/b\"",
        "scenes/s.json:4: /objects/2/name: expected a name (a string), found 7",
        "scenes/s.json:5: /objects/3/name: expected a name that does not start with '#' (paths to templates do), found "
        "\"#Coin\"",
        "scenes/s.json:6: /objects/4/name: expected a name that does not end with ']' (paths use name[k]), found "
        "\"Row[1]\""}},
      {"transforms",
       R"({"format": 1, "objects": [{"name": "A",
  "position": [1, 2],
  "rotation": "up",
  "scale": [1, "x", 1],
  "active": 1}]})",
       {},
       {"scenes/s.json:2: /objects/0/position: expected an array of 3 numbers [x, y, z], found [1,2]",
        "scenes/s.json:3: /objects/0/rotation: expected an array of 3 angles in degrees [x, y, z], found \"up\"",
        "scenes/s.json:4: /objects/0/scale/1: expected a number, found \"x\"",
        "scenes/s.json:5: /objects/0/active: expected true or false, found 1"}},
      {"component types",
       R"({"format": 1, "objects": [{"name": "A", "components": [
  {"type": "Papr"},
  {"type": "ContentSoft"},
  {"type": "Collider"},
  {"fields": {}},
  "ContentProbe"]}]})",
       {},
       {"scenes/s.json:2: /objects/0/components/0/type: expected a registered component type, found \"Papr\"",
        "scenes/s.json:3: /objects/0/components/1/type: expected a component type, found \"ContentSoft\" (an asset type)",
        "scenes/s.json:4: /objects/0/components/2/type: expected a component type that can be placed, found "
        "\"Collider\" (it is abstract)",
        "scenes/s.json:5: /objects/0/components/3/type: expected a component type, found nothing",
        "scenes/s.json:6: /objects/0/components/4: expected a component {\"type\": ..., \"fields\": {...}}, found "
        "\"ContentProbe\""}},
      {"field values",
       R"({"format": 1, "objects": [{"name": "A", "components": [{"type": "ContentProbe", "fields": {
  "sped": 1,
  "speed": "fast",
  "count": 2.5,
  "tint": [2, 0, 0],
  "values": [1, "two"]}}]}]})",
       {},
       {"scenes/s.json:2: /objects/0/components/0/fields/sped: expected a field of ContentProbe (speed, count, label, "
        "flag, offset, tint, other, peer, recipe, values, onFire, onValue), found \"sped\"",
        "scenes/s.json:3: /objects/0/components/0/fields/speed: expected a number, found \"fast\"",
        "scenes/s.json:4: /objects/0/components/0/fields/count: expected an integer, found 2.5",
        "scenes/s.json:5: /objects/0/components/0/fields/tint: expected colour channels from 0 to 1, found [2,0,0]",
        "scenes/s.json:6: /objects/0/components/0/fields/values/1: expected an integer, found \"two\""}},
      {"references that lead nowhere",
       R"({"format": 1,
"objects": [{"name": "A", "children": [{"name": "B"}, {"name": "B"}], "components": [{"type": "ContentProbe", "fields": {
  "other": "A/C",
  "peer": "A/B"}}]},
  {"name": "D", "components": [{"type": "ContentProbe", "fields": {
  "other": "A/B[2]",
  "peer": "#Coin"}}]},
  {"name": "E", "components": [{"type": "ContentProbe", "fields": {
  "other": "A/B[x]",
  "peer": 5}}]}]})",
       {},
       {"scenes/s.json:3: /objects/0/components/0/fields/other: expected a path to an object of this scene, found "
        "\"A/C\" (no object \"C\" under \"A\")",
        "scenes/s.json:4: /objects/0/components/0/fields/peer: expected an object with a ContentProbe component, found "
        "\"A/B\" (it has no components)",
        "scenes/s.json:6: /objects/1/components/0/fields/other: expected a path to an object of this scene, found "
        "\"A/B[2]\" (only 2 objects named \"B\" under \"A\")",
        "scenes/s.json:7: /objects/1/components/0/fields/peer: expected a path to an object with a ContentProbe "
        "component, found \"#Coin\" (no object \"Coin\" among the templates)",
        "scenes/s.json:9: /objects/2/components/0/fields/other: expected a path to an object of this scene, found "
        "\"A/B[x]\" (\"B[x]\" is neither a name nor name[k])",
        "scenes/s.json:10: /objects/2/components/0/fields/peer: expected an object path or null, found 5"}},
      {"listeners",
       R"({"format": 1, "objects": [{"name": "A", "components": [{"type": "ContentProbe", "fields": {"onFire": [
  {"target": "A", "type": "ContentProbe", "op": "Jump"},
  {"target": "A", "type": "Probe", "op": "Hit"},
  {"type": "ContentProbe", "op": "Hit"},
  {"target": "A", "type": "ContentProbe", "op": "Hit", "arg": 1},
  {"target": "A", "type": "ContentProbe", "op": "Add"},
  {"target": "Nobody", "type": "ContentProbe", "op": "Hit", "when": 1}]}}]}]})",
       {},
       {"scenes/s.json:2: /objects/0/components/0/fields/onFire/0/op: expected an operation of ContentProbe (Hit, "
        "Add, Count, Name, Flag, Pick), found \"Jump\"",
        "scenes/s.json:3: /objects/0/components/0/fields/onFire/1/type: expected a registered component type, found "
        "\"Probe\"",
        "scenes/s.json:4: /objects/0/components/0/fields/onFire/2/target: expected a string, found nothing",
        "scenes/s.json:5: /objects/0/components/0/fields/onFire/3/arg: expected no argument: ContentProbe.Hit takes "
        "none, found 1",
        "scenes/s.json:6: /objects/0/components/0/fields/onFire/4/arg: expected a constant argument (float) for "
        "ContentProbe.Add, found nothing",
        "scenes/s.json:7: /objects/0/components/0/fields/onFire/5/when: expected one of the listener keys target, "
        "type, op, arg, found \"when\"",
        "scenes/s.json:7: /objects/0/components/0/fields/onFire/5/target: expected a path to an object with a "
        "ContentProbe component, found \"Nobody\" (no object \"Nobody\" at the top of the scene)"}},
      {"assets by path",
       R"({"format": 1, "objects": [{"name": "A", "components": [{"type": "ContentProbe", "fields": {
  "recipe": "assets/none.json"}}, {"type": "ContentProbe", "fields": {
  "recipe": "assets/soft.json"}}, {"type": "ContentProbe", "fields": {
  "recipe": "../outside.json"}}, {"type": "ContentProbe", "fields": {
  "recipe": "assets\\recipe.json"}}]}]})",
       {{"assets/soft.json", R"({"format": 1, "type": "ContentSoft"})"}},
       {"scenes/s.json:2: /objects/0/components/0/fields/recipe: expected an existing asset file, found "
        "\"assets/none.json\" (no such file)",
        "scenes/s.json:3: /objects/0/components/1/fields/recipe: expected a ContentRecipe asset, found "
        "\"assets/soft.json\" (a ContentSoft)",
        "scenes/s.json:4: /objects/0/components/2/fields/recipe: expected a content-relative asset file path, found "
        "\"../outside.json\" ('..' in the path; write it from the content folder)",
        "scenes/s.json:5: /objects/0/components/3/fields/recipe: expected a content-relative asset file path, found "
        "\"assets\\\\recipe.json\" (write '/' between names, not '\\')"}},
      {"faults inside a used asset are the scene's faults too",
       R"({"format": 1, "objects": [{"name": "A", "components": [{"type": "ContentProbe", "fields": {
  "recipe": "assets/r.json"}}]}]})",
       {{"assets/r.json", R"({"format": 1, "type": "ContentRecipe", "fields": {
  "steps": ["assets/step.json"],
  "layer": {"soft": "assets/soft.json", "mask": "textures/none.png", "colour": [0, 0, 0]}}})"},
        {"assets/step.json", R"({"format": 1, "type": "ContentStep", "fields": {"order": "first"}})"},
        {"assets/soft.json", R"({"format": 1, "type": "ContentSoft", "fields": {"radius": true}})"}},
       {"assets/soft.json:1: /fields/radius: expected a number, found true",
        "assets/step.json:1: /fields/order: expected an integer, found \"first\"",
        "assets/r.json:3: /fields/layer/colour: expected a field of ContentLayer, found \"colour\"",
        "assets/r.json:3: /fields/layer/mask: expected a readable PNG texture, found \"textures/none.png\" (no such "
        "file)"}},
      {"cycle between assets",
       R"({"format": 1, "objects": [{"name": "A", "components": [{"type": "ContentProbe", "fields": {
  "recipe": "assets/r.json"}}]}]})",
       {{"assets/r.json", R"({"format": 1, "type": "ContentRecipe", "fields": {"steps": ["assets/a.json"]}})"},
        {"assets/a.json", R"({"format": 1, "type": "ContentStep", "fields": {"next": "assets/b.json"}})"},
        {"assets/b.json", "{\"format\": 1, \"type\": \"ContentStep\",\n \"fields\": {\"next\": \"assets/a.json\"}}"}},
       {"assets/b.json:2: /fields/next: expected an asset that does not lead back to itself, found \"assets/a.json\" "
        "(assets/a.json -> assets/b.json -> assets/a.json)"}},
      {"asset files",
       R"({"format": 1, "objects": [{"name": "A", "components": [
  {"type": "ContentProbe", "fields": {"recipe": "assets/r1.json"}},
  {"type": "ContentProbe", "fields": {"recipe": "assets/r2.json"}},
  {"type": "ContentProbe", "fields": {"recipe": "assets/r3.json"}}]}]})",
       {{"assets/r1.json", R"({"format": 1, "type": "Recipe"})"},
        {"assets/r2.json", R"({"format": 1, "type": "ContentProbe", "fields": {}})"},
        {"assets/r3.json", R"({"format": 1, "kind": "ContentRecipe", "fields": []})"}},
       {"assets/r1.json:1: /type: expected a registered asset type, found \"Recipe\"",
        "assets/r2.json:1: /type: expected an asset type, found \"ContentProbe\" (a component type)",
        "assets/r3.json:1: /kind: expected a key of an asset file ($schema, format, type, fields), found \"kind\"",
        "assets/r3.json:1: /type: expected an asset type, found nothing"}},
      {"misspelt names that the game would only log",
       R"({"format": 1, "objects": [
  {"name": "A", "components": [{"type": "Animator", "fields": {"defaultState": "Flyy",
    "states": [{"name": "Fly", "events": [{"time": 1, "op": "Nope"}, {"time": 1, "path": "B", "op": "Play"}]},
               {"name": "Land"}]}}]},
  {"name": "Go", "components": [{"type": "Button", "fields": {"onClick": [
    {"target": "A", "type": "Animator", "op": "Play", "arg": "Lnad"},
    {"target": "A", "type": "Animator", "op": "Play", "arg": "Land"}]}}]}]})",
       {},
       {"scenes/s.json:2: /objects/0/components/0/fields/defaultState: expected the name of one of the Animator's "
        "states, found \"Flyy\"",
        "scenes/s.json:3: /objects/0/components/0/fields/states/0/events/0/op: expected an operation of the event's "
        "component (no operation 'Nope' on 'A'), found \"Nope\"",
        "scenes/s.json:3: /objects/0/components/0/fields/states/0/events/1/path: expected an object below the "
        "animated one (no object 'B'), found \"B\"",
        "scenes/s.json:6: /objects/1/components/0/fields/onClick/0/arg: expected a state of the target Animator (Fly, "
        "Land), found \"Lnad\""}},
      {"meshes that would draw nothing",
       R"({"format": 1, "objects": [{"name": "A", "components": [
  {"type": "MeshDisplay", "fields": {"mesh": "backdrop"}},
  {"type": "MeshDisplay", "fields": {"mesh": "box 1 2"}},
  {"type": "MeshDisplay", "fields": {"mesh": "meshes/broken.obj"}},
  {"type": "MeshDisplay", "fields": {"mesh": "can"}},
  {"type": "BlendShapeMesh", "fields": {"mesh": "quad 2 2", "shapes": ["quad 2 1", "quad -1 1"]}}]}]})",
       {{"meshes/broken.obj", "v 0 0 0\nf 1 2 3\n"}, {"meshes/can.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"}},
       {"scenes/s.json:2: /objects/0/components/0/fields/mesh: expected a mesh: a primitive (quad W H, box X Y Z, "
        "cylinder R H, sphere R) or a mesh file of the content, found \"backdrop\" (meshes/backdrop.obj: mesh file "
        "not found)",
        "scenes/s.json:3: /objects/0/components/1/fields/mesh: expected a mesh: a primitive (quad W H, box X Y Z, "
        "cylinder R H, sphere R) or a mesh file of the content, found \"box 1 2\" (mesh 'box 1 2': expected box X Y Z)",
        "scenes/s.json:4: /objects/0/components/2/fields/mesh: expected a mesh: a primitive (quad W H, box X Y Z, "
        "cylinder R H, sphere R) or a mesh file of the content, found \"meshes/broken.obj\" (meshes/broken.obj: face "
        "of shape '' names a vertex that does not exist)",
        "scenes/s.json:6: /objects/0/components/4/fields/shapes/1: expected a mesh: a primitive (quad W H, box X Y Z, "
        "cylinder R H, sphere R) or a mesh file of the content, found \"quad -1 1\" (mesh 'quad -1 1': size '-1' is "
        "not a positive number)"}},
      {"asset files cannot refer to scene objects",
       R"({"format": 1, "objects": [{"name": "A", "components": [{"type": "ContentProbe", "fields": {"recipe": "assets/r.json"}}]}]})",
       {{"assets/r.json", R"({"format": 1, "type": "ContentRecipe", "fields": {"steps": ["assets/a.json"], "title": 3}})"},
        {"assets/a.json", R"({"format": 1, "type": "ContentStep", "fields": {"spot": "A"}})"}},
       {"assets/a.json:1: /fields/spot: expected an asset, a texture or a plain value (asset files cannot refer to "
        "scene objects), found \"A\"",
        "assets/r.json:1: /fields/title: expected a string, found 3"}},
  };
}

// Carries no state of its own; it exists to bind the Case parameter type to a suite name. TEST_P
// and INSTANTIATE_TEST_SUITE_P must both use this name, or the table is not run against the test
// body.
class SceneFaults : public ::testing::TestWithParam<Case> {};

// Runs once per table row. The checks are EXPECT and not ASSERT, so a wrong fault text still lets
// the two checks on the emptied scene run and report in the same go.
TEST_P(SceneFaults, GiveExactLines) {
  // A reference is enough here, since gtest keeps the parameter alive for as long as the test
  // runs.
  const Case& c = GetParam();
  // Built anew for each row, so files put by one case cannot satisfy a reference in another.
  // "assets/r.json" appears in several rows with different texts.
  ContentFixture fx;
  fx.Put("scenes/s.json", c.scene);
  // The further files have to be in place before Build, because a path to a file not yet put would
  // give a "no such file" fault instead of the one the row is about. The map hands them over
  // sorted by path, not in the order written in the row.
  for (auto& [path, text] : c.files) fx.Put(path, text);
  std::vector<std::string> got = fx.Build();
  // Compares whole lines, unlike a search for a part of the text, so a changed wording, a changed
  // list of allowed keys or an extra fault shows up here. The rows quote the fields and operations
  // of ContentProbe by name, which means that a change to those lists has to be carried over into
  // the table.
  EXPECT_EQ(got, c.faults);
  // A scene with faults is left empty.
  EXPECT_TRUE(fx.scene->roots().empty());
  // Looks at components apart from the root objects. One bad value is enough to keep everything
  // out: in "meshes that would draw nothing" the fourth component, with mesh "can", gives no
  // fault, and still it must not remain in the scene.
  EXPECT_EQ(fx.scene->ComponentCount(), 0u);
}

// ValuesIn copies the rows into storage of its own, so the temporary vector returned by SceneCases
// may go away. The full test name has the form Table/SceneFaults.GiveExactLines/bad_literal, which
// is what a test filter has to match.
INSTANTIATE_TEST_SUITE_P(Table, SceneFaults, ::testing::ValuesIn(SceneCases()),
                         [](const ::testing::TestParamInfo<Case>& param) {
                           // Without this generator gtest would number the rows, and inserting one
                           // would rename those after it. Only ASCII letters, digits and
                           // underscores are allowed in such a name, hence the replacement.
                           std::string n;
                           // Stops at the terminating zero. The cast to unsigned char matters
                           // because std::isalnum is undefined for negative values other than EOF,
                           // which a plain char may hold for a non-ASCII byte. "syntax error with
                           // its place" comes out as syntax_error_with_its_place.
                           for (const char* p = param.param.name; *p; ++p)
                             n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return n;
                         });

// Nested input must end in an ordinary fault line and not in a stack that grows with the file. The
// one line expected also shows that the loader stops at the limit and does not go on to complain
// about the shape of the objects.
TEST(ContentFaults, NestingTooDeepIsRefusedNotRecursed) {
  ContentFixture fx;
  // The brackets are balanced, so depth is what stops the reading and not bad syntax. The text
  // before the first '[' is 25 characters long, which puts that bracket at column 26. The outer
  // object is level 1 and the first array level 2, so the 128th bracket opens level 129, one more
  // than allowed, at column 26 + 127 = 153.
  std::string deep = "{\"format\": 1, \"objects\": " + std::string(200, '[') + std::string(200, ']') + "}";
  fx.Put("scenes/s.json", deep);
  // The inner parentheses keep the braced list together as one macro argument. The preprocessor
  // does not treat braces as grouping, so a second fault, with its comma, would otherwise be taken
  // for another argument.
  EXPECT_EQ(fx.Build(), (std::vector<std::string>{
                            "scenes/s.json:1: /objects/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/"
                            "0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/"
                            "0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/"
                            "0/0/0/0: expected arrays and objects nested at most 128 deep, found deeper nesting at "
                            "column 153"}));
}

// Covers the list of scenes itself, which is read by Content::Open before any scene is built. Open
// has two results that must be looked at apart: the returned pointer tells whether the content can
// be used, and the faults tell what is wrong with it. Both can be set at once.
TEST(ContentFaults, BuildListFaults) {
  struct BuildCase {
    std::string text;
    // Whether Open returns content despite the faults. Text that cannot be read, an empty scene
    // list and a missing one give null; the last row has a good entry at index 0 and stays usable
    // although four other things in it are refused or unknown.
    bool usable;
    std::vector<std::string> faults;
  };
  // The last row again shows two faults on one line: "extra" is reported ahead of /scenes/4,
  // though it is written after it.
  const std::vector<BuildCase> cases = {
      {"", false, {"build.json:1: expected '[', '{', or a literal, found end of input at column 1"}},
      {R"({"format": 1, "scenes": []})", false,
       {"build.json:1: /scenes: expected at least one scene file (index 0 is the boot scene), found []"}},
      {R"({"format": 1})", false,
       {"build.json:1: /scenes: expected an array of scene files, the boot scene first, found nothing"}},
      {R"({"format": 1, "scenes": ["scenes/s.json",
  "scenes/missing.json",
  "other/s.json",
  7,
  "/abs.json"], "extra": 1})",
       true,
       {"build.json:2: /scenes/1: expected an existing scene file, found \"scenes/missing.json\" (no such file)",
        "build.json:3: /scenes/2: expected a scene whose name (its file name without extension) no other scene of the "
        "list has, found \"other/s.json\" (scene 0 is also named \"s\")",
        "build.json:4: /scenes/3: expected a scene file path, found 7",
        "build.json:5: /extra: expected a key of the build list ($schema, format, scenes), found \"extra\"",
        "build.json:5: /scenes/4: expected a content-relative scene file path, found \"/abs.json\" (an absolute path; "
        "write it from the content folder)"}},
  };
  // Each pass makes its own files and its own fault list, so nothing is carried from one row to
  // the next. The failure messages add the row's text, since these cases have no name.
  for (const BuildCase& c : cases) {
    auto files = std::make_shared<MemoryFiles>();
    files->Put("build.json", c.text);
    // Both scene files are put for each row, so in the last row "other/s.json" is refused for its
    // name and not for being absent. Its file name without extension is "s", the same as that of
    // scene 0.
    files->Put("scenes/s.json", R"({"format": 1})");
    files->Put("other/s.json", R"({"format": 1})");
    std::vector<ContentFault> faults;
    auto content = Content::Open(files, faults);
    EXPECT_EQ(content != nullptr, c.usable) << c.text;
    EXPECT_EQ(Lines(faults), c.faults) << c.text;
    // Faulty entries keep their place, so build indices stay what the author wrote.
    if (content) {
      // The usable row lists five entries, of which one is good and four are refused, and the
      // count stays 5. The number is fixed here, so a further usable row with another length needs
      // its own expected count.
      EXPECT_EQ(content->ScenePaths().size(), 5u);
    }
  }
  // A missing build list is a different case from the empty text in the table: with no file there
  // is no line to name, so the expected text starts with "build.json:" and not "build.json:1:".
  auto empty = std::make_shared<MemoryFiles>();
  std::vector<ContentFault> faults;
  EXPECT_EQ(Content::Open(empty, faults), nullptr);
  EXPECT_EQ(Lines(faults),
            std::vector<std::string>{"build.json: expected the build list of the content folder, found nothing (no such file)"});
}

// Loads an asset by path with the wanted type as the template argument, with no scene field in
// between. A wrong type is therefore reported at /type in the asset's own file, whereas the
// "assets by path" row reports it at the scene field that holds the path.
TEST(ContentFaults, AssetLoadedDirectlyNamesItsOwnFile) {
  ContentFixture fx;
  fx.Put("assets/soft.json", "{\"format\": 1,\n \"type\": \"ContentSoft\"}");
  EXPECT_EQ(fx.LoadFaults<ContentRecipe>("assets/soft.json"),
            std::vector<std::string>{"assets/soft.json:2: /type: expected a ContentRecipe asset, found \"ContentSoft\""});
  // With no file to read there is neither a line nor a JSON pointer, only the path asked for.
  EXPECT_EQ(fx.LoadFaults<ContentRecipe>("assets/gone.json"),
            std::vector<std::string>{"assets/gone.json: expected an asset file, found nothing (no such file)"});
  // The same file passes when asked for as the type it declares, even after the refused load
  // above. It also shows that an asset may leave out "fields" altogether.
  EXPECT_TRUE(fx.LoadFaults<ContentSoft>("assets/soft.json").empty());
}

// A product priced below nothing would be handed over for free: refused, naming the file.
TEST(ContentFaults, ANegativeShopPriceIsRefused) {
  // The material and the picture that the product refers to are put first, so both references
  // resolve and the price is the one thing left that can be at fault.
  ContentFixture fx;
  fx.Put("materials/m.json", R"({"format": 1, "type": "Material"})");
  fx.Put("pictures/p.png", fuzz::TinyPng());
  // The values sit around the limit: -1 is just below it, 0 is the lowest accepted price, and 5 is
  // an ordinary one.
  for (int price : {-1, 0, 5}) {
    // Content the fixture still holds is released before G.json is rewritten, so no pass keeps
    // hold of an object opened while the file carried another price.
    fx.content.reset();
    fx.Put("resources/Shop/Ground/G.json", "{\"format\": 1, \"type\": \"ProductMaterial\",\n \"fields\": {\"product\": "
                                           "\"materials/m.json\", \"image\": \"pictures/p.png\",\n  \"price\": " +
                                               std::to_string(price) + "}}");
    // This scene has no objects and does not mention G.json. The fault has to come from CheckAll
    // looking at the product itself, not from a scene that uses it.
    fx.Put("scenes/s.json", R"({"format": 1})");
    std::vector<std::string> lines = Lines(fx.Open().CheckAll());
    if (price < 0) {
      // The text ends in a fixed "found -1", which fits because -1 is the only negative price in
      // the loop. Another one would need its own text.
      EXPECT_EQ(lines, std::vector<std::string>{
                           "resources/Shop/Ground/G.json:3: /fields/price: expected a price of 0 or more coins, found -1"});
    } else {
      // Reading lines[0] is fine here although lines is normally empty: gtest evaluates the
      // streamed message only when the check fails, and then there is at least one line.
      EXPECT_TRUE(lines.empty()) << price << ": " << lines[0];
    }
  }
}

}  // namespace
}  // namespace sf
