// Renderer state: material slots and per-renderer colours, blend-shape weights, displays.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "platform/reflect/reflect.h"
#include "platform/ui/display.h"
#include "tests/platform/recorder.h"

namespace sftest {
namespace {

using sf::Color;
using sf::Material;

// Makes a new object each time. The tests compare shared pointers, which are equal only for the
// same material, not for equal colours.
std::shared_ptr<Material> Mat(const char* name, Color c) {
  auto m = std::make_shared<Material>();
  m->name = name;
  m->color = c;
  return m;
}

struct RenderTest : EngineTest, ::testing::Test {
  sf::Scene* s = nullptr;
  void SetUp() override { s = &BootWith([](sf::Scene&) {}); }
};

TEST_F(RenderTest, MaterialSlots) {
  auto a = Mat("a", Color::White()), b = Mat("b", Color::Black()), c = Mat("c", {0, 1, 0, 1});
  auto* r = s->CreateObject("Table")->AddComponent<sf::MeshDisplay>();
  r->materials = {a, b};
  EXPECT_TRUE(r->SetMaterial(1, c));
  EXPECT_EQ(r->materials, (std::vector<std::shared_ptr<Material>>{a, c}));
  // 2 is one past the last slot. A refused call returns false and does not grow the list; reading
  // such a slot gives null.
  for (int slot : {-1, 2, std::numeric_limits<int>::max()}) {
    EXPECT_FALSE(r->SetMaterial(slot, b)) << slot;
    EXPECT_EQ(r->GetMaterial(slot), nullptr);
  }
  EXPECT_EQ(r->materials, (std::vector<std::shared_ptr<Material>>{a, c}));
}

TEST_F(RenderTest, ColorStaysOnTheRenderer) {
  auto shared = Mat("can", Color::White());
  auto* one = s->CreateObject("One")->AddComponent<sf::MeshRenderer>();
  auto* two = s->CreateObject("Two")->AddComponent<sf::MeshRenderer>();
  one->materials = {shared};
  two->materials = {shared};
  EXPECT_TRUE(one->SetColor({1, 0, 0, 1}));
  EXPECT_EQ(one->GetColor(), (Color{1, 0, 0, 1}));
  // SetColor changes one renderer only. If it wrote to the shared material, Two would turn red as
  // well.
  EXPECT_EQ(two->GetColor(), Color::White());
  EXPECT_EQ(shared->color, Color::White());
  // A new material in the slot brings its own colour.
  EXPECT_TRUE(one->SetMaterial(0, Mat("blue", {0, 0, 1, 1})));
  EXPECT_EQ(one->GetColor(), (Color{0, 0, 1, 1}));

  auto* bare = s->CreateObject("Bare")->AddComponent<sf::MeshRenderer>();
  // With no material there is no slot to colour, so the call is refused and the colour reads as
  // white.
  EXPECT_FALSE(bare->SetColor({1, 0, 0, 1}));
  EXPECT_EQ(bare->GetColor(), Color::White());
}

TEST_F(RenderTest, BlendShapeWeights) {
  auto* m = s->CreateObject("Paper")->AddComponent<sf::BlendShapeMesh>();
  m->weights = {10, 20};
  // 0 is a valid weight and also what an out-of-range read returns, so only the result of
  // SetBlendShapeWeight tells the two apart.
  EXPECT_TRUE(m->SetBlendShapeWeight(0, 0));
  EXPECT_EQ(m->GetBlendShapeWeight(0), 0);
  for (int index : {-1, 2}) {
    EXPECT_FALSE(m->SetBlendShapeWeight(index, 50)) << index;
    EXPECT_EQ(m->GetBlendShapeWeight(index), 0);
  }
  // Index 1 exists, so this refusal is about the value; the old weight of 20 stays.
  EXPECT_FALSE(m->SetBlendShapeWeight(1, std::numeric_limits<float>::quiet_NaN()));
  EXPECT_EQ(m->weights, (std::vector<float>{0, 20}));
}

TEST_F(RenderTest, DisplaysShowWhileSwitchedOn) {
  auto* o = s->CreateObject("Cell");
  auto* mesh = o->AddComponent<sf::MeshDisplay>();
  auto* sprite = o->AddComponent<sf::SpriteDisplay>();
  // A mesh display counts as visible even without materials, while a sprite display first needs a
  // sprite with a texture.
  EXPECT_TRUE(mesh->visible());
  EXPECT_FALSE(sprite->visible());  // nothing to show yet
  sprite->SetSprite({"preview.png", std::make_shared<const sf::Texture>(2, 2)});
  EXPECT_TRUE(sprite->visible());
  mesh->SetEnabled(false);
  EXPECT_FALSE(mesh->visible());
  // The sprite display itself is still enabled, but visible also depends on its object being
  // active.
  o->SetActive(false);
  EXPECT_FALSE(sprite->visible());
}

TEST(RenderRegistry, Kinds) {
  const auto& reg = sf::Registry::Get();
  const sf::TypeInfo* mat = reg.Find("Material");
  ASSERT_NE(mat, nullptr);
  EXPECT_EQ(mat->kind, sf::TypeKind::Asset);
  EXPECT_NE(mat->FindField("color"), nullptr);
  EXPECT_NE(mat->FindField("texture"), nullptr);
  for (const char* t : {"MeshDisplay", "BlendShapeMesh"}) {
    const sf::TypeInfo* info = reg.Find(t);
    ASSERT_NE(info, nullptr) << t;
    EXPECT_TRUE(info->IsA(*reg.Find("MeshRenderer"))) << t;
    // The derived types must offer the base renderer's materials field under their own names as
    // well.
    EXPECT_NE(info->FindField("materials"), nullptr) << t;
  }
  EXPECT_NE(reg.Find("BlendShapeMesh")->FindField("weights"), nullptr);
  EXPECT_NE(reg.Find("SpriteDisplay")->FindField("sprite"), nullptr);
}

}  // namespace
}  // namespace sftest
