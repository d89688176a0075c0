#pragma once
// Animation controllers. An Animator holds named states authored inline with the object:
// each state is a clip of keyframe tracks (local position, rotation, scale or active flag of
// the animated object or of a child by relative path) and timed events that call registered
// operations. Switching the Animator on starts its default state from the beginning on
// layer 0; Play jumps a layer to a named state at a normalised time. Layers are sampled in
// order every frame, so a later layer wins where two animate the same property.
//
// Authored as
//   "Animator": {"defaultState": "Fly", "states": [{
//     "name": "Fly", "length": 1, "loop": false, "speed": 1,
//     "tracks": [{"path": "Coin", "property": "position", "keys": [{"time": 0, "value": [0, 0, 0]}]}],
//     "events": [{"time": 1, "type": "WinMoneyAnim", "op": "InvokeFinishAnim"}]}]}
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/core/object.h"

namespace sf {

// Alpha keys read value.x (0 to 1) into the colour of the object's Image, Text and
// SpriteDisplay, for fades.
enum class AnimProperty { Position, Rotation, Scale, Active, Alpha };

// The player's reduced-motion choice as the animators see it; kept by the engine across
// scenes. States marked `reducible` then run kReducedSpeedUp times faster.
struct AnimationMotion {
  static constexpr float kReducedSpeedUp = 4;
  bool reduced = false;
};

// One key of a track. Rotation keys hold Euler angles in degrees (blended per angle, so a key
// from 0 to 360 spins once); active keys read value.x: non-zero is active, held until the next key.
struct AnimKey {
  float time = 0;
  Vec3 value{};
};

struct AnimTrack {
  std::string path;  // relative to the animated object; empty for the object itself
  AnimProperty property = AnimProperty::Position;
  std::vector<AnimKey> keys;
};

// At `time` seconds into the state, calls operation `op` (no argument) of the first component
// of type `type` (or a subtype) on the object at `path` (empty: the animated object).
struct AnimEvent {
  float time = 0;
  std::string path;
  std::string type;
  std::string op;
};

struct AnimState {
  std::string name;
  float length = 0;  // seconds; 0 or less: the last key or event time
  bool loop = false;
  float speed = 1;
  bool reducible = false;  // a transition or flourish that reduced motion shortens
  std::vector<AnimTrack> tracks;
  std::vector<AnimEvent> events;

  float Duration() const;
};

class Animator : public Component {
 public:
  std::string defaultState;  // empty: the first state
  std::vector<AnimState> states;

  // Jumps `layer` to `state` at `normalizedTime` (share of the state's length; values outside
  // [0, 1] wrap for looping states and hold the end pose for the others) and poses at once.
  // Events between the old and new time are skipped; events at exactly the start time of a
  // newly entered state fire on the next frame. An unknown state is refused with a log line.
  // A switched-off Animator takes the state but does not pose; switching on starts over.
  void Play(const std::string& state, int layer = 0, float normalizedTime = 0);
  void PlayState(const std::string& state) { Play(state); }  // bindable form
  void Switch(bool on) { SetEnabled(on); }                     // bindable, as "SetEnabled"
  // Bindable from the Animator's own events (which take no argument): a transition that has
  // played switches its Animator off, so the pose stops being held.
  void Disable() { SetEnabled(false); }

  // Empty when the layer plays nothing.
  const std::string& currentState(int layer = 0) const;
  // Time into the current state as a share of its length, not wrapped: 2.5 means a looping
  // state is in its third round, or a one-shot state ended one and a half lengths ago.
  float normalizedTime(int layer = 0) const;
  // True while a one-shot state has not reached its end, or a looping state plays.
  bool IsPlaying(int layer = 0) const;

  const AnimState* FindState(const std::string& name) const;
  // Looks up every event's object, component and operation; logs each fault once (the same
  // line the event would log when due) and returns them. Runs on creation.
  std::vector<std::string> Check();
  // Why an event cannot run (no such object, component type or operation), or "".
  std::string EventFault(const AnimEvent& ev) const { return Resolve(ev).fault; }
  int LayerCount() const { return static_cast<int>(layers_.size()); }

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  struct Layer {
    int state = -1;
    double time = 0;       // seconds into the state, not wrapped
    double cursor = 0;     // events up to here have been handled
    bool inclusive = false;  // an event exactly at `cursor` is still due
    uint64_t pinnedFrame = UINT64_MAX;  // Play's time holds for the frame it was set in
    uint64_t generation = 0;
  };

  struct Target {
    Component* component = nullptr;
    const OpInfo* op = nullptr;
    const TypeInfo* owner = nullptr;
    std::string fault;  // empty when the event can be called
  };
  Target Resolve(const AnimEvent& ev) const;
  void Report(const std::string& state, const AnimEvent& ev, const std::string& why);
  Layer* LayerAt(int layer, bool create);
  void Enter(Layer& l, int state, double time);
  void FireEvents(int layerIndex, double from, double to, bool inclusive);
  void Sample(const Layer& l);
  void SampleAll();

  std::vector<Layer> layers_;
  uint64_t generations_ = 0;
  std::unordered_set<std::string> reported_;  // faults of events, each logged once
};

}  // namespace sf

SF_ENUM_NAMES(sf::AnimProperty, {"position", sf::AnimProperty::Position},
              {"rotation", sf::AnimProperty::Rotation}, {"scale", sf::AnimProperty::Scale},
              {"active", sf::AnimProperty::Active},
              {"alpha", sf::AnimProperty::Alpha})
