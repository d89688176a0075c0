// Event lists: authored entries before run-time ones, removal by owner and operation, dead
// owners skipped, changes during an invocation, and the lists that carry one argument.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/platform/recorder.h"

namespace sftest {
namespace {

using sf::EventList;
using sf::GameObject;
using sf::Scene;
using Lines = std::vector<std::string>;

// An authored entry as the loader would make it: a target and one of its operations.
sf::AuthoredListener Authored(sf::Component* target, const std::string& op, sf::ArgValue constant = {}) {
  sf::AuthoredListener l;
  l.target = target;
  l.op = target->Type()->FindOp(op, &l.owner);
  l.constant = std::move(constant);
  return l;
}

struct EventsTest : EngineTest, ::testing::Test {
  Recorder *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
  void SetUp() override {
    BootWith([this](Scene& s) {
      a = s.CreateObject("A")->AddComponent<Recorder>();
      b = s.CreateObject("B")->AddComponent<Recorder>();
      c = s.CreateObject("C")->AddComponent<Recorder>();
      d = s.CreateObject("D")->AddComponent<Recorder>();
    });
  }
  // A run-time entry that notes "<owner> <op>".
  template <class... A>
  void Listen(EventList<A...>& list, Recorder* owner, const std::string& op) {
    std::string line = (owner ? owner->Name() : std::string("-")) + " " + op;
    list.AddListener(owner, op, [line](A...) { Note(line); });
  }
};

TEST_F(EventsTest, AuthoredEntriesRunBeforeRunTimeEntriesEachInTheOrderOfAdding) {
  EventList<> list;
  Listen(list, c, "x");
  Listen(list, a, "y");
  list.AddAuthored(Authored(b, "Pong"));
  list.AddAuthored(Authored(a, "Ping"));
  list.Invoke();
  EXPECT_EQ(TakeLog(), (Lines{"B.Pong", "A.Ping", "C x", "A y"}));
}

TEST_F(EventsTest, RemovalTakesTheEntryWithTheSameOwnerAndOperation) {
  struct Case {
    const char* name;
    Lines expected;
    std::function<void(EventList<>&)> remove;
  };
  // Entries in order: (A, x), (B, x), (A, y), (A, x), (-, x).
  std::vector<Case> cases = {
      {"middle entry", {"A x", "A y", "A x", "- x"}, [&](auto& l) { l.RemoveListener(b, "x"); }},
      {"first of two equal entries", {"B x", "A y", "A x", "- x"}, [&](auto& l) { l.RemoveListener(a, "x"); }},
      {"both equal entries", {"B x", "A y", "- x"},
       [&](auto& l) {
         l.RemoveListener(a, "x");
         l.RemoveListener(a, "x");
       }},
      {"same owner, other operation", {"A x", "B x", "A x", "- x"}, [&](auto& l) { l.RemoveListener(a, "y"); }},
      {"same operation, other owner", {"A x", "B x", "A y", "A x", "- x"}, [&](auto& l) { l.RemoveListener(c, "x"); }},
      {"entry without owner", {"A x", "B x", "A y", "A x"}, [&](auto& l) { l.RemoveListener(nullptr, "x"); }},
      {"all", {}, [&](auto& l) { l.RemoveAllListeners(); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EventList<> list;
    Listen(list, a, "x");
    Listen(list, b, "x");
    Listen(list, a, "y");
    Listen(list, a, "x");
    Listen(list, nullptr, "x");
    k.remove(list);
    list.Invoke();
    EXPECT_EQ(TakeLog(), k.expected);
  }
}

// A notification is removed from like a delegate: the most recently added match goes.
TEST_F(EventsTest, NotificationRemovalTakesTheLatestMatch) {
  sf::Notification<float> n;
  Listen(n, a, "x");
  Listen(n, b, "x");
  Listen(n, a, "x");
  n.RemoveListener(a, "x");
  n.Invoke(1.0f);
  EXPECT_EQ(TakeLog(), (Lines{"A x", "B x"}));
  n.RemoveListener(c, "x");  // no match: nothing happens
  n.Invoke(1.0f);
  EXPECT_EQ(TakeLog(), (Lines{"A x", "B x"}));
}

// The rule is the list's own: code that holds a notification as an event list removes by
// the notification's rule, and a copy keeps it.
TEST_F(EventsTest, TheRemovalRuleTravelsWithTheList) {
  sf::Notification<float> n;
  Listen(n, a, "x");
  Listen(n, b, "x");
  Listen(n, a, "y");
  Listen(n, a, "x");
  EventList<float>& asList = n;
  asList.RemoveListener(a, "x");
  n.Invoke(1.0f);
  EXPECT_EQ(TakeLog(), (Lines{"A x", "B x", "A y"}));
  sf::Notification<float> copy = n;
  EventList<float>& copyAsList = copy;
  Listen(copy, a, "x");
  copyAsList.RemoveListener(a, "x");
  copy.Invoke(1.0f);
  EXPECT_EQ(TakeLog(), (Lines{"A x", "B x", "A y"}));
  EXPECT_EQ(EventList<float>().removalRule(), sf::RemovalRule::First);
}

TEST_F(EventsTest, EntriesOfDeadOwnersAreSkippedAndDropped) {
  EventList<> list;
  list.AddAuthored(Authored(b, "Ping"));
  list.AddAuthored(Authored(a, "Ping"));
  Listen(list, b, "x");
  Listen(list, a, "x");
  Listen(list, nullptr, "free");
  b->RemoveSelf();
  TakeLog();
  list.Invoke();
  EXPECT_EQ(TakeLog(), (Lines{"A.Ping", "A x", "- free"}));
  // The dead entry goes at the next change of the list; an entry without owner stays.
  EXPECT_EQ(list.RuntimeCount(), 3u);
  Listen(list, c, "x");
  EXPECT_EQ(list.RuntimeCount(), 3u);
}

TEST_F(EventsTest, ChangesDuringAnInvocationApplyToLaterInvocations) {
  // Three run-time entries A, B, C; B's entry makes a change the first time it runs. Each case
  // lists the calls of the first and of the second invocation.
  struct Case {
    const char* name;
    std::function<void(EventList<>&)> change;
    Lines first, second;
  };
  std::vector<Case> cases = {
      {"B removes C, whose turn is still to come", [&](auto& l) { l.RemoveListener(c, "op"); },
       {"A", "B"}, {"A", "B"}},
      {"B removes A, which already ran", [&](auto& l) { l.RemoveListener(a, "op"); },
       {"A", "B", "C"}, {"B", "C"}},
      {"B removes itself", [&](auto& l) { l.RemoveListener(b, "op"); },
       {"A", "B", "C"}, {"A", "C"}},
      {"B adds D", [&](auto& l) { l.AddListener(d, "op", [] { Note("D"); }); },
       {"A", "B", "C"}, {"A", "B", "C", "D"}},
      {"B removes everything", [&](auto& l) { l.RemoveAllListeners(); },
       {"A", "B"}, {}},
      {"B destroys C's owner", [&](auto&) { c->gameObject().scene().Destroy(&c->gameObject()); },
       {"A", "B", "C.OnDisable", "C.OnDestroy"}, {"A", "B"}},
      {"B invokes the list again", [&](auto& l) { l.Invoke(); },
       {"A", "B", "A", "B", "C", "C"}, {"A", "B", "C"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SetUp();  // a fresh scene for each case
    EventList<> list;
    bool changed = false;
    list.AddListener(a, "op", [] { Note("A"); });
    list.AddListener(b, "op", [&] {
      Note("B");
      if (!std::exchange(changed, true)) k.change(list);
    });
    list.AddListener(c, "op", [] { Note("C"); });
    TakeLog();
    list.Invoke();
    EXPECT_EQ(TakeLog(), k.first);
    list.Invoke();
    EXPECT_EQ(TakeLog(), k.second);
  }
}

TEST_F(EventsTest, ListsWithOneArgumentPassItToOperationsThatTakeOne) {
  GameObject* paper = engine.activeScene()->CreateObject("Paper");
  // For each kind: the list's own argument reaches an authored operation of that kind and the
  // run-time entries; an authored constant wins over it; an operation without argument is
  // called plain.
  auto check = [&](auto value, const char* op, sf::ArgValue constant, Lines expected) {
    using V = decltype(value);
    EventList<V> list;
    list.AddAuthored(Authored(a, op));
    list.AddAuthored(Authored(b, op, constant));
    list.AddAuthored(Authored(c, "Ping"));
    list.AddListener(d, "x", [](V) { Note("D got it"); });
    list.Invoke(value);
    EXPECT_EQ(TakeLog(), expected) << op;
  };
  check(2.5f, "TakeFloat", 7.0f, {"A.Float 2.5", "B.Float 7", "C.Ping", "D got it"});
  check(int32_t{-3}, "TakeInt", int32_t{4}, {"A.Int -3", "B.Int 4", "C.Ping", "D got it"});
  check(true, "TakeBool", false, {"A.Bool true", "B.Bool false", "C.Ping", "D got it"});
  check(std::string("red"), "TakeString", std::string("blue"),
        {"A.String red", "B.String blue", "C.Ping", "D got it"});
  check(paper, "TakeObject", sf::Ref<GameObject>(&d->gameObject()),
        {"A.Object Paper", "B.Object D", "C.Ping", "D got it"});
}

TEST_F(EventsTest, ListWithoutArgumentPassesAuthoredConstants) {
  EventList<> list;
  list.AddAuthored(Authored(a, "TakeInt", int32_t{12}));
  list.AddAuthored(Authored(b, "TakeString", std::string("Level 2")));
  list.Invoke();
  EXPECT_EQ(TakeLog(), (Lines{"A.Int 12", "B.String Level 2"}));
}

TEST_F(EventsTest, ACopiedListIsIndependentOfItsOriginal) {
  EventList<float> original;
  Listen(original, a, "x");
  Listen(original, b, "x");
  EventList<float> copy = original;
  copy.RemoveListener(a, "x");
  original.Invoke(1);
  EXPECT_EQ(TakeLog(), (Lines{"A x", "B x"}));
  copy.Invoke(1);
  EXPECT_EQ(TakeLog(), (Lines{"B x"}));
  original = copy;
  original.RemoveListener(b, "x");
  copy.Invoke(1);
  EXPECT_EQ(TakeLog(), (Lines{"B x"}));
  EXPECT_TRUE(original.Empty());
}

TEST_F(EventsTest, AnUnauthoredListDoesNothing) {
  EventList<> list;
  EXPECT_TRUE(list.Empty());
  list.Invoke();
  sf::Notification<int32_t> note;
  note.Invoke(3);
  EXPECT_EQ(TakeLog(), Lines{});
}

// Each engine counts its own nesting: two engines on two threads, each 40 lists deep at the
// same moment, are 40 deep each and not 80 together, so neither chain is stopped.
TEST(EventNesting, EachEngineCountsItsOwnChain) {
  constexpr int kDeep = 50, kMeet = 40;
  static_assert(kDeep < sf::detail::kMaxEventNesting && 2 * kMeet > sf::detail::kMaxEventNesting);
  std::atomic<int> met{0};
  auto play = [&](int& reached, std::vector<std::string>& log) {
    sf::MemoryStore store;
    sf::Engine engine(store);
    engine.SetBuildList({{"s", [](Scene&) {}}});
    engine.Boot();
    engine.Frame();  // makes the scene current on this thread
    EventList<> list;
    list.AddListener(nullptr, "Deeper", [&] {
      if (++reached == kMeet) {
        ++met;
        // Waits for the other chain to be as deep (bounded, should the other one be stopped).
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (met.load() < 2 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
      }
      if (reached < kDeep) list.Invoke();
    });
    list.Invoke();
    log = engine.TakeLog();
  };
  int reachedA = 0, reachedB = 0;
  std::vector<std::string> logA, logB;
  std::thread a([&] { play(reachedA, logA); });
  std::thread b([&] { play(reachedB, logB); });
  a.join();
  b.join();
  EXPECT_EQ(met.load(), 2);
  EXPECT_EQ(reachedA, kDeep);
  EXPECT_EQ(reachedB, kDeep);
  EXPECT_EQ(logA, Lines{});
  EXPECT_EQ(logB, Lines{});
}

}  // namespace
}  // namespace sftest
