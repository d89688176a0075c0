/*
 * Keeps one nesting depth and one stop flag shared by all event lists. The invocation that exceeds
 * the limit reports and raises the flag, and the lists above it check that before calling another
 * listener.
 */
#include "platform/core/events.h"

#include <iostream>

#include "platform/core/engine.h"

namespace sf::detail {

namespace {
int gDepth = 0;         // the game runs on one thread
bool gStopped = false;  // the running chain passed the limit
}  // namespace

EventNesting::EventNesting() { ++gDepth; }

EventNesting::~EventNesting() {
  // Only the outermost exit clears the flag, so lists still unwinding call nothing more.
  if (--gDepth == 0) gStopped = false;
}

// The guard counts itself: with the limit at 64, the 65th is too deep.
bool EventNesting::TooDeep() const { return gDepth > kMaxEventNesting; }

bool EventNesting::Stopped() { return gStopped; }

void ReportRunawayList(const Component* holder, const std::string& name,
                       const std::vector<AuthoredListener>& authored) {
  gStopped = true;
  std::string which;
  const Component* anyone = holder;
  if (holder != nullptr) {
    which = "'" + holder->gameObject().Path() + "' " + holder->TypeName() + "." +
            (name.empty() ? std::string("(a list)") : name);
  } else {
    // Without a holder, the first usable authored target names the list and lends its engine's
    // log.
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
