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

#include <cmath>
#include <cstring>
#include <map>
#include <optional>

#include "platform/audio/mixdown.h"

namespace sftest {
namespace {

// A mono 16-bit WAV of `samples` at `rate`.
std::vector<uint8_t> Wav(const std::vector<int16_t>& samples, uint32_t rate = 44100) {
  std::vector<uint8_t> b;
  auto put = [&b](const void* p, size_t n) { b.insert(b.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n); };
  auto u32 = [&](uint32_t v) { put(&v, 4); };
  auto u16 = [&](uint16_t v) { put(&v, 2); };
  const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
  put("RIFF", 4), u32(36 + bytes), put("WAVEfmt ", 8), u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
  put("data", 4), u32(bytes), put(samples.data(), bytes);
  return b;
}

// Loud clips summed past full scale come out bent under it, never clipped; quiet ones pass
// unchanged. The mix follows the global pause, loops, ends one-shots and names bad files.
TEST(Mixdown, SumsWithHeadroomAndLimitsInsteadOfClipping) {
  EXPECT_EQ(sf::LimitSample(0.5f), 0.5f);
  EXPECT_EQ(sf::LimitSample(-0.7f), -0.7f);
  EXPECT_LT(sf::LimitSample(3.0f), 1.0f);
  EXPECT_GT(sf::LimitSample(3.0f), sf::LimitSample(1.2f));  // still louder, only squeezed
  EXPECT_EQ(sf::LimitSample(-3.0f), -sf::LimitSample(3.0f));

  std::map<std::string, std::vector<uint8_t>> files = {
      {"loud.wav", Wav(std::vector<int16_t>(4410, 30000))},      // 0.1 s at 0.92 of full scale
      {"blip.wav", Wav(std::vector<int16_t>(441, 8000))},        // 0.01 s
      {"half.wav", Wav(std::vector<int16_t>(2205, 8000), 22050)},  // 0.1 s at half rate
      {"bad.wav", {'R', 'I', 'F', 'F'}},
  };
  sf::MixdownSink sink([&](const std::string& path) -> std::optional<std::vector<uint8_t>> {
    auto it = files.find(path);
    return it == files.end() ? std::nullopt : std::optional<std::vector<uint8_t>>(it->second);
  });
  sink.Start(1, "loud.wav", true, 1);
  sink.Start(2, "loud.wav", true, 1);
  sink.Start(3, "blip.wav", false, 1);
  sink.Render(0.05);
  EXPECT_GT(sink.loudestSum(), 1.8f);
  int16_t peak = 0;
  for (int16_t s : sink.mix()) peak = std::max<int16_t>(peak, s);
  EXPECT_LT(peak, 32767);
  EXPECT_GT(peak, 30000);
  EXPECT_EQ(sink.TakeEnded(), (std::vector<uint64_t>{3}));

  sink.Stop(2);
  sink.SetPaused(true);
  sink.Render(0.01);
  EXPECT_EQ(sink.mix().back(), 0) << "the global pause silences the mix";
  sink.SetPaused(false);
  sink.Render(0.2);  // the looping voice goes on past its clip's end
  EXPECT_EQ(sink.mix().back(), sf::ToPcm16(30000 / 32768.0f));

  sink.Stop(1);
  const size_t before = sink.mix().size();
  sink.Start(4, "half.wav", false, 1);
  sink.Render(0.15);
  size_t heard = 0;
  for (size_t i = before; i < sink.mix().size(); ++i) heard += sink.mix()[i] != 0;
  EXPECT_NEAR(static_cast<double>(heard), 4410, 2) << "a clip at half rate lasts as long at the mix's rate";

  sink.Start(5, "bad.wav", false, 1);
  sink.Start(6, "none.wav", false, 1);
  EXPECT_EQ(sink.faults(), (std::vector<std::string>{"bad.wav: not a RIFF WAVE file", "none.wav: no such sound file"}));
}

}  // namespace
}  // namespace sftest

namespace sftest {
namespace {

// Scenes with a music loop (and one without): the loop plays on through level changes and
// stops where the next scene has none.
TEST(SoundSource, MusicPlaysOnAcrossScenesThatHaveIt) {
  AudioTest t;
  t.out().SetSink(t.sink);
  t.sink->Take();
  auto music = [](const char* clip, float volume, bool across) {
    return [=](sf::Scene& s) {
      SoundSource* m = s.CreateObject("Music")->AddComponent<SoundSource>();
      m->clip = clip, m->loop = true, m->volume = volume, m->playOnAwake = true, m->acrossScenes = across;
    };
  };
  t.engine.SetBuildList({{"a", music("music.wav", 0.3f, true)},
                         {"b", music("music.wav", 0.5f, true)},
                         {"c", music("other.wav", 0.3f, true)},
                         {"d", music("music.wav", 0.3f, false)}});
  t.engine.Boot(0);
  t.engine.Frame();
  auto voice = [&] { return t.engine.activeScene()->FindComponents<SoundSource>()[0]->voice(); };
  const std::string first = std::to_string(voice());
  EXPECT_EQ(t.sink->Take(), std::vector<std::string>{"start " + first + " music.wav loop 0.3"});
  // The same loop in the next scene: the voice goes on, at the new scene's volume.
  t.engine.LoadScene(1);
  t.engine.RunFrames(2);
  EXPECT_EQ(std::to_string(voice()), first);
  EXPECT_TRUE(t.engine.activeScene()->FindComponents<SoundSource>()[0]->isPlaying());
  EXPECT_EQ(t.sink->Take(), std::vector<std::string>{"volume " + first + " 0.5"});
  // Another clip: the old loop stops once the new scene has started, the new one starts.
  t.engine.LoadScene(2);
  t.engine.RunFrames(2);
  const std::string third = std::to_string(voice());
  EXPECT_EQ(t.sink->Take(), (std::vector<std::string>{"start " + third + " other.wav loop 0.3", "stop " + first}));
  // A source that does not play on starts over, and the handed voice stops.
  t.engine.LoadScene(3);
  t.engine.RunFrames(2);
  const std::string fourth = std::to_string(voice());
  EXPECT_EQ(t.sink->Take(), (std::vector<std::string>{"start " + fourth + " music.wav loop 0.3", "stop " + third}));
}

TEST(SoundSource, AVoiceHandedOverWhenTheGameStopsFallsSilent) {
  auto sink = std::make_shared<SinkLog>();
  uint64_t voice = 0;
  {
    AudioTest t;
    t.sink = sink;
    t.Boot();
    t.spray->acrossScenes = true;
    t.spray->Play();
    voice = t.spray->voice();
    sink->Take();
    t.engine.EndScene();  // the game stops: no next scene, no next frame
  }
  EXPECT_EQ(sink->Take(), std::vector<std::string>{"stop " + std::to_string(voice)});
}

}  // namespace
}  // namespace sftest
