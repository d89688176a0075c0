#pragma once
// Event lists with no argument or one argument. Authored entries (from the scene file) run
// first, then run-time entries, each group in the order of adding. Removal takes the entry
// with the same owner and operation. A listener whose owner died is skipped.
//
// Changes during an invocation: the invocation works on the entries present when it began.
// An entry added meanwhile first runs at the next invocation; an entry removed meanwhile is
// not called if its turn has not come yet. Nested invocations of the same list follow the
// same rule, each with its own snapshot.
//
// Copying a list copies its entries as independent entries: removing from the copy leaves
// the original alone.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/object.h"

namespace sf {

// An authored listener: a target component, one of its registered operations and, for lists
// that carry no argument, an optional constant argument.
struct AuthoredListener {
  Ref<Component> target;
  const TypeInfo* owner = nullptr;  // the type that registered the operation
  const OpInfo* op = nullptr;
  ArgValue constant;
};

// Which matching entry a removal takes. Event lists take the first; notifications, which
// stand for delegates, take the most recently added. Fixed by the list's type.
enum class RemovalRule : uint8_t { First, Latest };

struct EventNestingCount;  // engine.h

namespace detail {
// Invocations of event lists now running, across all lists of one engine: a chain of
// bindings (a button that presses itself, two that press each other) passes through many.
// Past the limit the whole chain stops, with one log line for it. The count is the current
// scene's engine's (see Scene::Current), so two engines on one thread do not share it.
inline constexpr int kMaxEventNesting = 64;
class EventNesting {
 public:
  EventNesting();
  ~EventNesting();
  EventNesting(const EventNesting&) = delete;
  EventNesting& operator=(const EventNesting&) = delete;
  bool TooDeep() const;
  // True once a chain passed the limit, until its outermost invocation returns.
  bool Stopped() const;
  void Stop();

 private:
  EventNestingCount& count_;
};
// Logs the one line of a stopped chain; `holder`/`name` say which list, when known.
void ReportRunawayList(const Component* holder, const std::string& name,
                       const std::vector<AuthoredListener>& authored);

template <class A>
ArgValue ToArg(const A& a) {
  if constexpr (std::is_same_v<A, float> || std::is_same_v<A, int32_t> || std::is_same_v<A, bool> ||
                std::is_same_v<A, std::string>)
    return a;
  else if constexpr (std::is_convertible_v<A, GameObject*>)
    return Ref<GameObject>(a);
  else if constexpr (requires { Ref<GameObject>(a.Get()); })
    return Ref<GameObject>(a.Get());
  else
    return ArgValue{};  // e.g. a material: authored operations cannot take it
}
}  // namespace detail

template <class... A>
class EventList {
  static_assert(sizeof...(A) <= 1, "event lists carry no argument or one");

 public:
  using Callback = std::function<void(A...)>;

  EventList() = default;
  // A copy or move keeps its own removal rule: the rule belongs to the type, not the entries.
  EventList(const EventList& o) : authored_(o.authored_), rule_(o.rule_) { CopyEntries(o); }
  EventList& operator=(const EventList& o) {
    if (this != &o) {
      authored_ = o.authored_;
      entries_.clear();
      CopyEntries(o);
    }
    return *this;
  }
  EventList(EventList&& o) noexcept
      : authored_(std::move(o.authored_)), entries_(std::move(o.entries_)), rule_(o.rule_) {}
  EventList& operator=(EventList&& o) noexcept {
    authored_ = std::move(o.authored_);
    entries_ = std::move(o.entries_);
    return *this;
  }

  RemovalRule removalRule() const { return rule_; }

  // Run-time listener. `owner` may be null for a listener that lives as long as the list.
  void AddListener(Component* owner, std::string operation, Callback fn) {
    // Entries of dead owners would only pile up (lists that outlive a scene).
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const auto& x) { return x->Dead(); }),
                   entries_.end());
    auto e = std::make_shared<Entry>();
    e->hasOwner = owner != nullptr;
    if (owner) e->life = owner->Life().Weak();
    e->owner = owner;
    e->op = std::move(operation);
    e->fn = std::move(fn);
    entries_.push_back(std::move(e));
  }
  // Takes out one live entry of `owner` with `operation`: the first, or for a notification
  // the most recently added. An entry of a dead owner never matches: a new component may
  // live at the address of a dead one.
  void RemoveListener(const Component* owner, const std::string& operation) {
    auto matches = [&](const auto& e) {
      return e->owner == owner && e->op == operation && !e->removed && !e->Dead();
    };
    if (rule_ == RemovalRule::First) {
      auto it = std::find_if(entries_.begin(), entries_.end(), matches);
      if (it == entries_.end()) return;
      (*it)->removed = true;
      entries_.erase(it);
    } else {
      auto it = std::find_if(entries_.rbegin(), entries_.rend(), matches);
      if (it == entries_.rend()) return;
      (*it)->removed = true;
      entries_.erase(std::next(it).base());
    }
  }
  void RemoveAllListeners() {
    for (auto& e : entries_) e->removed = true;
    entries_.clear();
  }

  void AddAuthored(AuthoredListener l) { authored_.push_back(std::move(l)); }
  const std::vector<AuthoredListener>& authored() const { return authored_; }
  std::vector<AuthoredListener>& authored() { return authored_; }
  size_t RuntimeCount() const { return entries_.size(); }
  bool Empty() const { return authored_.empty() && entries_.empty(); }

  // Which list this is, for the line that reports a runaway chain: the component holding it
  // and the field's name. The registry sets it when a component's field is read or copied.
  void SetPlace(Component* holder, const std::string& name) {
    holder_ = holder;
    name_ = name;
  }

  void Invoke(A... args) const {
    if (Empty()) return;
    detail::EventNesting nesting;
    if (nesting.TooDeep()) {
      if (!nesting.Stopped()) {
        nesting.Stop();
        detail::ReportRunawayList(holder_.Get(), name_, authored_);
      }
      return;
    }
    if (nesting.Stopped()) return;
    std::vector<AuthoredListener> authored = authored_;
    std::vector<std::shared_ptr<Entry>> entries = entries_;
    for (const auto& l : authored) {
      if (nesting.Stopped()) return;
      Component* target = l.target.Get();
      if (!target || !l.op) continue;
      if constexpr (sizeof...(A) == 1) {
        // A list with an argument passes it on to operations that take one, unless the
        // entry was authored with a constant of its own.
        if (l.constant.index() != 0 || l.op->arg == ArgKind::None)
          CallOp(*target, *l.op, *l.owner, l.constant);
        else
          CallOp(*target, *l.op, *l.owner, detail::ToArg(args...));
      } else {
        CallOp(*target, *l.op, *l.owner, l.constant);
      }
    }
    for (const auto& e : entries) {
      if (nesting.Stopped()) return;
      if (e->removed || e->Dead()) continue;
      e->fn(args...);
    }
  }

 private:
  struct Entry {
    const Component* owner = nullptr;
    bool hasOwner = false;
    std::weak_ptr<Liveness> life;
    std::string op;
    Callback fn;
    bool removed = false;
    bool Dead() const {
      if (!hasOwner) return false;
      auto l = life.lock();
      return !l || !l->alive;
    }
  };
  void CopyEntries(const EventList& o) {
    for (const auto& e : o.entries_)
      if (!e->removed) {
        auto c = std::make_shared<Entry>(*e);
        entries_.push_back(std::move(c));
      }
  }
  std::vector<AuthoredListener> authored_;
  std::vector<std::shared_ptr<Entry>> entries_;
  Ref<Component> holder_;
  std::string name_;
  RemovalRule rule_ = RemovalRule::First;

 protected:
  explicit EventList(RemovalRule rule) : rule_(rule) {}
};

// Run-time callbacks of one signature held by a record. The same rules as event lists, but
// removing takes out the most recently added matching callback, as a delegate does, also
// when the removal goes through an EventList reference.
template <class... A>
class Notification : public EventList<A...> {
 public:
  Notification() : EventList<A...>(RemovalRule::Latest) {}
};

}  // namespace sf
