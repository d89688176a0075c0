// Sound sources and the global audio pause, seen headless and through a recording sink.
#include "platform/audio/audio.h"

#include <gtest/gtest.h>

#include "platform/core/registry.h"

#include "tests/platform/recorder.h"

namespace sftest {
namespace {

using sf::AudioOutput;
using sf::SoundSource;

// Takes the place of a device and writes each call as one line of text, so tests can compare what
// was sent, and in which order.
struct SinkLog : sf::AudioSink {
  std::vector<std::string> calls;
  void Start(uint64_t v, const std::string& clip, bool loop, float volume) override {
    calls.push_back("start " + std::to_string(v) + " " + clip + (loop ? " loop " : " once ") +
                    Recorder::Num(volume));
  }
  void Pause(uint64_t v) override { calls.push_back("pause " + std::to_string(v)); }
  void Resume(uint64_t v) override { calls.push_back("resume " + std::to_string(v)); }
  void Stop(uint64_t v) override { calls.push_back("stop " + std::to_string(v)); }
  void SetVolume(uint64_t v, float volume) override {
    calls.push_back("volume " + std::to_string(v) + " " + Recorder::Num(volume));
  }
  void SetPaused(bool p) override { calls.push_back(p ? "all paused" : "all playing"); }
  // Swapping leaves calls empty, so each check sees only what came since the last one.
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(calls);
    return out;
  }
};

struct AudioTest : EngineTest {
  std::shared_ptr<SinkLog> sink = std::make_shared<SinkLog>();
  SoundSource* spray = nullptr;
  AudioOutput& out() { return engine.Service<AudioOutput>(); }

  void Boot() {
    out().SetSink(sink);
    // A new sink can be told the pause state at once, as the late device below is; dropping that
    // lets the log start with the scene.
    sink->Take();
    BootWith([&](sf::Scene& s) {
      spray = s.CreateObject("Spray")->AddComponent<SoundSource>();
      spray->clip = "sounds/spray.wav";
      spray->loop = true;
      spray->volume = 0.5f;
    });
  }
};

TEST(SoundSource, PlayPauseResumeStopAsTheDeviceHearsThem) {
  AudioTest t;
  t.Boot();
  EXPECT_FALSE(t.spray->isPlaying());

  t.spray->Play();
  t.spray->Pause();
  t.spray->Pause();  // already paused: nothing more
  t.spray->UnPause();
  t.spray->SetVolume(2);  // held within 0..1
  t.spray->Stop();
  t.spray->UnPause();  // a stopped source does not resume
  // The output hands out voice numbers, so the expected lines are built from the source's own one.
  // It can still be read after Stop.
  uint64_t v = t.spray->voice();
  std::string n = std::to_string(v);
  // Seven calls give five lines: the second Pause and the UnPause after Stop change nothing and
  // are not sent. The volume of 2 reaches the device as 1.
  EXPECT_EQ(t.sink->Take(), (std::vector<std::string>{"start " + n + " sounds/spray.wav loop 0.5", "pause " + n,
                                                      "resume " + n, "volume " + n + " 1", "stop " + n}));
  EXPECT_FALSE(t.spray->isPlaying());
  EXPECT_FLOAT_EQ(t.spray->volume, 1);

  t.spray->Play();
  t.spray->Play();  // playing again starts over
  EXPECT_EQ(t.sink->Take().size(), 2u);
  EXPECT_EQ(t.spray->voice(), v) << "a source keeps its voice";
}

TEST(SoundSource, SwitchedOffSourcesFallSilentAndRefusePlay) {
  AudioTest t;
  t.Boot();
  t.spray->Play();
  // Going inactive ends the sound: bringing the object back does not resume it, and the Play
  // refused in between leaves nothing waiting.
  t.spray->gameObject().SetActive(false);
  EXPECT_FALSE(t.spray->isPlaying());
  t.spray->Play();
  EXPECT_FALSE(t.spray->isPlaying());
  t.spray->gameObject().SetActive(true);
  EXPECT_FALSE(t.spray->isPlaying()) << "without playOnAwake a source waits to be played";

  t.spray->playOnAwake = true;
  // playOnAwake also acts when a source is switched on again, even though it was set after the
  // object was made.
  t.spray->SetEnabled(false);
  t.spray->SetEnabled(true);
  EXPECT_TRUE(t.spray->isPlaying());
}

TEST(SoundSource, DeviceEndOfAOneShotStopsItAndStaleVoicesAreIgnored) {
  AudioTest t;
  t.Boot();
  t.spray->loop = false;
  t.spray->Play();
  t.out().Finished(t.spray->voice());
  EXPECT_FALSE(t.spray->isPlaying());
  t.out().Finished(999);  // never handed out
  // The number is copied before the scene changes, since spray points to a component that is gone
  // after that.
  uint64_t v = t.spray->voice();
  t.engine.SetBuildList({{"main", [](sf::Scene&) {}}});
  t.engine.LoadScene(0);
  t.engine.Frame();
  t.out().Finished(v);  // its source ended with the scene
  // There is nothing to compare: the test passes if a late report for an ended voice is taken
  // without a crash.
  SUCCEED();
}

TEST(AudioPause, SilencesWithoutChangingSourcesAndOutlastsScenes) {
  AudioTest t;
  t.Boot();
  t.spray->Play();
  t.sink->Take();

  // The pause is kept by the output, not by the sources: isPlaying stays true, and audible is what
  // takes the pause into account. Lifting it needs no new Play.
  t.out().SetPause(true);
  t.out().SetPause(true);  // no change, not passed on again
  EXPECT_TRUE(t.spray->isPlaying());
  EXPECT_FALSE(t.spray->audible());
  EXPECT_EQ(t.sink->Take(), std::vector<std::string>{"all paused"});

  // A new scene keeps the pause; its sources play silently until it is lifted.
  SoundSource* next = nullptr;
  t.engine.SetBuildList({{"next", [&](sf::Scene& s) {
                            next = s.CreateObject("Jingle")->AddComponent<SoundSource>();
                            next->playOnAwake = true;
                          }}});
  t.engine.LoadScene(0);
  t.engine.Frame();
  ASSERT_NE(next, nullptr);
  EXPECT_TRUE(t.out().pause());
  EXPECT_TRUE(next->isPlaying());
  EXPECT_FALSE(next->audible());

  t.out().SetPause(false);
  EXPECT_TRUE(next->audible());

  // A device plugged in later hears the pause as it stands.
  t.out().SetPause(true);
  auto late = std::make_shared<SinkLog>();
  t.out().SetSink(late);
  EXPECT_EQ(late->Take(), std::vector<std::string>{"all paused"});
  t.out().SetSink(nullptr);
  t.out().SetPause(false);  // headless again: only the state
  EXPECT_FALSE(t.out().pause());
}

TEST(SoundSource, RegisteredNames) {
  const sf::TypeInfo* t = sf::Registry::Get().Find("SoundSource");
  ASSERT_NE(t, nullptr);
  for (const char* f : {"clip", "loop", "volume", "playOnAwake"}) EXPECT_NE(t->FindField(f), nullptr) << f;
  // These names are looked up by string, so renaming one breaks its users only at run time.
  for (const char* op : {"Play", "Pause", "UnPause", "Stop", "SetVolume", "SetClip"})
    EXPECT_NE(t->FindOp(op), nullptr) << op;
  EXPECT_NE(sf::Registry::Get().Find("AudioListener"), nullptr);
}

}  // namespace
}  // namespace sftest
