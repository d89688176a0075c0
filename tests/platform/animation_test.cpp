// Animation controllers: switching on, the default state, Play at a normalised time, keys,
// events, layers, faults, and the JSON form authors write.
#include "platform/ui/animation.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/reflect/codecs.h"
#include "tests/platform/fake_read_context.h"
#include "tests/platform/recorder.h"

namespace sftest {

// Operations for animation events that change the world they run in.
class AnimStage : public sf::Component {
 public:
  // Switching the object off also reaches the Recorder beside it, which logs Root.OnDisable in the
  // middle of the event call.
  void Hide() {
    Note("Stage.Hide");
    gameObject().SetActive(false);
  }
  void SwitchOff() {
    Note("Stage.SwitchOff");
    if (auto* a = GetComponent<sf::Animator>()) a->SetEnabled(false);
  }
  // Off and on inside one event call starts the default state over while the Animator is still
  // working through the old one.
  void Restart() {
    Note("Stage.Restart");
    if (auto* a = GetComponent<sf::Animator>()) {
      a->SetEnabled(false);
      a->SetEnabled(true);
    }
  }
  // Needs a state named "Other" in the same Animator.
  void Jump() {
    Note("Stage.Jump");
    if (auto* a = GetComponent<sf::Animator>()) a->Play("Other");
  }
};

// Animation events name their operation by string, so an operation missing here can't be called
// from a state.
SF_COMPONENT(AnimStage, sf::Component) {
  t.Op("Hide", &AnimStage::Hide);
  t.Op("SwitchOff", &AnimStage::SwitchOff);
  t.Op("Jump", &AnimStage::Jump);
  t.Op("Restart", &AnimStage::Restart);
}

namespace {

using sf::AnimEvent;
using sf::AnimKey;
using sf::AnimProperty;
using sf::AnimState;
using sf::AnimTrack;
using sf::Animator;
using sf::GameObject;
using sf::Vec3;

AnimTrack Track(std::string path, AnimProperty p, std::vector<AnimKey> keys) {
  return AnimTrack{std::move(path), p, std::move(keys)};
}

// "Fly": over one second the child "Coin" moves from x 0 to x 10; Ping at the start, Pong
// at the end, both on the animated object's Recorder.
AnimState Fly() {
  AnimState s;
  s.name = "Fly";
  s.length = 1;
  s.tracks = {Track("Coin", AnimProperty::Position, {{0, {0, 0, 0}}, {1, {10, 0, 0}}})};
  // The fields are time in seconds, object path, component type and operation. An empty path means
  // the animated object itself.
  s.events = {{0, "", "Recorder", "Ping"}, {1, "", "Recorder", "Pong"}};
  return s;
}

// Builds on EngineTest with one standard scene. The pointers are set by Boot and belong to the
// scene, so nothing here may use them earlier.
struct AnimTest : EngineTest {
  Animator* anim = nullptr;
  GameObject* root = nullptr;
  GameObject* coin = nullptr;
  Recorder* rec = nullptr;

  // The animated object "Root" with its child "Coin", a quiet Recorder and the Animator.
  void Boot(std::vector<AnimState> states, bool enabled = true, std::string defaultState = "") {
    BootWith([&](sf::Scene& s) {
      root = s.CreateObject("Root");
      coin = s.CreateObject("Coin", root);
      rec = root->AddComponent<Recorder>();
      // Without this the Recorder would log each update and bury the event lines.
      rec->logUpdates = false;
      root->AddComponent<AnimStage>();
      anim = root->AddComponent<Animator>();
      anim->states = std::move(states);
      anim->defaultState = std::move(defaultState);
      anim->SetEnabled(enabled);
    });
  }
  float X() const { return coin->localPosition().x; }
  // What the events said, without the Recorder's own first-frame line.
  static std::vector<std::string> Said() {
    // TakeLog empties the recorder's log, so each call returns only what happened since the last
    // one. Engine faults go to a separate log, read through engine.TakeLog.
    std::vector<std::string> out;
    for (auto& line : TakeLog())
      if (line != "Root.Start") out.push_back(line);
    return out;
  }
};

TEST(Animator, SwitchingOnPlaysTheDefaultStateOnceWithItsEvents) {
  AnimTest t;
  t.Boot({Fly()}, /*enabled=*/false);
  // While the Animator is off its time doesn't run and its pose isn't applied.
  t.engine.RunFrames(3);
  EXPECT_EQ(t.anim->currentState(), "");
  EXPECT_FLOAT_EQ(t.X(), 0);
  EXPECT_TRUE(AnimTest::Said().empty());

  t.anim->SetEnabled(true);
  EXPECT_EQ(t.anim->currentState(), "Fly");
  EXPECT_FLOAT_EQ(t.anim->normalizedTime(), 0);
  EXPECT_TRUE(AnimTest::Said().empty()) << "events run in the frame loop, not inside the switch";

  t.engine.Frame();
  // The event at time 0 belongs to the first frame, although that frame ends at 0.1 s.
  EXPECT_EQ(AnimTest::Said(), std::vector<std::string>{"Root.Ping"});
  // A frame lasts a tenth of a second here, so the coin has covered a tenth of its way from 0 to
  // 10.
  EXPECT_NEAR(t.X(), 1, 1e-4);
  EXPECT_TRUE(t.anim->IsPlaying());

  // Ten frames in all make one second, exactly the state's length. The event at the very end must
  // still fire, and only once.
  t.engine.RunFrames(9);
  EXPECT_EQ(AnimTest::Said(), std::vector<std::string>{"Root.Pong"});
  EXPECT_FLOAT_EQ(t.X(), 10);
  EXPECT_FALSE(t.anim->IsPlaying());

  // A one-shot state holds its end pose and fires nothing more; its time keeps counting.
  t.engine.RunFrames(5);
  EXPECT_TRUE(AnimTest::Said().empty());
  EXPECT_FLOAT_EQ(t.X(), 10);
  // Fifteen frames over a one-second state give 1.5, so the time isn't clamped although the pose
  // is.
  EXPECT_NEAR(t.anim->normalizedTime(), 1.5, 1e-4);

  // Off and on again starts over.
  t.anim->SetEnabled(false);
  t.engine.RunFrames(2);
  t.anim->SetEnabled(true);
  t.engine.Frame();
  EXPECT_EQ(AnimTest::Said(), std::vector<std::string>{"Root.Ping"});
  EXPECT_NEAR(t.X(), 1, 1e-4);
}

TEST(Animator, DefaultStateByNameOrFirstAndAMissingOneIsReported) {
  AnimState other = Fly();
  other.name = "Other";
  {
    AnimTest t;
    t.Boot({Fly(), other}, true, "Other");
    EXPECT_EQ(t.anim->currentState(), "Other");
  }
  {
    AnimTest t;
    t.Boot({Fly(), other});
    EXPECT_EQ(t.anim->currentState(), "Fly");
  }
  {
    AnimTest t;
    // An unknown name doesn't fall back to the first state. Nothing plays, and the log has a
    // single line even after two more frames.
    t.Boot({Fly()}, true, "Missing");
    EXPECT_EQ(t.anim->currentState(), "");
    t.engine.RunFrames(2);
    auto log = t.engine.TakeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("Root"), std::string::npos);
    EXPECT_NE(log[0].find("'Missing'"), std::string::npos);
  }
}

// A pose chosen every frame from outside (the spray's way) shows exactly that time, whether
// the chooser runs before or after the Animator in the frame.
TEST(Animator, PlayEveryFrameHoldsTheChosenPose) {
  for (bool chooserFirst : {true, false}) {
    SCOPED_TRACE(chooserFirst ? "chooser first" : "animator first");
    AnimTest t;
    AnimState move;
    move.name = "SprayMove";
    move.length = 2;
    // Key times are in seconds while Play takes a share of the length. With length 2, a share of
    // 0.7 is 1.4 s, which puts the coin at 1.4 / 2 * 10 = 7.
    move.tracks = {Track("Coin", AnimProperty::Position, {{0, {0, 0, 0}}, {2, {10, 0, 0}}})};
    Animator* anim = nullptr;
    GameObject* coin = nullptr;
    t.BootWith([&](sf::Scene& s) {
      Recorder* chooser = nullptr;
      // The chooser is created before or after the Animator's object to swap their order in the
      // frame.
      if (chooserFirst) chooser = s.CreateObject("Chooser")->AddComponent<Recorder>();
      GameObject* root = s.CreateObject("Can");
      coin = s.CreateObject("Coin", root);
      anim = root->AddComponent<Animator>();
      anim->states = {move};
      if (!chooserFirst) chooser = s.CreateObject("Chooser")->AddComponent<Recorder>();
      chooser->logUpdates = false;
      chooser->onUpdate = [&anim](Recorder&) { anim->Play("SprayMove", 0, 0.7f); };
    });
    for (int i = 0; i < 3; ++i) {
      t.engine.Frame();
      // If the frame's own step were added after Play, the time would read 0.7 + 0.1 / 2 = 0.75
      // and the coin would stand at 7.5.
      EXPECT_FLOAT_EQ(anim->normalizedTime(), 0.7f);
      EXPECT_NEAR(coin->localPosition().x, 7, 1e-4);
    }
  }
}

TEST(Animator, NormalisedTimesOutsideTheStateWrapOrHold) {
  struct Case {
    bool loop;
    float time;
    float x;
  };
  // A one-shot state clamps: 1.5 gives the end pose and -0.5 the start. A loop keeps the fraction:
  // 1.25 becomes 0.25, -0.25 becomes 0.75, and a whole number such as 3 lands on the start pose,
  // not the end.
  const Case cases[] = {
      {false, 0.3f, 3}, {false, 1.5f, 10}, {false, -0.5f, 0},
      {true, 1.25f, 2.5f}, {true, -0.25f, 7.5f}, {true, 3.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.loop ? "loop " : "once ") << c.time);
    AnimTest t;
    AnimState s = Fly();
    s.loop = c.loop;
    s.events.clear();
    t.Boot({s});
    t.anim->Play("Fly", 0, c.time);
    EXPECT_NEAR(t.X(), c.x, 1e-4) << "Play poses at once";
    // The reported time is the one passed in, before any wrapping or clamping, so a caller can
    // still tell 1.25 from 0.25.
    EXPECT_FLOAT_EQ(t.anim->normalizedTime(), c.time);
  }
}

TEST(Animator, LoopingStateFiresItsEventsOnceARound) {
  AnimTest t;
  AnimState s;
  s.name = "Spin";
  s.length = 1;
  s.loop = true;
  s.events = {{0.5f, "", "Recorder", "Ping"}};
  t.Boot({s});
  t.engine.RunFrames(30);
  // Thirty frames are three seconds, so the event falls due at 0.5, 1.5 and 2.5.
  EXPECT_EQ(AnimTest::Said().size(), 3u);
  EXPECT_TRUE(t.anim->IsPlaying());

  // One enormous frame cannot turn into an unbounded burst of calls.
  t.engine.SetClock(std::make_unique<sf::FixedClock>(1.0e6f));
  t.engine.Frame();
  size_t burst = AnimTest::Said().size();
  EXPECT_GT(burst, 0u);
  EXPECT_LE(burst, 64u);
}

TEST(Animator, KeysOfEveryPropertyAndLaterLayersWin) {
  AnimTest t;
  AnimState s;
  s.name = "Pose";
  s.length = 1;
  // Keys out of order on purpose; the rotation blends the angles, so 0 to 360 is a full turn.
  s.tracks = {
      Track("", AnimProperty::Scale, {{1, {3, 3, 3}}, {0, {1, 1, 1}}}),
      Track("Coin", AnimProperty::Rotation, {{0, {0, 0, 0}}, {1, {0, 360, 0}}}),
      Track("Coin", AnimProperty::Active, {{0, {0, 0, 0}}, {0.5f, {1, 0, 0}}}),
  };
  AnimState lift;
  lift.name = "Lift";
  lift.length = 1;
  lift.tracks = {Track("", AnimProperty::Scale, {{0, {7, 7, 7}}})};
  t.Boot({s, lift});

  // A quarter of the way the scale is 1 + 0.25 * 2 = 1.5 and the turn is 90 degrees. Blending by
  // shortest rotation would give no turn, as 0 and 360 are the same direction.
  t.anim->Play("Pose", 0, 0.25f);
  EXPECT_FALSE(t.coin->activeSelf()) << "active keys hold until the next key";
  EXPECT_NEAR(t.root->localScale().x, 1.5f, 1e-4);
  EXPECT_NEAR(t.coin->localEulerAngles().y, 90, 1e-2);
  // The second active key is exactly due at 0.5, and a key applies from its own time on.
  t.anim->Play("Pose", 0, 0.5f);
  EXPECT_TRUE(t.coin->activeSelf());
  EXPECT_NEAR(t.root->localScale().x, 2, 1e-4);

  // Layer 1 starts beside layer 0 and doesn't replace it. Both write the root's scale, and the
  // higher layer is applied last, so the result is 7.
  t.anim->Play("Lift", 1, 0);
  t.engine.Frame();
  EXPECT_FLOAT_EQ(t.root->localScale().x, 7);
  EXPECT_EQ(t.anim->currentState(0), "Pose");
  EXPECT_EQ(t.anim->currentState(1), "Lift");
  // Asking for a layer that was never played answers with an empty name.
  EXPECT_EQ(t.anim->currentState(2), "");
}

// An event may hide, switch off, restart or redirect the Animator that is calling it. The rest of
// that frame's events are then dropped, since they belong to a state that is no longer running as
// it was.
TEST(Animator, EventsThatChangeTheirAnimatorEndTheFrameSafely) {
  struct Case {
    const char* op;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"Hide", {"Stage.Hide", "Root.OnDisable"}},
      {"SwitchOff", {"Stage.SwitchOff"}},
      {"Jump", {"Stage.Jump"}},
      {"Restart", {"Stage.Restart"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    AnimTest t;
    AnimState s = Fly();
    // Both events share one moment, so only the list order decides which is called first. A logged
    // Pong would mean the loop carried on after the change.
    s.events = {{0.5f, "", "AnimStage", c.op}, {0.5f, "", "Recorder", "Pong"}};
    AnimState other;
    other.name = "Other";
    other.length = 1;
    t.Boot({s, other});
    // Seven frames pass 0.5 s once. After a Restart there isn't enough time left to reach it
    // again, so each operation is logged once.
    t.engine.RunFrames(7);
    EXPECT_EQ(AnimTest::Said(), c.log) << "the second event of the same moment is not called";
  }
}

TEST(Animator, FaultsAreOneLogLineEachAndNothingElseChanges) {
  AnimTest t;
  AnimState s;
  s.name = "Spin";
  s.length = 0.5f;
  s.loop = true;
  // The first three events each break a different part of the lookup: component type, object path
  // and operation. The fourth is valid and shows that faulty neighbours don't stop it.
  s.events = {{0.1f, "", "Nope", "Ping"},
              {0.2f, "Nowhere", "Recorder", "Ping"},
              {0.3f, "", "Recorder", "Missing"},
              {0.4f, "", "", "Pong"}};  // no type: the first component offering the operation
  t.Boot({s});
  // Reported when the scene is built, before anything plays, and not again when due.
  auto atLoad = t.engine.TakeLog();
  ASSERT_EQ(atLoad.size(), 3u);
  const char* expected[] = {"'Nope'", "'Nowhere'", "'Missing'"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NE(atLoad[i].find(expected[i]), std::string::npos) << atLoad[i];
    EXPECT_NE(atLoad[i].find("state 'Spin'"), std::string::npos) << atLoad[i];
  }
  t.engine.RunFrames(20);
  EXPECT_TRUE(t.engine.TakeLog().empty());
  // Twenty frames are two seconds, or four rounds of the half-second state, with one Pong in each.
  EXPECT_EQ(AnimTest::Said(), std::vector<std::string>(4, "Root.Pong"));
  // Check returns the faults as a list and writes nothing to the log, so it can be called
  // repeatedly.
  EXPECT_EQ(t.anim->Check().size(), 3u);
  EXPECT_TRUE(t.engine.TakeLog().empty());

  // An unknown state, a negative layer and an absurdly high layer are each refused with one line.
  // The running state goes on and no layers are added, not even up to the requested index.
  t.anim->Play("Absent");
  t.anim->Play("Spin", -1);
  t.anim->Play("Spin", 1000);
  auto refused = t.engine.TakeLog();
  ASSERT_EQ(refused.size(), 3u);
  EXPECT_NE(refused[0].find("no state 'Absent'"), std::string::npos) << refused[0];
  EXPECT_EQ(t.anim->currentState(), "Spin");
  EXPECT_EQ(t.anim->LayerCount(), 1);
}

// ---- the authored form ----

using Faults = sf::testing::FakeReadContext;

// Reads one field at a time through the registry, the way authored content names them. A failed
// ASSERT leaves only this helper, so the calling test still runs on.
void ReadFields(Animator& a, const sf::Json& j, Faults& ctx) {
  const sf::TypeInfo* type = sf::Registry::Get().Find<Animator>();
  ASSERT_NE(type, nullptr);
  for (auto it = j.begin(); it != j.end(); ++it) {
    const sf::FieldInfo* f = type->FindField(it.key());
    ASSERT_NE(f, nullptr) << it.key();
    // Push and Pop must stay paired around the read, because the pushed names form the path
    // printed in faults.
    ctx.Push(it.key());
    f->read(&a, it.value(), ctx);
    ctx.Pop();
  }
}

TEST(Animator, ReadsTheAuthoredForm) {
  AnimTest t;
  // The Animator starts switched off and without states, so the fields are in place before
  // anything plays.
  t.Boot({}, false);
  Faults ctx;
  ReadFields(*t.anim, sf::Json::parse(R"({"defaultState": "Fly", "states": [{
      "name": "Fly", "length": 1, "loop": false, "speed": 2,
      "tracks": [{"path": "Coin", "property": "position",
                  "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [10, 0, 0]}]}],
      "events": [{"time": 1, "type": "Recorder", "op": "Pong"}]}]})"),
             ctx);
  EXPECT_TRUE(ctx.faults.empty());
  t.anim->SetEnabled(true);
  // Five frames are half a second, and at speed 2 that covers the full length of 1, including the
  // event at its end.
  t.engine.RunFrames(5);  // speed 2: the whole state in half a second
  EXPECT_FLOAT_EQ(t.X(), 10);
  EXPECT_EQ(AnimTest::Said(), std::vector<std::string>{"Root.Pong"});

  Faults bad;
  // The track's index and the bad key both appear in the path, and the fault lists the accepted
  // property names.
  ReadFields(*t.anim, sf::Json::parse(R"({"states": [{"name": "X", "tracks": [{"property": "spin"}]}]})"), bad);
  ASSERT_EQ(bad.faults.size(), 1u);
  EXPECT_NE(bad.faults[0].find("states/0/tracks/0/property"), std::string::npos) << bad.faults[0];
  EXPECT_NE(bad.faults[0].find("position, rotation, scale, active"), std::string::npos) << bad.faults[0];
}

TEST(Animator, RegisteredNames) {
  auto& reg = sf::Registry::Get();
  const sf::TypeInfo* a = reg.Find("Animator");
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a->FindField("defaultState"), nullptr);
  EXPECT_NE(a->FindField("states"), nullptr);
  ASSERT_NE(a->FindOp("Play"), nullptr);
  // A lookup by name alone finds the form of Play that takes just the state name, the one an event
  // or authored list can bind.
  EXPECT_EQ(a->FindOp("Play")->arg, sf::ArgKind::String);
  ASSERT_NE(a->FindOp("SetEnabled"), nullptr);
  EXPECT_EQ(a->FindOp("SetEnabled")->arg, sf::ArgKind::Bool);
  for (const char* record : {"AnimState", "AnimTrack", "AnimKey", "AnimEvent"})
    EXPECT_NE(reg.Find(record), nullptr) << record;
}

}  // namespace
}  // namespace sftest
