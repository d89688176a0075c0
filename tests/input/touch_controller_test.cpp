#include "input/touch_controller.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/core/engine.h"
#include "platform/store/store.h"
#include "platform/ui/layout.h"
#include "platform/ui/widgets.h"

namespace sf {
namespace {

constexpr float kDt = 0.25f;  // exact in binary, so press times compare exactly

Touch At(TouchPhase phase, Vec2 position = {}, Vec2 delta = {}) { return Touch{phase, position, delta}; }

// A level scene with one controller; every event is written down as it arrives, together
// with what the controller showed the listener at that moment.
struct TouchScene {
  MemoryStore store;
  Engine engine{store, std::make_unique<FixedClock>(kDt)};
  TouchController* controller = nullptr;
  std::vector<std::string> events;

  explicit TouchScene(int controllers = 1, std::function<void(Scene&)> more = nullptr) {
    engine.SetBuildList({{"level", [controllers, more](Scene& s) {
                            for (int i = 0; i < controllers; ++i)
                              s.CreateObject("Touch" + std::to_string(i))->AddComponent<TouchController>();
                            if (more) more(s);
                          }}});
    engine.Boot();
    controller = TouchController::Instance();
    auto& ev = controller->touchEvents;
    ev.onBeganTouchEvent.AddListener(nullptr, "Began", [this] {
      events.push_back("began pt=" + std::to_string(controller->pressTime()) +
                       " x=" + std::to_string(controller->touch().position.x));
    });
    ev.onHoldEvent.AddListener(nullptr, "Hold", [this](float t) { events.push_back("hold " + std::to_string(t)); });
    ev.onEndTouchEvent.AddListener(nullptr, "End", [this](float t) { events.push_back("end " + std::to_string(t)); });
  }
  // One frame with these fingers on the screen.
  void Frame(std::vector<Touch> touches) {
    engine.input().SetTouches(std::move(touches));
    engine.Frame();
  }
  std::vector<std::string> Take() { return std::exchange(events, {}); }
};

std::string F(float v) { return std::to_string(v); }

TEST(TouchController, ATouchRaisesBeganHoldsAndEndWithThePressTime) {
  TouchScene s;
  struct Row {
    std::vector<Touch> touches;
    std::vector<std::string> events;
    bool isTouch;
    float pressTime;
    bool canMove;
  };
  const std::vector<Row> rows{
      {{}, {}, false, 0, false},
      {{At(TouchPhase::Began, {7, 1})}, {"began pt=" + F(0) + " x=" + F(7)}, true, 0, false},
      {{At(TouchPhase::Moved)}, {"hold " + F(0.25f)}, true, 0.25f, false},  // equals the frame time
      {{At(TouchPhase::Stationary)}, {"hold " + F(0.5f)}, true, 0.5f, true},
      {{At(TouchPhase::Moved)}, {"hold " + F(0.75f)}, true, 0.75f, true},
      {{At(TouchPhase::Ended)}, {"end " + F(0.75f)}, true, 0.75f, true},  // the end adds nothing
      {{}, {}, false, 0.75f, false},                                       // kept until the next touch
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    s.Frame(rows[i].touches);
    EXPECT_EQ(s.Take(), rows[i].events) << "frame " << i;
    EXPECT_EQ(s.controller->isTouch(), rows[i].isTouch) << "frame " << i;
    EXPECT_EQ(s.controller->pressTime(), rows[i].pressTime) << "frame " << i;
    EXPECT_EQ(s.controller->canMove(), rows[i].canMove) << "frame " << i;
  }
  // The next touch's began listeners still see the last press time; the reset follows them.
  s.Frame({At(TouchPhase::Began, {3, 0})});
  EXPECT_EQ(s.Take(), std::vector<std::string>{"began pt=" + F(0.75f) + " x=" + F(3)});
  EXPECT_EQ(s.controller->pressTime(), 0.0f);
}

TEST(TouchController, BeganThenEndedGivesPressTimeZero) {
  TouchScene s;
  s.Frame({At(TouchPhase::Began)});
  s.Frame({At(TouchPhase::Ended)});
  EXPECT_EQ(s.Take().back(), "end " + F(0));
}

TEST(TouchController, ATouchOnTheScenesFirstFrameIsDispatched) {
  TouchScene s;  // booted, no frame run yet
  s.Frame({At(TouchPhase::Began, {7, 0})});
  s.Frame({At(TouchPhase::Moved, {7, 0})});
  EXPECT_EQ(s.Take(), (std::vector<std::string>{"began pt=" + F(0) + " x=" + F(7), "hold " + F(0.25f)}));
}

TEST(TouchController, OnlyTheFirstFingerIsDispatched) {
  TouchScene s;
  s.Frame({At(TouchPhase::Began, {1, 0}), At(TouchPhase::Began, {2, 0})});
  s.Frame({At(TouchPhase::Moved, {1, 0}), At(TouchPhase::Ended, {2, 0})});
  EXPECT_EQ(s.Take(), (std::vector<std::string>{"began pt=" + F(0) + " x=" + F(1), "hold " + F(0.25f)}));
  EXPECT_EQ(s.controller->touch().position.x, 1.0f);
  // The first finger lifts while the second stays: the platform lists the second first, and
  // its frames are holds that keep counting from the first finger's press time.
  s.Frame({At(TouchPhase::Ended, {1, 0}), At(TouchPhase::Stationary, {2, 0})});
  s.Frame({At(TouchPhase::Moved, {2, 0})});
  EXPECT_EQ(s.Take(), (std::vector<std::string>{"end " + F(0.25f), "hold " + F(0.5f)}));
  EXPECT_TRUE(s.controller->isTouch());
  EXPECT_EQ(s.controller->touch().position.x, 2.0f);
}

TEST(TouchController, ACancelledTouchRaisesNoEnd) {
  TouchScene s;
  s.Frame({At(TouchPhase::Began)});
  s.Frame({At(TouchPhase::Moved)});
  s.Frame({At(TouchPhase::Cancelled)});
  EXPECT_TRUE(s.controller->isTouch());
  s.Frame({});
  EXPECT_EQ(s.Take(), (std::vector<std::string>{"began pt=" + F(0) + " x=" + F(0), "hold " + F(0.25f)}));
  EXPECT_FALSE(s.controller->isTouch());
  EXPECT_EQ(s.controller->pressTime(), 0.25f);
}

TEST(TouchController, PcModePollsNothing) {
  TouchScene s;
  s.controller->inputType = InputType::pc;
  s.engine.input().SetMousePosition({40, 30});
  s.Frame({At(TouchPhase::Began, {5, 5}, {1, 2})});
  s.Frame({At(TouchPhase::Moved, {5, 5}, {1, 2})});
  EXPECT_TRUE(s.Take().empty());
  EXPECT_FALSE(s.controller->isTouch());
  EXPECT_EQ(s.controller->touch().position, (Vec2{}));
  EXPECT_EQ(s.controller->getTouchPosition(), (Vec3{}));
  EXPECT_EQ(s.controller->activePosition(), (Vec3{40, 30, 0}));
  // A value outside the enumeration answers the zero vector.
  s.controller->inputType = static_cast<InputType>(7);
  EXPECT_EQ(s.controller->activePosition(), (Vec3{}));
  EXPECT_EQ(s.controller->getTouchPosition(), (Vec3{}));
}

TEST(TouchController, MobileReadsTheTouchPositionAndMovement) {
  TouchScene s;
  s.Frame({At(TouchPhase::Began, {10, 20}, {0, 0})});
  s.Frame({At(TouchPhase::Moved, {13, 24}, {3, 4})});
  EXPECT_EQ(s.controller->activePosition(), (Vec3{13, 24, 0}));
  EXPECT_EQ(s.controller->getTouchPosition(), (Vec3{3, 4, 0}));
  EXPECT_EQ(s.controller->getTouchPosition(), (Vec3{3, 4, 0})) << "the mobile read changes nothing";
  const DeltaPosition& d = s.controller->deltaPosition;
  EXPECT_EQ(d.result, (Vec3{3, 4, 0}));
  EXPECT_EQ(d.firstTouch, (Vec3{13, 24, 0}));
  EXPECT_EQ(d.secondTouch, (Vec3{13, 24, 0}));
  // A new touch measures from the last position of the previous one.
  s.Frame({At(TouchPhase::Ended, {13, 24})});
  s.Frame({At(TouchPhase::Began, {20, 20})});
  EXPECT_EQ(d.result, (Vec3{7, -4, 0}));
}

TEST(TouchController, PcMovementTurnsAQuarterAtEveryRead) {
  TouchScene s;
  s.Frame({At(TouchPhase::Began, {3, 5})});  // stored movement (3, 5) from the origin
  s.controller->inputType = InputType::pc;
  for (Vec3 expected : {Vec3{5, -3, 0}, Vec3{3, 5, 0}, Vec3{-5, 3, 0}, Vec3{-3, -5, 0}, Vec3{5, -3, 0}})
    EXPECT_EQ(s.controller->getTouchPosition(), expected);
}

TEST(TouchController, ASecondControllerRemovesItself) {
  TouchScene s(2);
  Scene& scene = *s.engine.activeScene();
  EXPECT_EQ(TouchController::Instance(), scene.Find("Touch0")->GetComponent<TouchController>());
  EXPECT_EQ(scene.Find("Touch1")->GetComponent<TouchController>(), nullptr);
  EXPECT_NE(scene.Find("Touch1"), nullptr) << "its object stays";
  s.Frame({At(TouchPhase::Began)});
  EXPECT_EQ(s.Take().size(), 1u) << "one controller dispatches";
  // The next scene's controller takes the slot of the destroyed one.
  s.engine.LoadScene(0);
  s.engine.Frame();
  EXPECT_NE(TouchController::Instance(), nullptr);
  EXPECT_EQ(TouchController::Instance(),
            s.engine.activeScene()->Find("Touch0")->GetComponent<TouchController>());
}

TEST(TouchController, RegisteredForScenesAndBindings) {
  const TypeInfo* t = Registry::Get().Find("TouchController");
  ASSERT_NE(t, nullptr);
  for (const char* f : {"inputType", "touchEvents", "deltaPosition"}) EXPECT_NE(t->FindField(f), nullptr) << f;
  const TypeInfo* events = Registry::Get().Find("TouchEvents");
  ASSERT_NE(events, nullptr);
  for (const char* f : {"onBeganTouchEvent", "onHoldEvent", "onEndTouchEvent"})
    EXPECT_NE(events->FindField(f), nullptr) << f;
  EXPECT_EQ(events->FindField("onHoldEvent")->type, "event<float>");
  // An authored event may end the touch: it raises the end list with the press time.
  TouchScene s;
  s.Frame({At(TouchPhase::Began)});
  s.Frame({At(TouchPhase::Moved)});
  s.Take();
  const TypeInfo* owner = nullptr;
  const OpInfo* end = t->FindOp("InvokeEndTouch", &owner);
  ASSERT_NE(end, nullptr);
  CallOp(*s.controller, *end, *owner, ArgValue{});
  EXPECT_EQ(s.Take(), std::vector<std::string>{"end " + F(0.25f)});
}

// The interface's touches are not the game's: one that goes down on a button (or a panel)
// raises nothing and reads as no touch; a panel that comes up over a held touch ends it once.
TEST(TouchController, TouchesTheInterfaceTakesRaiseNothing) {
  GameObject* panel = nullptr;
  TouchScene s(1, [&](Scene& scene) {
    GameObject* canvas = scene.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    GameObject* button = scene.CreateObject("Button", canvas);
    button->AddComponent<Button>();
    button->AddComponent<UIRect>()->size = {200, 200};  // 100 x 100 pixels in the middle
    panel = scene.CreateObject("Panel", canvas);
    panel->AddComponent<Image>()->catchesTaps = true;
    panel->AddComponent<UIRect>()->size = {4000, 4000};
    panel->SetActive(false);
    GameObject* hint = scene.CreateObject("Hint", canvas);
    hint->AddComponent<Image>()->catchesTaps = false;  // only shows
    hint->AddComponent<UIRect>()->size = {200, 200};
    hint->SetLocalPosition({0, 400, 0});
  });
  const Vec2 onButton{270, 480}, beside{270, 100}, onHint{270, 680};
  struct Row {
    const char* what;
    std::vector<Touch> touches;
    std::vector<std::string> events;
    bool isTouch;
  };
  const std::vector<Row> rows{
      {"down on the button", {At(TouchPhase::Began, onButton)}, {}, false},
      {"held, moved off it", {At(TouchPhase::Moved, beside)}, {}, false},
      {"lifted", {At(TouchPhase::Ended, beside)}, {}, false},
      {"down beside it", {At(TouchPhase::Began, beside)}, {"began pt=" + F(0) + " x=" + F(270)}, true},
      {"over the button", {At(TouchPhase::Moved, onButton)}, {"hold " + F(0.25f)}, true},
      {"lifted", {At(TouchPhase::Ended, onButton)}, {"end " + F(0.25f)}, true},
      {"down on a picture that only shows", {At(TouchPhase::Began, onHint)}, {"began pt=" + F(0.25f) + " x=" + F(270)}, true},
      {"held", {At(TouchPhase::Stationary, onHint)}, {"hold " + F(0.25f)}, true},
  };
  for (const Row& row : rows) {
    s.Frame(row.touches);
    EXPECT_EQ(s.Take(), row.events) << row.what;
    EXPECT_EQ(s.controller->isTouch(), row.isTouch) << row.what;
  }
  // A panel comes up over the held touch: it ends there, once, and the rest is the panel's.
  panel->SetActive(true);
  s.Frame({At(TouchPhase::Stationary, onHint)});
  EXPECT_EQ(s.Take(), std::vector<std::string>{"end " + F(0.25f)});
  EXPECT_FALSE(s.controller->isTouch());
  s.Frame({At(TouchPhase::Moved, beside)});
  s.Frame({At(TouchPhase::Ended, beside)});
  EXPECT_TRUE(s.Take().empty());
  // Once it has lifted and the panel has gone, the next touch is the game's again.
  panel->SetActive(false);
  s.Frame({At(TouchPhase::Began, beside)});
  EXPECT_EQ(s.Take().size(), 1u);
}

}  // namespace
}  // namespace sf
