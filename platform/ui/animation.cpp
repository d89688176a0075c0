#include "platform/ui/animation.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/reflect/reflect.h"
#include "platform/core/scene.h"
#include "platform/ui/display.h"
#include "platform/ui/widgets.h"

namespace sf {

SF_RECORD(AnimKey) {
  t.Field("time", &AnimKey::time);
  t.Field("value", &AnimKey::value);
}

SF_RECORD(AnimTrack) {
  t.Field("path", &AnimTrack::path);
  t.Field("property", &AnimTrack::property);
  t.Field("keys", &AnimTrack::keys);
}

SF_RECORD(AnimEvent) {
  t.Field("time", &AnimEvent::time);
  t.Field("path", &AnimEvent::path);
  t.Field("type", &AnimEvent::type);
  t.Field("op", &AnimEvent::op);
}

SF_RECORD(AnimState) {
  t.Field("name", &AnimState::name);
  t.Field("length", &AnimState::length);
  t.Field("loop", &AnimState::loop);
  t.Field("speed", &AnimState::speed);
  t.Field("reducible", &AnimState::reducible);
  t.Field("tracks", &AnimState::tracks);
  t.Field("events", &AnimState::events);
}

SF_COMPONENT(Animator, Component) {
  t.Field("defaultState", &Animator::defaultState);
  t.Field("states", &Animator::states);
  t.Op("Play", &Animator::PlayState);
  t.Op("SetEnabled", &Animator::Switch);
  t.Op("Disable", &Animator::Disable);
  t.StateOf("currentState", [](const Animator& a) { return a.currentState(0); });
  t.StateOf("normalizedTime", [](const Animator& a) { return a.normalizedTime(0); });
  // A misspelt name would otherwise only show as a log line once the game runs.
  t.Check([](const Animator& a, ReadContext& ctx) {
    ctx.Push("states");
    for (size_t i = 0; i < a.states.size(); ++i) {
      const AnimState& st = a.states[i];
      ctx.Push(std::to_string(i));
      ctx.Push("events");
      for (size_t k = 0; k < st.events.size(); ++k) {
        const AnimEvent& ev = st.events[k];
        std::string why = a.EventFault(ev);
        if (why.empty()) continue;
        const bool path = why.rfind("no object", 0) == 0;
        const bool type = !path && why.rfind("no operation", 0) != 0;
        ctx.Push(std::to_string(k));
        ctx.Push(path ? "path" : type ? "type" : "op");
        ctx.Fault(path   ? "an object below the animated one (" + why + ")"
                  : type ? "a component on the event's object (" + why + ")"
                         : "an operation of the event's component (" + why + ")",
                  path ? ev.path : type ? ev.type : ev.op);
        ctx.Pop();
        ctx.Pop();
      }
      ctx.Pop();
      ctx.Pop();
    }
    ctx.Pop();
    if (!a.defaultState.empty() && !a.FindState(a.defaultState)) {
      ctx.Push("defaultState");
      ctx.Fault("the name of one of the Animator's states", a.defaultState);
      ctx.Pop();
    }
  });
  t.ArgCheck("Play", [](const Animator& a, const ArgValue& v) -> std::string {
    const auto* name = std::get_if<std::string>(&v);
    if (!name || a.FindState(*name)) return "";
    std::string names;
    for (const AnimState& st : a.states) names += (names.empty() ? "" : ", ") + st.name;
    return "a state of the target Animator (" + (names.empty() ? std::string("it has none") : names) + ")";
  });
}

namespace {

// Layers beyond this are refused: a layer index comes from authored data or code, and a
// stray large number must not allocate without bound.
constexpr int kMaxLayers = 16;
// A looping state fires its events for at most this many rounds in one frame; a very short
// state under a long frame would otherwise call them thousands of times.
constexpr double kMaxRoundsPerFrame = 64;

const std::string kNoState;


// Time within the clip that a pose is taken at.
double ClipTime(const AnimState& s, double time) {
  double d = s.Duration();
  if (d <= 0) return 0;
  if (s.loop) {
    double t = std::fmod(time, d);
    return t < 0 ? t + d : t;
  }
  return std::clamp(time, 0.0, d);
}

}  // namespace

float AnimState::Duration() const {
  if (length > 0) return length;
  float d = 0;
  for (const AnimTrack& tr : tracks)
    for (const AnimKey& k : tr.keys) d = std::max(d, k.time);
  for (const AnimEvent& e : events) d = std::max(d, e.time);
  return d;
}

const AnimState* Animator::FindState(const std::string& name) const {
  for (const AnimState& s : states)
    if (s.name == name) return &s;
  return nullptr;
}

Animator::Layer* Animator::LayerAt(int layer, bool create) {
  if (layer < 0 || layer >= kMaxLayers) return nullptr;
  auto i = static_cast<size_t>(layer);
  if (i >= layers_.size()) {
    if (!create) return nullptr;
    layers_.resize(i + 1);
  }
  return &layers_[i];
}

void Animator::Enter(Layer& l, int state, double time) {
  l.state = state;
  l.time = time;
  l.cursor = time;
  l.inclusive = true;
  // Numbered across layers and switch-ons, so a layer rebuilt by an event never looks unchanged.
  l.generation = ++generations_;
}

// The scene is complete here, so every event's target can be looked up once and a fault
// reported before anything plays.
void Animator::OnCreate() { Check(); }

void Animator::OnEnable() {
  // Switching on starts over: the default state from its beginning, other layers idle.
  layers_.clear();
  if (states.empty()) return;
  int index = 0;
  if (!defaultState.empty()) {
    const AnimState* s = FindState(defaultState);
    if (!s) {
      engine().Log("Animator " + gameObject().Path() + ": no default state '" + defaultState + "'");
      return;
    }
    index = static_cast<int>(s - states.data());
  }
  Enter(*LayerAt(0, true), index, 0);
}

void Animator::OnDisable() {
  // The pose stays where it is; the next switch-on starts over.
}

void Animator::Play(const std::string& state, int layer, float normalizedTime) {
  const AnimState* s = FindState(state);
  if (!s) {
    engine().Log("Animator " + gameObject().Path() + ": no state '" + state + "' to play");
    return;
  }
  Layer* l = LayerAt(layer, true);
  if (!l) {
    engine().Log("Animator " + gameObject().Path() + ": no layer " + std::to_string(layer));
    return;
  }
  int index = static_cast<int>(s - states.data());
  double time = static_cast<double>(normalizedTime) * s->Duration();
  if (!std::isfinite(time)) time = 0;
  // Holding a state at the spot it already holds (a pose chosen every frame) is not a new entry.
  bool same = l->state == index && l->time == time && l->cursor == time && !l->inclusive;
  if (!same) Enter(*l, index, time);
  if (!IsActiveAndEnabled()) return;
  l->pinnedFrame = engine().frameCount();
  Sample(*l);
}

const std::string& Animator::currentState(int layer) const {
  if (layer < 0 || static_cast<size_t>(layer) >= layers_.size()) return kNoState;
  const Layer& l = layers_[static_cast<size_t>(layer)];
  if (l.state < 0 || static_cast<size_t>(l.state) >= states.size()) return kNoState;
  return states[static_cast<size_t>(l.state)].name;
}

float Animator::normalizedTime(int layer) const {
  if (layer < 0 || static_cast<size_t>(layer) >= layers_.size()) return 0;
  const Layer& l = layers_[static_cast<size_t>(layer)];
  if (l.state < 0 || static_cast<size_t>(l.state) >= states.size()) return 0;
  double d = states[static_cast<size_t>(l.state)].Duration();
  if (d <= 0) return 1;  // a state without length is always at its end
  return static_cast<float>(l.time / d);
}

bool Animator::IsPlaying(int layer) const {
  if (!IsActiveAndEnabled() || layer < 0 || static_cast<size_t>(layer) >= layers_.size()) return false;
  const Layer& l = layers_[static_cast<size_t>(layer)];
  if (l.state < 0 || static_cast<size_t>(l.state) >= states.size()) return false;
  const AnimState& s = states[static_cast<size_t>(l.state)];
  double d = s.Duration();
  return d > 0 && (s.loop || l.time < d);
}

void Animator::Update() {
  uint64_t frame = engine().frameCount();
  float dt = engine().deltaTime();
  const bool reduced = engine().Service<AnimationMotion>().reduced;
  // Advance every layer first, then pose, then fire events: an event sees this frame's pose.
  struct Due {
    double from, to;
    bool inclusive;
    uint64_t generation;
  };
  std::vector<Due> due(layers_.size());
  for (size_t i = 0; i < layers_.size(); ++i) {
    Layer& l = layers_[i];
    due[i] = {0, 0, false, l.generation};
    if (l.state < 0 || static_cast<size_t>(l.state) >= states.size()) continue;
    const AnimState& s = states[static_cast<size_t>(l.state)];
    float speed = std::max(0.0f, s.speed);
    if (s.reducible && reduced) speed *= AnimationMotion::kReducedSpeedUp;
    double step = l.pinnedFrame == frame ? 0.0 : static_cast<double>(dt) * speed;
    due[i] = {l.cursor, l.time + step, l.inclusive, l.generation};
    l.time += step;
  }
  SampleAll();
  for (size_t i = 0; i < due.size() && i < layers_.size(); ++i) {
    if (!IsActiveAndEnabled()) return;
    Layer& l = layers_[i];
    if (l.state < 0 || static_cast<size_t>(l.state) >= states.size() || l.generation != due[i].generation) continue;
    if (l.pinnedFrame == frame) continue;  // a time set this frame is handled from the next
    l.cursor = due[i].to;
    l.inclusive = false;
    FireEvents(static_cast<int>(i), due[i].from, due[i].to, due[i].inclusive);
  }
}

void Animator::FireEvents(int layerIndex, double from, double to, bool inclusive) {
  auto li = static_cast<size_t>(layerIndex);
  const AnimState& s = states[static_cast<size_t>(layers_[li].state)];
  if (s.events.empty()) return;
  double d = s.Duration();
  // Collect first (time, event) pairs in time order; firing may change everything.
  std::vector<std::pair<double, size_t>> hits;
  auto within = [&](double t) { return (t > from || (inclusive && t == from)) && t <= to; };
  if (s.loop && d > 0) {
    double lo = std::max(from, to - kMaxRoundsPerFrame * d);
    for (double k = std::floor(lo / d); k * d <= to; k += 1)
      for (size_t e = 0; e < s.events.size(); ++e) {
        if (s.events[e].time > d) continue;  // past the end of a round: never reached
        double t = k * d + s.events[e].time;
        if (t >= lo && within(t)) hits.emplace_back(t, e);
      }
  } else {
    to = std::min(to, static_cast<double>(d));
    for (size_t e = 0; e < s.events.size(); ++e)
      if (within(s.events[e].time)) hits.emplace_back(s.events[e].time, e);
  }
  std::stable_sort(hits.begin(), hits.end(), [](auto& a, auto& b) { return a.first < b.first; });

  std::string stateName = s.name;
  uint64_t generation = layers_[li].generation;
  for (auto& hit : hits) {
    if (!IsActiveAndEnabled() || li >= layers_.size() || layers_[li].generation != generation ||
        static_cast<size_t>(layers_[li].state) >= states.size())
      return;
    // Copy: the event may replace the state list it came from.
    const std::vector<AnimEvent>& events = states[static_cast<size_t>(layers_[li].state)].events;
    if (hit.second >= events.size()) return;
    AnimEvent ev = events[hit.second];
    Target t = Resolve(ev);
    if (!t.fault.empty()) {
      Report(stateName, ev, t.fault);
      continue;
    }
    CallOp(*t.component, *t.op, *t.owner, ArgValue{});
  }
}

Animator::Target Animator::Resolve(const AnimEvent& ev) const {
  Target t;
  GameObject* target = gameObject().FindBelow(ev.path);
  if (!target) return t.fault = "no object '" + ev.path + "'", t;
  if (!ev.type.empty()) {
    const TypeInfo* type = Registry::Get().Find(ev.type);
    if (!type || type->kind != TypeKind::Component) return t.fault = "no component type '" + ev.type + "'", t;
    t.component = target->GetComponent(*type);
    if (!t.component) return t.fault = "no " + ev.type + " on '" + target->name() + "'", t;
    t.op = t.component->Type()->FindOp(ev.op, &t.owner);
  } else {
    // No type named: the first component of the object that offers the operation.
    for (auto& comp : target->components())
      if (comp->Type() && comp->Life().Alive())
        if ((t.op = comp->Type()->FindOp(ev.op, &t.owner))) {
          t.component = comp.get();
          break;
        }
  }
  if (!t.op) t.fault = "no operation '" + ev.op + "' on '" + target->name() + "'";
  return t;
}

void Animator::Report(const std::string& state, const AnimEvent& ev, const std::string& why) {
  std::string line = "Animator " + gameObject().Path() + ": event '" + ev.op + "' of state '" + state +
                     "' at " + std::to_string(ev.time) + "s: " + why;
  // Once each: a looping state would repeat the same line every round.
  if (reported_.insert(line).second) engine().Log(line);
}

std::vector<std::string> Animator::Check() {
  std::vector<std::string> faults;
  for (const AnimState& s : states)
    for (const AnimEvent& ev : s.events) {
      std::string why = Resolve(ev).fault;
      if (why.empty()) continue;
      faults.push_back(why);
      Report(s.name, ev, why);
    }
  if (!defaultState.empty() && !FindState(defaultState)) faults.push_back("no default state '" + defaultState + "'");
  return faults;
}

void Animator::SampleAll() {
  for (size_t i = 0; i < layers_.size(); ++i) {
    if (!IsActiveAndEnabled()) return;
    Sample(layers_[i]);
  }
}

void Animator::Sample(const Layer& l) {
  if (l.state < 0 || static_cast<size_t>(l.state) >= states.size()) return;
  const AnimState& s = states[static_cast<size_t>(l.state)];
  auto t = static_cast<float>(ClipTime(s, l.time));
  for (const AnimTrack& tr : s.tracks) {
    if (tr.keys.empty()) continue;
    GameObject* o = gameObject().FindBelow(tr.path);
    if (!o) continue;
    // The last key at or before t and the first after it; keys need not be in order.
    const AnimKey* prev = nullptr;
    const AnimKey* next = nullptr;
    for (const AnimKey& k : tr.keys) {
      if (k.time <= t) {
        if (!prev || k.time >= prev->time) prev = &k;
      } else if (!next || k.time < next->time) {
        next = &k;
      }
    }
    Vec3 v;
    if (!prev) v = next->value;
    else if (!next || tr.property == AnimProperty::Active) v = prev->value;
    else v = Lerp(prev->value, next->value, (t - prev->time) / (next->time - prev->time));
    switch (tr.property) {
      case AnimProperty::Position: o->SetLocalPosition(v); break;
      case AnimProperty::Rotation: o->SetLocalEulerAngles(v); break;
      case AnimProperty::Scale: o->SetLocalScale(v); break;
      case AnimProperty::Alpha: {
        const float a = Clamp01(v.x);
        if (Image* img = o->GetComponent<Image>()) img->color.a = a;
        if (Text* text = o->GetComponent<Text>()) text->color.a = a;
        if (SpriteDisplay* sprite = o->GetComponent<SpriteDisplay>()) sprite->color.a = a;
        break;
      }
      case AnimProperty::Active: {
        bool on = v.x != 0;
        if (o->activeSelf() != on) o->SetActive(on);
        if (!IsActiveAndEnabled()) return;  // it switched off its own object
        break;
      }
    }
  }
}

}  // namespace sf
