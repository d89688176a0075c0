// The frame loop's clock and its queue for work from other threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

#include "platform/audio/haptics.h"
#include "tests/platform/recorder.h"

namespace sftest {
namespace {

using sf::Scene;

TEST(EngineClock, GameTimeIsTheSumOfTheClocksFrameTimes) {
  struct Case {
    const char* name;
    std::unique_ptr<sf::Clock> clock;
    std::vector<float> deltas;  // expected deltaTime of frames 1, 2, ...
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<Case> cases;
  cases.push_back({"fixed", std::make_unique<sf::FixedClock>(0.25f), {0.25f, 0.25f, 0.25f}});
  cases.push_back({"scripted, then its last time again",
                   std::make_unique<sf::ScriptedClock>(std::vector<float>{0.1f, 0.5f, 0.2f}),
                   {0.1f, 0.5f, 0.2f, 0.2f}});
  cases.push_back({"scripted without times", std::make_unique<sf::ScriptedClock>(std::vector<float>{}),
                   {1.0f / 60, 1.0f / 60}});
  cases.push_back({"negative and NaN times count as zero",
                   std::make_unique<sf::ScriptedClock>(std::vector<float>{-1.0f, nan, 0.5f}), {0, 0, 0.5f}});
  for (Case& k : cases) {
    SCOPED_TRACE(k.name);
    sf::MemoryStore st;
    sf::Engine e(st, std::move(k.clock));
    double sum = 0;
    for (size_t i = 0; i < k.deltas.size(); ++i) {
      e.Frame();
      sum += k.deltas[i];
      EXPECT_FLOAT_EQ(e.deltaTime(), k.deltas[i]) << "frame " << i + 1;
    }
    EXPECT_NEAR(e.time(), sum, 1e-9);
    EXPECT_EQ(e.frameCount(), k.deltas.size());
  }
}

TEST(EngineClock, RunSecondsRunsUntilTheTimeHasPassed) {
  sf::MemoryStore st;
  sf::Engine e(st, std::make_unique<sf::FixedClock>(0.1f));
  e.RunSeconds(1.0);
  EXPECT_EQ(e.frameCount(), 10u);
  e.RunSeconds(0.25);
  EXPECT_EQ(e.frameCount(), 13u);
  // A stopped clock cannot get there: one frame, then it gives up instead of spinning.
  e.SetClock(std::make_unique<sf::FixedClock>(0.0f));
  e.RunSeconds(1.0);
  EXPECT_EQ(e.frameCount(), 14u);
}

TEST(MainQueue, WorkPostedFromAnotherThreadRunsOnTheFrameLoopInOrder) {
  sf::MemoryStore st;
  sf::Engine e(st);
  const std::thread::id loop = std::this_thread::get_id();
  constexpr int kItems = 2000;
  std::vector<int> ran;  // only touched on the loop's thread
  std::atomic<int> wrongThread{0};
  std::atomic<bool> done{false};
  std::thread poster([&] {
    for (int i = 0; i < kItems; ++i) {
      e.queue().Post([&, i] {
        if (std::this_thread::get_id() != loop) ++wrongThread;
        ran.push_back(i);
      });
      if (i % 100 == 0) std::this_thread::yield();
    }
    done = true;
  });
  // The loop runs frames while the other thread posts; nothing runs outside a frame.
  while (!done || e.queue().Pending() > 0) {
    size_t before = ran.size();
    if (e.queue().Pending() == 0) std::this_thread::yield();
    EXPECT_EQ(ran.size(), before);
    e.Frame();
  }
  poster.join();
  ASSERT_EQ(ran.size(), static_cast<size_t>(kItems));
  for (int i = 0; i < kItems; ++i) ASSERT_EQ(ran[static_cast<size_t>(i)], i);
  EXPECT_EQ(wrongThread.load(), 0);
}

TEST(MainQueue, WorkOfADeadOwnerIsSkipped) {
  sf::MemoryStore st;
  sf::Engine e(st);
  e.SetBuildList({{"main", [](Scene& s) {
                     s.CreateObject("A")->AddComponent<Recorder>();
                     s.CreateObject("B")->AddComponent<Recorder>();
                   }}});
  e.Boot();
  Scene& s = *e.activeScene();
  std::vector<std::string> ran;
  // The tokens are taken on the loop's thread; the other thread only carries them.
  auto a = s.Find("A")->GetComponent<Recorder>()->Life().Weak();
  auto b = s.Find("B")->GetComponent<Recorder>()->Life().Weak();
  std::thread([&] {
    e.queue().Post(a, [&] { ran.push_back("A"); });
    e.queue().Post(b, [&] { ran.push_back("B"); });
    e.queue().Post([&] { ran.push_back("free"); });
  }).join();
  s.Destroy(s.Find("A"));
  e.Frame();
  EXPECT_EQ(ran, (std::vector<std::string>{"B", "free"}));
  // Work for the old scene that arrives after a load is dropped: its owners are dead.
  e.LoadScene(0);
  e.Frame();
  std::thread([&] { e.queue().Post(b, [&] { ran.push_back("B again"); }); }).join();
  e.Frame();
  EXPECT_EQ(ran.size(), 2u);
}

TEST(MainQueue, AFailingItemLeavesTheRestForTheNextDrain) {
  sf::MainQueue q;
  std::vector<int> ran;
  q.Post([&] { ran.push_back(1); });
  q.Post([] { throw std::runtime_error("advert callback failed"); });
  q.Post([&] { ran.push_back(3); });
  EXPECT_THROW(q.Drain(), std::runtime_error);
  EXPECT_EQ(ran, std::vector<int>{1});
  q.Post([&] { ran.push_back(4); });
  q.Drain();
  EXPECT_EQ(ran, (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(q.Pending(), 0u);
}

TEST(EngineServices, AreMadeOnFirstUseAndKeptPerEngine) {
  struct Counter {
    int n = 0;
  };
  sf::MemoryStore st;
  sf::Engine e1(st), e2(st);
  e1.Service<Counter>().n = 5;
  EXPECT_EQ(e1.Service<Counter>().n, 5);
  EXPECT_EQ(e2.Service<Counter>().n, 0);
}

// The diagnostic log and the haptics record keep their newest entries and count the rest,
// so a game left running for hours (the sheet logs every 1.5 s) stays within a fixed size.
TEST(EngineRecords, KeepTheNewestEntriesAndCountWhatWasDropped) {
  sf::MemoryStore st;
  sf::Engine e(st);
  const size_t cap = sf::Engine::kLogCapacity;
  for (size_t i = 0; i < cap + 5; ++i) e.Log("line " + std::to_string(i));
  ASSERT_EQ(e.log().size(), cap);
  EXPECT_EQ(e.log().front(), "line 5");
  EXPECT_EQ(e.log().back(), "line " + std::to_string(cap + 4));
  uint64_t dropped = 99;
  EXPECT_EQ(e.TakeLog(&dropped).size(), cap);
  EXPECT_EQ(dropped, 5u);
  e.Log("after");
  EXPECT_EQ(e.TakeLog(&dropped), std::vector<std::string>{"after"});
  EXPECT_EQ(dropped, 0u) << "the count starts again with each take";

  auto& haptics = e.Service<sf::Haptics>();
  for (size_t i = 0; i < sf::Haptics::kCapacity + 2; ++i)
    haptics.Play(i % 2 ? sf::HapticPattern::HeavyImpact : sf::HapticPattern::LightImpact);
  ASSERT_EQ(haptics.played().size(), sf::Haptics::kCapacity);
  EXPECT_EQ(haptics.played().front(), sf::HapticPattern::LightImpact);  // the third played
  EXPECT_EQ(haptics.dropped(), 2u);
}

}  // namespace
}  // namespace sftest
