#pragma once
// Small types the content tests load: a component with one field of every kind and
// operations of every argument kind, and a few assets that refer to each other.
#include <memory>
#include <string>
#include <vector>

#include "platform/reflect/asset.h"
#include "platform/paint/texture_ref.h"
#include "platform/core/events.h"
#include "platform/core/object.h"

namespace sf {

class ContentSoft : public Asset {
 public:
  float opacity = 0;
  float radius = 0;
  float hardness = 0;
};

struct ContentLayer {
  Color color = Color::Black();
  std::shared_ptr<ContentSoft> soft;
  TextureRef mask;
};

// Steps may point at a next step, so that cycles can be authored.
class ContentStep : public Asset {
 public:
  std::shared_ptr<ContentStep> next;
  int32_t order = 0;
  Ref<GameObject> spot;  // assets cannot fill this: it names a scene object
};

class ContentRecipe : public Asset {
 public:
  std::string title;
  std::vector<std::shared_ptr<ContentStep>> steps;
  ContentLayer layer;
};

class ContentProbe : public Component {
 public:
  float speed = 1.5f;
  int32_t count = 3;
  std::string label = "probe";
  bool flag = false;
  Vec3 offset{0, 1, 0};
  Color tint = Color::White();
  Ref<GameObject> other;
  Ref<ContentProbe> peer;
  std::shared_ptr<ContentRecipe> recipe;
  std::vector<int32_t> values;
  EventList<> onFire;
  EventList<float> onValue;

  // What the operations were called with, in order, e.g. "Add 2.5".
  std::vector<std::string> calls;
  bool otherLiveOnCreate = false;

  void OnCreate() override { otherLiveOnCreate = other.Live(); }
  void Hit() { calls.push_back("Hit"); }
  void Add(float v) { calls.push_back("Add " + Num(v)); }
  void Count(int32_t v) { calls.push_back("Count " + std::to_string(v)); }
  void Name(const std::string& v) { calls.push_back("Name " + v); }
  void Flag(bool v) { calls.push_back(std::string("Flag ") + (v ? "true" : "false")); }
  void Pick(GameObject* o) { calls.push_back("Pick " + (o ? o->Path() : std::string("null"))); }

 private:
  static std::string Num(float v);
};

}  // namespace sf
