// Recordings: a play fed frame by frame to an engine, as a window does, is written by the
// Recorder and replayed by the runner to the same input, frame for frame; bad recordings
// end in one line with their place and leave the player's saved game alone.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "apps/sprayfair/options.h"
#include "apps/sprayfair/runner.h"
#include "frontends/record/recording.h"
#include <nlohmann/json.hpp>

#include "platform/core/random.h"
#include "platform/reflect/reflect.h"
#include "platform/render/renderer.h"
#include "platform/store/store.h"
#include "platform/ui/widgets.h"
#include "tests/temp_dir.h"

namespace sf {

// Writes down what the game reads each frame: the finger, the count, the frame time, a
// random number (the seed shows) and a stored value (the starting store shows).
class ReplayProbe : public Component {
 public:
  std::vector<std::string> seen;
  int32_t clicks = 0;
  void Update() override {
    const Input& in = engine().input();
    const Touch t = in.GetTouch(0);
    std::ostringstream line;
    line << static_cast<int>(t.phase) << " " << t.position.x << "," << t.position.y << " " << t.deltaPosition.x << ","
         << t.deltaPosition.y << " n=" << in.touchCount() << " dt=" << engine().deltaTime()
         << " r=" << engine().Service<Random>().Range(0, 1000) << " coin=" << engine().store().GetInt("Coin")
         << " clicks=" << clicks;
    seen.push_back(line.str());
  }
  void Click() { ++clicks; }
};

SF_COMPONENT(ReplayProbe, Component) {
  t.Field("seen", &ReplayProbe::seen);
  t.Field("clicks", &ReplayProbe::clicks);
}

}  // namespace sf

namespace {

using sf::Json;

std::vector<sf::SceneEntry> Scenes() {
  return {{"boot", [](sf::Scene& s) {
             auto* probe = s.CreateObject("Hub")->AddComponent<sf::ReplayProbe>();
             auto* button = s.CreateObject("Start", s.CreateObject("Canvas"))->AddComponent<sf::Button>();
             button->onClick.AddListener(probe, "Click", [probe] { probe->Click(); });
           }}};
}

struct Frame {
  float dt;
  std::optional<sf::Touch> touch;
  int fingers;
};

sf::Touch T(sf::TouchPhase phase, float x, float y, float dx = 0, float dy = 0) { return {phase, {x, y}, {dx, dy}}; }

// The play as a window gives it: an engine whose input source hands over each frame's
// record (and takes its taps), recorded as it goes. Answers the recording and what the
// probe saw.
std::pair<std::string, std::vector<std::string>> PlayLive(const std::vector<Frame>& frames, sf::Store& store,
                                                          uint64_t seed) {
  sf::RecordingStart start;
  start.seed = seed;
  start.store = store.Entries();
  sf::Recorder recorder(start);
  sf::Engine engine(store, std::make_unique<sf::FixedClock>(1.0f / 60.0f));
  engine.SetBuildList(Scenes());
  engine.SetScreenSize(540, 960);
  engine.Service<sf::Random>().Seed(seed);
  sf::Renderer renderer{sf::RenderAssets{}};
  sf::Taps taps(&renderer);
  size_t at = 0;
  engine.SetInputSource([&](sf::Input& input) {
    const Frame& f = frames[at];
    if (f.touch) {
      taps.Touch(engine, *f.touch);
      input.SetTouches({*f.touch});
      input.SetMousePosition(f.touch->position);
    } else {
      input.SetTouches({});
    }
    input.SetFingerCount(f.fingers);
    recorder.Frame(engine.deltaTime(), f.touch, f.fingers);
  });
  engine.Boot(0);
  sf::Texture frame;
  for (at = 0; at < frames.size(); ++at) {
    static_cast<sf::FixedClock&>(engine.clock()).Set(frames[at].dt);
    engine.Frame();
    renderer.Render(engine, frame);
    recorder.Drawn(engine.time(), frame);
  }
  auto* probe = engine.activeScene()->Find("Hub")->GetComponent<sf::ReplayProbe>();
  return {recorder.Text(), probe->seen};
}

struct Replay {
  int status = -1;
  std::string out, err;
  std::vector<std::string> seen;
  int32_t coin = -1;  // "Coin" in the store the replay played on
};

Replay RunRecording(const std::string& text, sf::Store& store, sf::RunnerOptions o = {}) {
  o.scenes = Scenes();
  o.store = &store;
  o.scriptName = "play.txt";
  sf::Runner runner(std::move(o));
  std::istringstream in(text);
  std::ostringstream out, err;
  Replay r;
  r.status = runner.Run(in, out, err);
  r.out = out.str();
  r.err = err.str();
  if (sf::Engine* e = runner.engine()) {
    r.seen = e->activeScene()->Find("Hub")->GetComponent<sf::ReplayProbe>()->seen;
    r.coin = e->store().GetInt("Coin");
  }
  return r;
}

// The middle of the Start button on the screen, y up, as the renderer lays it out.
sf::Vec2 StartButtonMiddle() {
  sf::MemoryStore store;
  sf::Engine engine(store, std::make_unique<sf::FixedClock>(1.0f / 60.0f));
  engine.SetBuildList(Scenes());
  engine.SetScreenSize(540, 960);
  engine.Boot(0);
  engine.Frame();
  sf::Renderer renderer{sf::RenderAssets{}};
  for (const sf::UiItem& item : renderer.Layout(engine))
    if (item.object->name() == "Start")
      return {(item.rect.x0 + item.rect.x1) / 2, 960 - (item.rect.y0 + item.rect.y1) / 2};
  ADD_FAILURE() << "no Start button on the screen";
  return {};
}

std::vector<Frame> APlay() {
  using P = sf::TouchPhase;
  const sf::Vec2 b = StartButtonMiddle();
  const float s = 1.0f / 60.0f;
  std::vector<Frame> f;
  for (int i = 0; i < 200; ++i) f.push_back({s, std::nullopt, 0});  // idle: one `frames` line
  f.push_back({s, T(P::Began, b.x, b.y), 1});                          // a tap on Start
  f.push_back({s, T(P::Stationary, b.x, b.y), 1});
  f.push_back({0.1f, T(P::Ended, b.x, b.y), 1});                       // a late frame
  f.push_back({s, std::nullopt, 0});
  f.push_back({s, T(P::Began, 10.25f, 20.5f), 1});                     // a drag with fractions
  for (int i = 1; i <= 30; ++i) f.push_back({s, T(P::Moved, 10.25f + 3.3f * static_cast<float>(i), 20.5f + 1.1f * static_cast<float>(i), 3.3f, 1.1f), 1});
  f.push_back({s, T(P::Stationary, 109.25f, 53.5f), 1});
  f.push_back({s, T(P::Moved, 109.25f, 53.5f, 0, 0), 1});  // moved without moving: still its own line
  f.push_back({s, T(P::Cancelled, 109.25f, 53.5f), 2});    // a second finger came and the first went
  f.push_back({s, std::nullopt, 2});
  for (int i = 0; i < 100; ++i) f.push_back({s, std::nullopt, 0});
  return f;
}

// The runner replays what the window saw, frame for frame: the same records, counts, frame
// times, random numbers and saved game, and the same taps on the interface; idle runs are
// one line each and the frames' hashes match.
TEST(Recording, ReplaysThePlayFrameForFrame) {
  sf::MemoryStore live;
  live.SetInt("Coin", 40);
  live.SetFloat("Radius", 0.1f);
  const std::vector<Frame> frames = APlay();
  auto [text, seenLive] = PlayLive(frames, live, 77);
  ASSERT_EQ(seenLive.size(), frames.size());
  EXPECT_NE(seenLive[205].find("clicks=1"), std::string::npos) << seenLive[205];

  EXPECT_NE(text.find("recording 1 \""), std::string::npos) << text;
  EXPECT_NE(text.find("\nseed 77\nsize 540x960\nstore int \"Coin\" 40\nstore float \"Radius\" 0.1\ntaps on\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\nframes 60\nhash "), std::string::npos) << text;
  EXPECT_NE(text.find("\ntouch moved 13.55 21.6 3.3 1.1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nhash "), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 8), "end " + std::to_string(frames.size()) + "\n");
  EXPECT_LT(std::count(text.begin(), text.end(), '\n'), 100) << text;

  // Replayed on another store entirely: the recording's own values are the ones the game reads.
  sf::MemoryStore other;
  other.SetInt("Coin", 999);
  Replay r = RunRecording(text, other);
  ASSERT_EQ(r.status, sf::kRunOk) << r.err;
  EXPECT_EQ(r.seen, seenLive);
  EXPECT_EQ(r.coin, 40);
  EXPECT_EQ(other.GetInt("Coin"), 999);
  EXPECT_FALSE(other.HasKey("Radius"));
}

// What a recording that no longer plays as it was made says: one line naming the place.
TEST(Recording, BadRecordingsSayWhereInOneLine) {
  sf::MemoryStore live;
  auto [text, seen] = PlayLive(APlay(), live, 5);
  const size_t firstHash = text.find("\nhash ") + 6;
  const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  auto lineOf = [&text](size_t at) { return std::to_string(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n') + 1); };
  std::string wrongHash = text;
  wrongHash.replace(firstHash, 16, "0123456789abcdef");
  const std::string withoutEnd = text.substr(0, text.rfind("end "));
  std::string cutMidLine = text.substr(0, text.find("\ntouch moved 13.55") + 14);
  std::string otherFormat = text;
  otherFormat.replace(otherFormat.find("recording 1"), 11, "recording 7");
  std::string lateSetting = text;
  lateSetting.insert(lateSetting.find("\nframes 60\n") + 11, "seed 3\n");
  std::string shorterEnd = text;
  shorterEnd.replace(shorterEnd.rfind("end "), std::string::npos, "end 12\n");
  struct Case {
    std::string name, text;
    int status;
    std::string err;  // the start of the line
  } cases[] = {
      {"a frame that differs", wrongHash, sf::kRunReplayDiffers,
       "play.txt:" + lineOf(firstHash) + ": the frame differs from the recording at frame 60, second 1: its hash is "},
      {"no end line", withoutEnd, sf::kRunScriptError,
       "play.txt:" + std::to_string(lines - 1) + ": the recording stops before its 'end' line, at frame 339, second 5 (a cut file?)"},
      {"cut inside a line", cutMidLine, sf::kRunScriptError, "play.txt:"},
      {"another format", otherFormat, sf::kRunScriptError,
       "play.txt:2: a recording of format 7 (made by " + std::string(sf::BuildVersion()) + "); this build ("},
      {"a setting after the start", lateSetting, sf::kRunScriptError,
       "play.txt:" + lineOf(lateSetting.find("\nseed 3\n") + 1) +
           ": 'seed' sets up the game before it starts: it goes before every other command"},
      {"another frame count", shorterEnd, sf::kRunReplayDiffers,
       "play.txt:" + std::to_string(lines) + ": the recording was made to end at frame 12 but ends at frame 339, second 5"},
      {"a command after the end", text + "frames 1\n", sf::kRunScriptError,
       "play.txt:" + std::to_string(lines + 1) + ": nothing may follow the recording's 'end' line, found 'frames'"},
      {"recording not first", "frames 1\n" + text, sf::kRunScriptError, "play.txt:"},
  };
  for (const Case& c : cases) {
    sf::MemoryStore store;
    sf::RunnerOptions o;
    o.scenes = Scenes();
    o.store = &store;
    o.scriptName = "play.txt";
    sf::Runner runner(std::move(o));
    std::istringstream in(c.text);
    std::ostringstream out, err;
    EXPECT_EQ(runner.Run(in, out, err), c.status) << c.name << ": " << err.str();
    const std::string line = err.str();
    EXPECT_EQ(line.rfind(c.err, 0), 0u) << c.name << ": " << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << c.name << ": " << line;
    EXPECT_TRUE(store.Entries().empty()) << c.name;
  }
  // A cut line is named as the line it is.
  sf::MemoryStore store;
  Replay cut = RunRecording(cutMidLine, store);
  EXPECT_NE(cut.err.find("touch takes PHASE X Y [DX DY] or none"), std::string::npos) << cut.err;
}

// Regenerating: with `rehash`, hashes that differ end nothing and hand over the frame's own.
TEST(Recording, RehashHandsOverEveryHashInsteadOfFailing) {
  sf::MemoryStore live;
  auto [text, seen] = PlayLive(APlay(), live, 5);
  std::string wrong = text;
  std::vector<std::string> recorded;
  for (size_t at = wrong.find("\nhash "); at != std::string::npos; at = wrong.find("\nhash ", at + 1)) {
    recorded.push_back(wrong.substr(at + 6, 16));
    wrong.replace(at + 6, 16, "ffffffffffffffff");
  }
  ASSERT_FALSE(recorded.empty());
  std::vector<std::string> handed;
  sf::RunnerOptions o;
  o.rehash = [&handed](int, uint64_t hash) { handed.push_back(sf::HashText(hash)); };
  sf::MemoryStore store;
  Replay r = RunRecording(wrong, store, std::move(o));
  EXPECT_EQ(r.status, sf::kRunOk) << r.err;
  EXPECT_EQ(handed, recorded);
}

TEST(Recording, FloatsAndHashesAreWrittenExactly) {
  for (float f : {0.0f, 270.0f, -3.0f, 0.1f, 1.0f / 60.0f, 13.55f, 1e-7f, 123456.789f, 3.4e38f, -0.0f})
    EXPECT_EQ(std::strtof(sf::FloatText(f).c_str(), nullptr), f) << sf::FloatText(f);
  EXPECT_EQ(sf::FloatText(270), "270");
  EXPECT_EQ(sf::FloatText(0.1f), "0.1");
  sf::Texture a(2, 3, {1, 2, 3, 4}), b(3, 2, {1, 2, 3, 4});
  EXPECT_NE(sf::FrameHash(a), sf::FrameHash(b));  // the same bytes in another shape
  EXPECT_EQ(sf::HashText(sf::FrameHash(a)).size(), 16u);
  b = a;
  b.Set(1, 2, {1, 2, 3, 5});
  EXPECT_NE(sf::FrameHash(a), sf::FrameHash(b));
}

// A recorder at its bound stops taking frames and still writes a recording that replays to
// where it stopped.
TEST(Recording, AFullRecorderStopsButStaysPlayable) {
  sf::RecordingStart start;
  sf::Recorder recorder(start, 600);
  for (int i = 0; i < 1000 && !recorder.full(); ++i)
    recorder.Frame(1.0f / 60.0f, sf::Touch{sf::TouchPhase::Moved, {static_cast<float>(i), 1}, {1, 0}}, 1);
  ASSERT_TRUE(recorder.full());
  const uint64_t kept = recorder.frames();
  recorder.Frame(1.0f / 60.0f, std::nullopt, 0);
  EXPECT_EQ(recorder.frames(), kept);
  sf::MemoryStore store;
  Replay r = RunRecording(recorder.Text(), store);
  EXPECT_EQ(r.status, sf::kRunOk) << r.err;
}

TEST(Options, RecordAndReplay) {
  struct Case {
    std::vector<std::string> args;
    std::string error;  // empty: accepted
  } cases[] = {
      {{"--record", "a.txt"}, ""},
      {{"--replay", "a.txt", "--replay-speed", "4", "--replay-from", "30"}, ""},
      {{"--headless", "--record", "a.txt"}, "--record is for the window; headless, a recording plays with --script FILE"},
      {{"--headless", "--replay", "a.txt"}, "--replay is for the window; headless, a recording plays with --script FILE"},
      {{"--replay", "a.txt", "--record", "b.txt"}, "--autoplay, --record and --replay each run the window their own way: give one"},
      {{"--replay", "a.txt", "--replay-speed", "0"}, "--replay-speed needs a factor from 0.05 to 100, found '0'"},
      {{"--replay-speed", "2"}, "--replay-speed and --replay-from go with --replay FILE"},
      {{"--replay", "a.txt", "--replay-from", "-1"}, "--replay-from needs a number of seconds from 0, found '-1'"},
  };
  for (const Case& c : cases) {
    sf::AppOptions o;
    std::string error;
    EXPECT_EQ(sf::ParseOptions(c.args, o, error), c.error.empty()) << c.args[0] << " " << error;
    EXPECT_EQ(error, c.error);
  }
  sf::AppOptions o;
  std::string error;
  ASSERT_TRUE(sf::ParseOptions({"--replay", "a.txt", "--replay-speed", "0.5"}, o, error));
  EXPECT_EQ(o.replay->string(), "a.txt");
  EXPECT_EQ(o.replaySpeed, 0.5);
}

// The executable: a recording replays without opening the player's store folder, also when
// it is broken.
TEST(Recording, TheExecutableNeverOpensThePlayersStoreForARecording) {
  const std::filesystem::path content = std::filesystem::path(SF_SOURCE_DIR) / "content";
  if (!std::filesystem::exists(content / "build.json")) GTEST_SKIP() << "no content/build.json yet";
  sf::TempDir dir("sf-recording");
  const std::string good = "recording 1 x\nseed 1\nsize 540x960\nstore int \"Coin\" 5\ntaps on\nframes 30\nend 30\n";
  for (const std::string& text : {good, good.substr(0, good.size() - 7), std::string("recording 9 x\nframes 1\n")}) {
    std::ofstream(dir.File("rec.txt")) << text;
    const std::string cmd = std::string("'") + SF_BINARY + "' --headless --content '" + content.string() + "' --store '" +
                            dir.File("store") + "' --script '" + dir.File("rec.txt") + "' >/dev/null 2>'" +
                            dir.File("err") + "'";
    const int raw = std::system(cmd.c_str());
    const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    EXPECT_EQ(status, text == good ? 0 : 2) << text;
    EXPECT_FALSE(std::filesystem::exists(dir.File("store"))) << text;
  }
}

}  // namespace

namespace {

// A page or a window showing a replay runs it a few frames at a time: the same frames, the
// same commands between them and the same end as a whole run.
TEST(Recording, SteppedRunsMatchAWholeRun) {
  sf::MemoryStore live;
  auto [text, seen] = PlayLive(APlay(), live, 9);
  const std::string script = text.substr(0, text.rfind("end ")) + "seconds 0.5\ndt 0.25\nseconds 0.6\nframes 0\n";
  for (long long chunk : {1LL, 7LL, 1000000LL}) {
    sf::MemoryStore store;
    sf::RunnerOptions o;
    o.scenes = Scenes();
    o.store = &store;
    sf::Runner runner(std::move(o));
    std::istringstream in(script);
    std::ostringstream out, err;
    runner.Begin(in, out, err);
    int status = -1, steps = 0;
    while ((status = runner.Step(chunk)) < 0) ++steps;
    // A recording without its end line: the cut is found once every frame has run.
    EXPECT_EQ(status, sf::kRunScriptError) << chunk;
    EXPECT_NE(err.str().find("at frame 372, second 6 (a cut file?)"), std::string::npos) << chunk << err.str();
    EXPECT_GE(steps, chunk == 1 ? 371 : 0) << chunk;
    std::vector<std::string> got = runner.engine()->activeScene()->Find("Hub")->GetComponent<sf::ReplayProbe>()->seen;
    got.resize(seen.size());
    EXPECT_EQ(got, seen) << chunk;
  }
}

}  // namespace
