/*
 * Start, Reduce, Restore and Toggle all go through Set, which writes the store, updates the
 * animation and particle services and then redraws the label.
 */
#include "flow/motion_switch.h"

#include "flow/keys.h"
#include "platform/core/engine.h"
#include "platform/fx/particles.h"
#include "platform/reflect/reflect.h"
#include "platform/store/store.h"
#include "platform/ui/animation.h"

namespace sf {

SF_COMPONENT(MotionSwitch, Component) {
  t.Field("label", &MotionSwitch::label);
  t.Op("Reduce", &MotionSwitch::Reduce);
  t.Op("Restore", &MotionSwitch::Restore);
  t.Op("Toggle", &MotionSwitch::Toggle);
  t.State("reduced", &MotionSwitch::reduced);
}

void MotionSwitch::Apply(Engine& e, bool reduced) {
  e.Service<AnimationMotion>().reduced = reduced;
  e.Service<ParticleMotion>().reduced = reduced;
}

bool MotionSwitch::reduced() const { return engine().store().GetInt(keys::reducedMotion) != 0; }

// Uses Set rather than Apply so that the label is filled too; the store is rewritten as 0 or 1, so
// a stored 5 becomes 1.
void MotionSwitch::Start() { Set(reduced()); }

void MotionSwitch::Toggle() { Set(!reduced()); }

void MotionSwitch::Set(bool on) {
  engine().store().SetInt(keys::reducedMotion, on ? 1 : 0);
  Apply(engine(), on);
  if (Text* text = label.Get()) text->SetText(on ? "Motion: reduced" : "Motion: full");
}

}  // namespace sf
