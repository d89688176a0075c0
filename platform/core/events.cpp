/*
 * Counts nested event list invocations and reports a chain that runs too deep. Each Invoke holds
 * an EventNesting while it runs. The one past the limit sets the shared stop flag, which the outer
 * invocations find as they unwind.
 */
#include "platform/core/events.h"

#include <iostream>

#include "platform/core/engine.h"

namespace sf::detail {

namespace {
// Lists invoked with no scene current (a bare list in a test) count on their thread's own.
thread_local EventNestingCount tSceneless;

EventNestingCount& CountOfCurrentEngine() {
  Scene* scene = Scene::Current();
  return scene ? scene->engine().eventNesting() : tSceneless;
}
}  // namespace

// Bound once, so the destructor lowers the same count raised here even if a listener changes the
// current scene.
EventNesting::EventNesting() : count_(CountOfCurrentEngine()) { ++count_.depth; }

EventNesting::~EventNesting() {
  if (--count_.depth == 0) count_.stopped = false;
}

// The constructor has already counted this invocation: 64 nested ones pass, the 65th is too deep.
bool EventNesting::TooDeep() const { return count_.depth > kMaxEventNesting; }

bool EventNesting::Stopped() const { return count_.stopped; }

void EventNesting::Stop() { count_.stopped = true; }

void ReportRunawayList(const Component* holder, const std::string& name,
                       const std::vector<AuthoredListener>& authored) {
  std::string which;
  const Component* anyone = holder;
  if (holder != nullptr) {
    which = "'" + holder->gameObject().Path() + "' " + holder->TypeName() + "." +
            (name.empty() ? std::string("(a list)") : name);
  } else {
    // With no holder, the first entry with a live target and an operation names the list and lends
    // its engine for the log.
    for (const AuthoredListener& l : authored) {
      if (Component* target = l.target.Get(); target != nullptr && l.op != nullptr) {
        which = "a list that calls '" + target->gameObject().Path() + "' " + target->TypeName() +
                "." + l.op->name;
        anyone = target;
        break;
      }
    }
    if (which.empty()) which = "a list of run-time listeners";
  }
  const std::string line = "event lists nested more than " + std::to_string(kMaxEventNesting) +
                           " deep: stopped the chain at " + which +
                           " (does a listener lead back into its own list?)";
  if (anyone != nullptr) {
    anyone->engine().Log(line);
  } else {
    std::cerr << line << '\n';
  }
}

}  // namespace sf::detail
