// The window's SDL-free parts: finger 0 from mouse presses, and the sound mixer.
#if defined(SF_HAVE_DESKTOP)
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "frontends/desktop/mixer.h"
#include "frontends/desktop/pointer.h"

namespace {

using sf::TouchPhase;

TEST(PointerFeed, PressesBecomeOneRecordPerFrame) {
  sf::PointerFeed f;
  EXPECT_FALSE(f.NextFrame());
  f.Press({10, 20});
  auto t = f.NextFrame();
  ASSERT_TRUE(t);
  EXPECT_EQ(t->phase, TouchPhase::Began);
  EXPECT_EQ(f.NextFrame()->phase, TouchPhase::Stationary);
  f.Move({14, 20});
  t = f.NextFrame();
  EXPECT_EQ(t->phase, TouchPhase::Moved);
  EXPECT_EQ(t->deltaPosition, (sf::Vec2{4, 0}));
  f.Release({14, 21});
  EXPECT_EQ(f.NextFrame()->phase, TouchPhase::Ended);
  EXPECT_FALSE(f.NextFrame());

  // A click inside one frame still reads as a tap: began, then ended.
  f.Press({5, 5});
  f.Release({5, 5});
  EXPECT_EQ(f.NextFrame()->phase, TouchPhase::Began);
  EXPECT_EQ(f.NextFrame()->phase, TouchPhase::Ended);
  EXPECT_FALSE(f.NextFrame());

  // Lifted and pressed again before the game saw the lift: the finger stayed down.
  f.Press({1, 1});
  f.NextFrame();
  f.Release({1, 1});
  f.Press({3, 1});
  t = f.NextFrame();
  EXPECT_EQ(t->phase, TouchPhase::Moved);
  EXPECT_TRUE(f.down());
}

TEST(Mixer, VoicesLoopEndAndHoldUnderThePause) {
  auto clip = std::make_shared<sf::Mixer::Samples>(std::vector<int16_t>{1000, 2000, 3000});
  sf::Mixer m([clip](const std::string& path) { return path == "a.wav" ? clip : nullptr; });
  std::vector<int16_t> out(5);
  std::vector<uint64_t> ended;
  m.Start(1, "a.wav", true, 1);
  m.Start(2, "a.wav", false, 0.5f);
  m.Start(3, "missing.wav", false, 1);  // nothing to play: it ends at once
  m.Mix(out.data(), out.size(), ended);
  EXPECT_EQ(out, (std::vector<int16_t>{1500, 3000, 4500, 1000, 2000}));
  EXPECT_EQ(ended, (std::vector<uint64_t>{2, 3}));

  // The global pause silences and holds the looping voice; it goes on from there after.
  ended.clear();
  m.SetPaused(true);
  m.PlayOnce("a.wav");
  m.Mix(out.data(), 2, ended);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0);
  m.SetPaused(false);
  m.Mix(out.data(), 2, ended);
  EXPECT_EQ(out[0], 3000) << "the loop resumes where it was; the muted click is gone";
  EXPECT_TRUE(ended.empty());

  // Loud voices bend under full scale (the game's limiter) instead of wrapping round.
  auto loud = std::make_shared<sf::Mixer::Samples>(std::vector<int16_t>{30000});
  sf::Mixer l([loud](const std::string&) { return loud; });
  l.Start(1, "x", true, 1);
  l.Start(2, "x", true, 1);
  l.Mix(out.data(), 1, ended);
  EXPECT_GT(out[0], 30000);
  EXPECT_LT(out[0], 32767);
}

}  // namespace
#endif
