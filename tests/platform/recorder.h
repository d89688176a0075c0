#pragma once
// A component that writes every lifecycle moment it sees to one shared log, as
// "Name.OnEnable", so a test can compare the order of what happened with a table. Hooks let a
// test act from inside a moment (deactivate something in Start, load a scene in Update, ...).
#include <functional>
#include <string>
#include <vector>

#include "platform/physics/contacts.h"
#include "platform/core/engine.h"
#include "platform/core/events.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"
#include "platform/store/store.h"

namespace sftest {

// The one log of the running test; the fixture clears it.
inline std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}
inline void Note(const std::string& line) { Log().push_back(line); }
inline std::vector<std::string> TakeLog() {
  std::vector<std::string> out;
  out.swap(Log());
  return out;
}

// Notes a line when it goes out of scope: shows that a routine's frame was destroyed.
struct Ender {
  std::string line;
  ~Ender() { Note(line); }
};

class Recorder : public sf::Component {
 public:
  using Hook = std::function<void(Recorder&)>;
  // Authored: the name in the log; the object's name when empty.
  std::string label;
  // Authored references, so copies can show where their references point.
  sf::Ref<sf::GameObject> target;
  sf::Ref<Recorder> peer;
  sf::EventList<> onPing;
  bool logUpdates = true;

  Hook onCreate, onEnable, onDisable, onStart, onUpdate, onDestroy;

  std::string Name() const { return label.empty() ? gameObject().name() : label; }
  void Say(const std::string& what) const { Note(Name() + "." + what); }

  void OnCreate() override { Moment("OnCreate", onCreate); }
  void OnEnable() override { Moment("OnEnable", onEnable); }
  void OnDisable() override { Moment("OnDisable", onDisable); }
  void Start() override { Moment("Start", onStart); }
  void Update() override {
    if (logUpdates) Say("Update");
    if (onUpdate) onUpdate(*this);
  }
  void OnDestroy() override { Moment("OnDestroy", onDestroy); }
  void OnContactEnter(sf::Collider& other) override { Say("Enter " + other.gameObject().name()); }
  void OnContactStay(sf::Collider& other) override { Say("Stay " + other.gameObject().name()); }
  void OnContactExit(sf::Collider& other) override { Say("Exit " + other.gameObject().name()); }

  // Registered operations, for delayed calls and authored listeners.
  void Ping() { Say("Ping"); }
  void Pong() { Say("Pong"); }
  void TakeFloat(float v) { Say("Float " + Num(v)); }
  void TakeInt(int32_t v) { Say("Int " + std::to_string(v)); }
  void TakeBool(bool v) { Say(v ? "Bool true" : "Bool false"); }
  void TakeString(const std::string& v) { Say("String " + v); }
  void TakeObject(sf::GameObject* o) { Say("Object " + (o ? o->name() : std::string("null"))); }

  // Says "<name> <k>" before each wait; a negative wait is the end of the frame.
  sf::Routine Script(std::string name, std::vector<float> waits) {
    for (size_t k = 0; k < waits.size(); ++k) {
      Say(name + " " + std::to_string(k));
      if (waits[k] < 0) co_await sf::EndOfFrame{};
      else co_await sf::WaitForSeconds{waits[k]};
    }
    Say(name + " done");
  }
  // Runs until stopped; its local says when the routine's frame goes.
  sf::Routine Forever(std::string name) {
    Ender ender{Name() + "." + name + " ended"};
    for (;;) co_await sf::EndOfFrame{};
  }

  static std::string Num(float v) {
    std::string s = std::to_string(v);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  }

 private:
  void Moment(const char* what, const Hook& hook) {
    Say(what);
    if (hook) hook(*this);
  }
};

// An engine with a fixed 0.1 s frame (round numbers in timing tables) and an empty log.
struct EngineTest {
  sf::MemoryStore store;
  sf::Engine engine{store, std::make_unique<sf::FixedClock>(0.1f)};
  EngineTest() { Log().clear(); }
  ~EngineTest() { Log().clear(); }

  // Boots a one-scene build list.
  sf::Scene& BootWith(std::function<void(sf::Scene&)> build) {
    engine.SetBuildList({{"main", std::move(build)}});
    engine.Boot();
    TakeLog();
    return *engine.activeScene();
  }
  sf::Scene& scene() { return *engine.activeScene(); }
  Recorder* Add(const std::string& name, sf::GameObject* parent = nullptr) {
    return scene().CreateObject(name, parent)->AddComponent<Recorder>();
  }
};

}  // namespace sftest
