// The headless runner as whole-game tests use it: scripted runs in-process against a small
// build list made here, checked through the runner's own dumps; and the built executable.
#include <algorithm>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "apps/sprayfair/options.h"
#include "apps/sprayfair/runner.h"
#include "input/touch_controller.h"
#include "platform/reflect/codecs.h"
#include "apps/sprayfair/runner_hooks.h"
#include "platform/audio/audio.h"
#include "platform/audio/haptics.h"
#include "platform/store/file_store.h"
#include "platform/store/store.h"
#include "tests/temp_dir.h"
#include "platform/ui/widgets.h"

namespace sf {

// Writes what it sees every frame into registered fields, so the dumps show it.
class RunnerProbe : public Component {
 public:
  // Counts the frames this one component has lived through. A new scene or a restart makes a new
  // component, so the count begins again at 0 and can differ from the dump's "frame".
  int32_t updates = 0;
  float dt = 0;
  std::vector<std::string> seen;  // one line per frame: "phase x,y dx,dy n=fingers"
  int32_t clicks = 0;
  int32_t total = 0;
  float scale = 0;
  std::string label;
  bool flag = false;
  std::string target;
  std::string overload;
  // Switched by the Record operation and not registered as a field, so dumps do not list it. While
  // it is off, "seen" stays empty and the other fields still work.
  bool record = false;

  // The counter and the frame time are taken before the early return, so tests of timing need not
  // turn recording on. The touch line is built from the engine's input as this frame sees it.
  void Update() override {
    ++updates;
    dt = engine().deltaTime();
    if (!record) return;
    const Input& in = engine().input();
    Touch t = in.GetTouch(0);
    // Indexed by the numeric value of the touch phase, so the order here must match the enum's
    // order. A frame without a finger also prints as "began 0,0"; what tells it from a real first
    // touch is the finger count "n=0".
    static const char* names[] = {"began", "moved", "stationary", "ended", "cancelled"};
    std::ostringstream line;
    // The mouse position is printed beside the touch because it behaves differently: after the
    // finger is gone the touch reads 0,0, while the mouse keeps the last point, as in "began 0,0
    // 0,0 n=0 mouse=20,30".
    line << names[static_cast<int>(t.phase)] << " " << t.position.x << "," << t.position.y << " "
         << t.deltaPosition.x << "," << t.deltaPosition.y << " n=" << in.touchCount()
         << " mouse=" << in.mousePosition().x << "," << in.mousePosition().y;
    seen.push_back(line.str());
  }
  // Leaves a trace of the scene's end in the engine log, with the number of updates the probe got.
  // Tests read from it both that a scene ended and after how many frames.
  void OnDestroy() override { engine().Log("probe ends at frame " + std::to_string(updates)); }

  void Click() { ++clicks; }
  void Add(int32_t n) { total += n; }
  void Scale(float s) { scale = s; }
  void Label(std::string s) { label = std::move(s); }
  void Flag(bool b) { flag = b; }
  // Stores the path of the object received, so the dump shows which object the script's path was
  // resolved to. A null object is recorded as the word "null" and not dereferenced.
  void Target(GameObject* o) { target = o ? o->Path() : "null"; }
  // This and SetFloat are registered under the one name "Set". Each writes its own kind before the
  // value, so the dump tells which of the two ran; std::to_string gives a float six decimals,
  // hence "float 0.500000".
  void SetInt(int32_t v) { overload = "int " + std::to_string(v); }
  void SetFloat(float v) { overload = "float " + std::to_string(v); }
  void Save(int32_t coins) { engine().store().SetInt("Coin", coins); }
  void SaveRadius(float r) { engine().store().SetFloat("Radius", r); }
  // Scene 1 is whatever the test put second in its build list: "level" from TestScenes, or the
  // broken scene file in the content folder test.
  void Next() { engine().LoadScene(1); }
  void Record(bool on) { record = on; }
  void Fail() { throw std::out_of_range("index 9 outside the list of 3"); }
};

// The names given here are the ones scripts use in `call` and dumps use as keys. The operation
// names are also spelled out, in alphabetical order, in the "unknown operation" message expected
// by ScriptErrorsNameTheLineAndEndTheRun, so adding or renaming an operation changes that text
// too.
SF_COMPONENT(RunnerProbe, Component) {
  t.Field("updates", &RunnerProbe::updates);
  t.Field("dt", &RunnerProbe::dt);
  t.Field("seen", &RunnerProbe::seen);
  t.Field("clicks", &RunnerProbe::clicks);
  t.Field("total", &RunnerProbe::total);
  t.Field("scale", &RunnerProbe::scale);
  t.Field("label", &RunnerProbe::label);
  t.Field("flag", &RunnerProbe::flag);
  t.Field("target", &RunnerProbe::target);
  t.Field("overload", &RunnerProbe::overload);
  t.Op("Click", &RunnerProbe::Click);
  t.Op("Add", &RunnerProbe::Add);
  t.Op("Scale", &RunnerProbe::Scale);
  t.Op("Label", &RunnerProbe::Label);
  t.Op("Flag", &RunnerProbe::Flag);
  t.Op("Target", &RunnerProbe::Target);
  t.Op("Set", &RunnerProbe::SetInt);
  t.Op("Set", &RunnerProbe::SetFloat);
  t.Op("Save", &RunnerProbe::Save);
  t.Op("SaveRadius", &RunnerProbe::SaveRadius);
  t.Op("Next", &RunnerProbe::Next);
  t.Op("Record", &RunnerProbe::Record);
  t.Op("Fail", &RunnerProbe::Fail);
}

// Operations that answer something, for `call`'s result lines.
class RunnerAnswers : public Component {
 public:
  bool Yes() { return true; }
  int32_t Twice(int32_t n) { return 2 * n; }
  float Half(float f) { return f / 2; }
  std::string Echo(std::string s) { return s; }
  GameObject* Self() { return &gameObject(); }
  GameObject* None() { return nullptr; }
  // Returns the component itself, which the result line prints as the path of its object. The test
  // calls it on the disabled component, which shows that `call` works on one that is not enabled.
  RunnerAnswers& Chain() { return *this; }
  void Nothing() {}
};

SF_COMPONENT(RunnerAnswers, Component) {
  t.Op("Yes", &RunnerAnswers::Yes);
  t.Op("Twice", &RunnerAnswers::Twice);
  t.Op("Half", &RunnerAnswers::Half);
  t.Op("Echo", &RunnerAnswers::Echo);
  t.Op("Self", &RunnerAnswers::Self);
  t.Op("None", &RunnerAnswers::None);
  t.Op("Chain", &RunnerAnswers::Chain);
  t.Op("Nothing", &RunnerAnswers::Nothing);
}

}  // namespace sf

namespace {

using sf::Json;

// `call` prints what an operation answers as one JSON line (objects and components by path);
// operations that answer nothing print nothing. Dumps show every component's enabled flag
// and the touch controller's positions.
TEST(Runner, CallPrintsResultsAndDumpsShowEnabledFlags) {
  // The options carry a plain pointer to this store, so it is declared before the runner and is
  // destroyed after it.
  sf::MemoryStore store;
  sf::RunnerOptions o;
  o.store = &store;
  o.scriptName = "script.txt";
  o.scenes = {{"answers", [](sf::Scene& s) {
                 s.CreateObject("Answers")->AddComponent<sf::RunnerAnswers>();
                 s.CreateObject("Off")->AddComponent<sf::RunnerAnswers>()->SetEnabled(false);
                 s.CreateObject("Touch")->AddComponent<sf::TouchController>();
               }}};
  sf::Runner runner(std::move(o));
  std::istringstream in(
      "call Answers RunnerAnswers.Yes\ncall Answers RunnerAnswers.Twice 21\ncall Answers RunnerAnswers.Half 0.2\n"
      "call Answers RunnerAnswers.Echo \"a b\"\ncall Answers RunnerAnswers.Self\ncall Answers RunnerAnswers.None\n"
      "call Off RunnerAnswers.Chain\ncall Answers RunnerAnswers.Nothing\ntouch began 10 20\nframes 1\n"
      "dump Answers Off Touch\n");
  std::ostringstream out, err;
  ASSERT_EQ(runner.Run(in, out, err), 0) << err.str();
  std::istringstream lines(out.str());
  std::vector<std::string> got;
  for (std::string line; std::getline(lines, line);) got.push_back(line);
  // Eight calls are made, but Nothing prints no line, so seven result lines and one dump line are
  // left. The size is asserted first because the range and the index below would be out of bounds
  // with fewer lines.
  ASSERT_EQ(got.size(), 8u) << out.str();
  const std::vector<std::string> calls(got.begin(), got.begin() + 7);
  // The order of the lines is part of the check. Half of 0.2 is expected as 0.1, the short form of
  // the float, and a null object as JSON null and not as a path.
  EXPECT_EQ(calls, (std::vector<std::string>{
                       R"({"call":"RunnerAnswers.Yes","result":true})",
                       R"({"call":"RunnerAnswers.Twice","result":42})",
                       R"({"call":"RunnerAnswers.Half","result":0.1})",
                       R"({"call":"RunnerAnswers.Echo","result":"a b"})",
                       R"({"call":"RunnerAnswers.Self","result":"Answers"})",
                       R"({"call":"RunnerAnswers.None","result":null})",
                       R"({"call":"RunnerAnswers.Chain","result":"Off"})",
                   }));
  Json d = Json::parse(got[7]);
  EXPECT_EQ(d["objects"]["Answers"]["components"]["RunnerAnswers"]["enabled"], true);
  EXPECT_EQ(d["objects"]["Off"]["components"]["RunnerAnswers"]["enabled"], false);
  const Json& touch = d["objects"]["Touch"]["components"]["TouchController"];
  EXPECT_EQ(touch["enabled"], true);
  EXPECT_EQ(touch["touchPosition"], Json::parse("[10, 20]"));
  // The touch given before `frames 1` has reached the controller by the time of the dump. This
  // position carries a third coordinate, 0, where touchPosition has two.
  EXPECT_EQ(touch["activePosition"], Json::parse("[10, 20, 0]"));
}

// Boot scene: a probe, and buttons that count clicks on it: one plain, one not interactable,
// one under an inactive panel, plus two same-named siblings. Scene 1 is a second level.
std::vector<sf::SceneEntry> TestScenes() {
  auto boot = [](sf::Scene& s) {
    auto* hub = s.CreateObject("Hub");
    // 0.1 has no exact binary form, so this coordinate also checks how dumps print floats: widened
    // to a double unrounded, it would read 0.10000000149 and not 0.1.
    hub->SetLocalPosition({0.1f, 2, -3});
    auto* probe = hub->AddComponent<sf::RunnerProbe>();
    auto* canvas = s.CreateObject("Canvas");
    // Makes a button whose click raises the probe's counter; the buttons share that one counter.
    // The listener copies the probe pointer, because it runs long after this function and its
    // local variables are gone, and a reference to the local would dangle.
    auto button = [&](const char* name, sf::GameObject* parent) {
      auto* b = s.CreateObject(name, parent)->AddComponent<sf::Button>();
      b->onClick.AddListener(probe, "Click", [probe] { probe->Click(); });
      return b;
    };
    button("Start", canvas);
    // Apart from Start: a tap reaches only the topmost button under it.
    auto* locked = button("Locked", canvas);
    locked->interactable = false;
    locked->gameObject().SetLocalPosition({0, -400, 0});
    auto* panel = s.CreateObject("Panel", canvas);
    button("Go", panel);
    // Only the panel is switched off. Go keeps its own active flag, so its dump shows "active"
    // true and "activeInHierarchy" false, and a click on it must do nothing.
    panel->SetActive(false);
    // Two siblings with one name: "Canvas/Item" means the first and "Canvas/Item[1]" the second.
    // Their x positions, 1 and 2, show which one a path found, so the order of creation matters.
    s.CreateObject("Item", canvas)->SetLocalPosition({1, 0, 0});
    s.CreateObject("Item", canvas)->SetLocalPosition({2, 0, 0});
    s.CreateObject("Label", canvas)->AddComponent<sf::Text>()->text = "Level 1";
    s.CreateObject("Music")->AddComponent<sf::SoundSource>()->clip = "sounds/theme.wav";
  };
  // Uses the same object name as the boot scene, so the path "Hub" still finds a probe after the
  // load, but a new one with fresh counters.
  auto level = [](sf::Scene& s) { s.CreateObject("Hub")->AddComponent<sf::RunnerProbe>(); };
  // The position in the list is the scene's index: boot is 0 and is started first, level is 1 and
  // is what the probe's Next asks for.
  return {{"boot", boot}, {"level", level}};
}

// What one scripted run left behind. The status stays -1 until the runner has returned one, and
// "dumps" holds each output line parsed as JSON, in the order printed.
struct Result {
  int status = -1;
  std::vector<Json> dumps;
  std::string out, err;
};

// Runs a script to its end in a runner of its own and collects the results. Scenes, store and
// script name are overwritten here, so setting them in the options has no effect. Every output
// line must be JSON, which rules out the echo option; the echo test builds its runner by hand. The
// store belongs to the caller and can be inspected or used again afterwards.
Result RunScript(const std::string& script, sf::Store& store, sf::RunnerOptions options = {}) {
  options.scenes = TestScenes();
  options.store = &store;
  options.scriptName = "script.txt";
  sf::Runner runner(std::move(options));
  std::istringstream in(script);
  std::ostringstream out, err;
  Result r;
  r.status = runner.Run(in, out, err);
  r.out = out.str();
  r.err = err.str();
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) r.dumps.push_back(Json::parse(line));
  return r;
}

// For tests that need nothing from the store afterwards. It is a new memory store for each call,
// so saved values do not pass from one run to the next.
Result RunScript(const std::string& script, sf::RunnerOptions options = {}) {
  sf::MemoryStore store;
  return RunScript(script, store, std::move(options));
}

// Looks up with at(), so a path or component missing from the dump raises an error and does not
// read as an empty value. The result refers into the dump, which must outlive it.
const Json& Probe(const Json& dump, const std::string& path = "Hub") {
  return dump.at("objects").at(path).at("components").at("RunnerProbe");
}

// A save that fails (a full disk here) does not end the run: the value is held in memory,
// dumps say the store is not saved, and a later write that succeeds saves everything.
TEST(Runner, AFailedSaveKeepsTheGameRunningAndDumpsShowIt) {
  sf::TempDir dir;
  std::vector<std::string> lines;
  {
    // The switch for the simulated full disk. The hook holds it by reference, so it is declared
    // before the store. It is off while the store is opened, on for the first run and off again
    // for the second.
    bool full = false;
    sf::FileStoreOptions options;
    options.faultHook = [&full](sf::store_file::Step step) {
      // Returns the error number the step should fail with, or 0 to let it go ahead. Appending and
      // creating the temporary file are both refused, while the remaining steps are left alone.
      return full && (step == sf::store_file::Step::kAppend || step == sf::store_file::Step::kCreateTemp) ? ENOSPC : 0;
    };
    auto store = sf::FileStore::Open(dir.path, nullptr, options);
    store->SetReporter([&](const std::string& line) { lines.push_back(line); });
    full = true;
    Result r = RunScript("call Hub RunnerProbe.Save 40\nframes 1\ndump\ncall Hub RunnerProbe.Save 41\ndump\n", *store);
    full = false;
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.dumps.size(), 2u);
    EXPECT_EQ(r.dumps[0]["store"]["Coin"], 40);
    EXPECT_EQ(r.dumps[0]["storeSaved"], false);
    EXPECT_EQ(r.dumps[1]["store"]["Coin"], 41);
    // Two saves failed, 40 and then 41, but one line is expected: a lasting failure is reported
    // once and not for each write. The text looked for below is the system's message for ENOSPC.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("No space left on device"), std::string::npos) << lines[0];
    // A second run on the same store, now with room on the disk. It writes only Radius, yet the
    // Coin value held in memory since the first run must reach the disk with it, which the
    // reopened store confirms.
    r = RunScript("call Hub RunnerProbe.SaveRadius 0.5\ndump\n", *store);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.dumps[0]["storeSaved"], true);
  }
  // The inner block has closed the first store by now, so the folder is free to be opened again,
  // and the values read here come from the disk and not from the memory of the earlier object.
  auto reopened = sf::FileStore::Open(dir.path, nullptr);
  EXPECT_EQ(reopened->GetInt("Coin"), 41);
  EXPECT_EQ(reopened->GetFloat("Radius"), 0.5f);
}

TEST(Runner, FramesSecondsAndFrameTime) {
  sf::RunnerOptions o;
  // 0.25 and 0.5 are exact in binary, so the sums of frame times carry no rounding and can be
  // compared directly: 3 x 0.25 is 0.75, and two frames of 0.5 more make 1.75.
  o.dt = 0.25f;
  Result r = RunScript("frames 3\ndump Hub\ndt 0.5\nframes 2\ndump Hub\nseconds 1.2\ndump Hub\n"
                 "frames 0\nseconds 0\ndump\n",
                 o);
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.dumps.size(), 4u);
  EXPECT_EQ(r.dumps[0]["frame"], 3);
  EXPECT_DOUBLE_EQ(r.dumps[0]["time"].get<double>(), 0.75);
  EXPECT_EQ(Probe(r.dumps[0])["dt"], 0.25);
  EXPECT_EQ(Probe(r.dumps[0])["updates"], 3);
  EXPECT_EQ(r.dumps[1]["frame"], 5);
  EXPECT_DOUBLE_EQ(r.dumps[1]["time"].get<double>(), 1.75);
  EXPECT_EQ(Probe(r.dumps[1])["dt"], 0.5);
  // 1.2 s more at 0.5 s a frame: until game time has passed it, three frames.
  EXPECT_EQ(r.dumps[2]["frame"], 8);
  // The target is 1.75 + 1.2 = 2.95. Frames end at 2.25, 2.75 and 3.25, and the third is the first
  // to reach it. The frame time is not shortened to land on the target.
  EXPECT_DOUBLE_EQ(r.dumps[2]["time"].get<double>(), 3.25);
  // `frames 0` and `seconds 0` are accepted and run no frame, so the count is still 8.
  EXPECT_EQ(r.dumps[3]["frame"], 8);
}

TEST(Runner, DefaultFrameTimeIsASixtieth) {
  // A sixtieth is not exact in binary, so sixty of them may miss 1 by a rounding error. Expecting
  // exactly 60 frames pins down that such an error neither adds a frame nor drops one.
  Result r = RunScript("seconds 1\ndump Hub\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.dumps[0]["frame"], 60);
  EXPECT_FLOAT_EQ(Probe(r.dumps[0])["dt"].get<float>(), 1.0f / 60.0f);
}

TEST(Runner, TouchRecordsReachTheInputFrameByFrame) {
  // Recording is switched on before the first frame, so the twelve frames of this script give the
  // twelve lines expected below, one for each frame. Touch commands by themselves advance nothing;
  // they describe the next frame that runs.
  Result r = RunScript(
      "call Hub RunnerProbe.Record true\n"
      "frames 1\n"
      "touch began 10 20\n"
      "frames 2\n"            // began, then held: stationary without movement
      "touch moved 15 26\n"   // movement from the last position reported
      "frames 1\n"
      "touch moved 20 30 1 2\n"  // movement as given
      "frames 1\n"
      "touch ended 20 30\n"
      "frames 2\n"            // ended, then no finger
      "fingers 2\n"
      "touch began 1 1\n"
      "frames 1\n"
      "touch none\n"
      "frames 1\n"            // the count stays as set; the record is gone
      "fingers auto\n"
      "touch cancelled 5 5\n"
      "frames 2\n"
      "touch stationary 7 8\n"
      "touch moved 9 9\n"     // the later record of a frame wins
      "frames 1\n"
      "dump Hub\n");
  ASSERT_EQ(r.status, 0) << r.err;
  // Movement is the difference from the last position a frame reported: 10,20 to 15,26 gives 5,6.
  // The cancelled touch at 5,5 gives 4,4, measured from 1,1 across the frame without a record. The
  // last line gives 4,4 from 5,5, because the replaced record at 7,8 was never reported. A
  // movement written in the script is taken as it is: 1,2, although the positions differ by 5,4.
  std::vector<std::string> expected = {
      "began 0,0 0,0 n=0 mouse=0,0",
      "began 10,20 0,0 n=1 mouse=10,20",
      "stationary 10,20 0,0 n=1 mouse=10,20",
      "moved 15,26 5,6 n=1 mouse=15,26",
      "moved 20,30 1,2 n=1 mouse=20,30",
      "ended 20,30 0,0 n=1 mouse=20,30",
      "began 0,0 0,0 n=0 mouse=20,30",
      "began 1,1 0,0 n=2 mouse=1,1",
      "began 0,0 0,0 n=2 mouse=1,1",
      "cancelled 5,5 4,4 n=1 mouse=5,5",
      "began 0,0 0,0 n=0 mouse=5,5",
      "moved 9,9 4,4 n=1 mouse=9,9",
  };
  EXPECT_EQ(Probe(r.dumps[0])["seen"].get<std::vector<std::string>>(), expected);
}

TEST(Runner, ClickPressesOnlyWhatAPlayerCouldPress) {
  struct Case {
    std::string script;
    int clicks;
  } cases[] = {
      {"click Canvas/Start\n", 1},
      {"click Canvas/Locked\n", 0},
      {"click Canvas/Panel/Go\n", 0},
      {"call Canvas/Locked Button.SetInteractable true\nclick Canvas/Locked\n", 1},
      {"call Canvas/Panel/Go Button.SetInteractable true\nclick Canvas/Panel/Go\n", 0},
      {"click Canvas/Start\nclick Canvas/Start\nclick Canvas/Locked\n", 2},
  };
  // Every case gets a fresh runner, so counts do not add up between cases. A click that cannot
  // land is no script error: the status stays 0 and only the count shows it. Making Go
  // interactable still gives 0, since its panel is inactive.
  for (const Case& c : cases) {
    Result r = RunScript(c.script + "dump Hub\n");
    ASSERT_EQ(r.status, 0) << c.script << r.err;
    EXPECT_EQ(Probe(r.dumps[0])["clicks"], c.clicks) << c.script;
  }
}

TEST(Runner, CallInvokesOperationsWithConvertedArguments) {
  // Arguments are converted to the type the operation takes. Add receives 5 and -2, so the total
  // is 3. Quotes keep spaces and "#" inside one word, while an unquoted "#" starts a comment.
  // "$12" needs no quotes and arrives as text.
  Result r = RunScript(
      "call Hub RunnerProbe.Click\n"
      "call Hub RunnerProbe.Add 5\n"
      "call Hub RunnerProbe.Add -2\n"
      "call Hub RunnerProbe.Scale 2.5\n"
      "call Hub RunnerProbe.Label \"Level 2 # not a comment\"  # a comment\n"
      "call Hub RunnerProbe.Flag true\n"
      "call Hub RunnerProbe.Target Canvas/Item[1]\n"
      "call Canvas/Label Text.SetText $12\n"
      "dump Hub Canvas/Label\n"
      "call Hub RunnerProbe.Set 3\n"
      "dump Hub\n"
      "call Hub RunnerProbe.Set 0.5\n"
      "dump Hub\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const Json& p = Probe(r.dumps[0]);
  EXPECT_EQ(p["clicks"], 1);
  EXPECT_EQ(p["total"], 3);
  EXPECT_EQ(p["scale"], 2.5);
  EXPECT_EQ(p["label"], "Level 2 # not a comment");
  EXPECT_EQ(p["flag"], true);
  EXPECT_EQ(p["target"], "Canvas/Item[1]");
  EXPECT_EQ(r.dumps[0]["objects"]["Canvas/Label"]["components"]["Text"]["text"], "$12");
  // Overloads by argument kind: the argument's form picks one.
  EXPECT_EQ(Probe(r.dumps[1])["overload"], "int 3");
  EXPECT_EQ(Probe(r.dumps[2])["overload"], "float 0.500000");
}

TEST(Runner, DumpShowsSceneStoreLogAndObjects) {
  // Next asks for the scene during the script, but the change shows after the following frame, so
  // `frames 1` stands between the call and the dump. The last two dumps name no objects and run
  // back to back, to show what a dump leaves for the next one.
  Result r = RunScript(
      "call Hub RunnerProbe.Save 40\n"
      "call Hub RunnerProbe.SaveRadius 0.1\n"
      "frames 1\n"
      "dump Hub Canvas/Panel Canvas/Panel/Go Canvas/Item Canvas/Item[1]\n"
      "call Hub RunnerProbe.Next\n"
      "frames 1\n"
      "dump\n"
      "dump\n");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.dumps.size(), 3u);
  const Json& d = r.dumps[0];
  EXPECT_EQ(d["scene"], Json::parse(R"({"index":0,"name":"boot"})"));
  EXPECT_EQ(d["store"], Json::parse(R"({"Coin":40,"Radius":0.1})"));
  EXPECT_EQ(d["log"], Json::array());
  const Json& objects = d["objects"];
  EXPECT_EQ(objects["Hub"]["active"], true);
  EXPECT_EQ(objects["Hub"]["position"], Json::parse("[0.1,2,-3]"));
  EXPECT_EQ(objects["Canvas/Panel"]["active"], false);
  EXPECT_EQ(objects["Canvas/Panel/Go"]["active"], true);
  EXPECT_EQ(objects["Canvas/Panel/Go"]["activeInHierarchy"], false);
  EXPECT_EQ(objects["Canvas/Panel/Go"]["components"]["Button"]["interactable"], true);
  EXPECT_EQ(objects["Canvas/Item"]["position"], Json::parse("[1,0,0]"));
  EXPECT_EQ(objects["Canvas/Item[1]"]["position"], Json::parse("[2,0,0]"));
  // An object without components has an empty object here, not a missing key.
  EXPECT_EQ(objects["Canvas/Item"]["components"], Json::object());
  // Floats are printed as the float they hold, not as the nearest double's digits.
  EXPECT_NE(r.out.find("\"Radius\":0.1}"), std::string::npos) << r.out;
  // The old scene's ending logged a line; the dump after the load shows it once.
  EXPECT_EQ(r.dumps[1]["scene"]["name"], "level");
  // The boot probe had two updates: the frame before the first dump, and the frame in which the
  // load was carried out.
  EXPECT_EQ(r.dumps[1]["log"], Json::parse(R"(["probe ends at frame 2"])"));
  EXPECT_EQ(r.dumps[2]["log"], Json::array());
  EXPECT_EQ(r.dumps[2]["objects"], Json::object());
}

// Run-time values that are never authored (a sound playing), the global audio pause and the
// haptic patterns played all show in dumps.
TEST(Runner, DumpShowsRunTimeStateAudioPauseAndHaptics) {
  sf::RunnerOptions o;
  // Set up on the engine before the scene boots, so both the pause and the haptic pattern are in
  // place before the first script line.
  o.onEngine = [](sf::Engine& e) {
    e.Service<sf::AudioOutput>().SetPause(true);
    e.Service<sf::Haptics>().Play(sf::HapticPattern::HeavyImpact);
  };
  // The first dump comes before any frame has run and already finds the Music object, so it shows
  // the source as authored. The second follows a Play and one frame.
  Result r = RunScript("dump Music\ncall Music SoundSource.Play\nframes 1\ndump Music\n", o);
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.dumps.size(), 2u);
  const Json& before = r.dumps[0]["objects"]["Music"]["components"]["SoundSource"];
  EXPECT_EQ(before["isPlaying"], false);
  EXPECT_EQ(before["clip"], "sounds/theme.wav");
  const Json& after = r.dumps[1]["objects"]["Music"]["components"]["SoundSource"];
  EXPECT_EQ(after["isPlaying"], true);
  EXPECT_EQ(after["audible"], false) << "the global pause silences a playing source";
  EXPECT_EQ(r.dumps[1]["audio"], Json::parse(R"({"pause":true})"));
  EXPECT_EQ(r.dumps[1]["haptics"], Json::parse(R"(["heavy"])"));
}

TEST(Runner, RestartBootsAgainWithTheSameStore) {
  sf::MemoryStore store;
  // Leaves traces of several kinds before the restart: a saved value, another scene, a changed
  // frame time, frames run and a finger put down. The checks below sort out which of them survive.
  Result r = RunScript(
      "call Hub RunnerProbe.Save 7\n"
      "call Hub RunnerProbe.Next\n"
      "dt 0.5\n"
      "frames 3\n"
      "touch began 5 5\n"
      "restart\n"
      "call Hub RunnerProbe.Record true\n"
      "frames 1\n"
      "dump Hub\n",
      store);
  ASSERT_EQ(r.status, 0) << r.err;
  const Json& d = r.dumps[0];
  EXPECT_EQ(d["frame"], 1);
  EXPECT_EQ(d["scene"]["index"], 0);
  EXPECT_EQ(d["store"]["Coin"], 7);
  EXPECT_EQ(Probe(d)["updates"], 1);
  EXPECT_EQ(Probe(d)["dt"], 0.5);  // the frame time is the runner's and carries over
  // A restart lifts the finger.
  EXPECT_EQ(Probe(d)["seen"], Json::parse(R"(["began 0,0 0,0 n=0 mouse=0,0"])"));
  // The boot probe had one update, in the frame that carried out the load. The level's probe got
  // the other two of the three frames and was ended by the restart. Both lines come from before
  // the restart, so the log outlasts the engine.
  EXPECT_EQ(d["log"], Json::parse(R"(["probe ends at frame 1", "probe ends at frame 2"])"));
  // The store belongs to the test, so the value can also be read directly after the runner is
  // gone.
  EXPECT_EQ(store.GetInt("Coin"), 7);
}

TEST(Runner, AdvertCommandsGoToTheHookWhenThereIsOne) {
  std::vector<std::string> heard;
  sf::RunnerOptions o;
  // Runs once for each engine, so a restart installs the hook again on the new one. The "engine"
  // entries in the list mark where that happened among the commands heard.
  o.onEngine = [&heard](sf::Engine& e) {
    heard.push_back("engine");
    e.Service<sf::RunnerHooks>().Set("ads", [&heard](const std::vector<std::string>& words) {
      heard.push_back(words.at(0));
      // The hook answers with an error text, or with an empty string when the command was
      // accepted. The runner puts the script name, the line and the command in front of the text.
      return words.at(0) == "close" ? std::string("no advert is showing") : std::string();
    });
  };
  Result r = RunScript("ads manual\nads load\nads reward\nrestart\nads fail\nads auto\nads close\n", o);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "script.txt:7: ads close: needs 'ads manual' first\n");
  // The manual mode outlives a restart: the new engine hears it before it boots.
  std::vector<std::string> expected = {"engine", "manual", "load", "reward", "engine", "manual", "fail", "auto"};
  EXPECT_EQ(heard, expected);

  // The options are used again and their hook still writes into this list, so it is emptied first.
  // This time manual mode is on, so `close` does reach the hook and the refusal is the hook's own
  // text.
  heard.clear();
  r = RunScript("ads manual\nads close\n", o);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "script.txt:2: ads close: no advert is showing\n");

  // The simulated advertising service serves the commands by default and refuses what it
  // cannot do.
  r = RunScript("ads manual\nads reward\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "script.txt:2: ads reward: no advert is showing\n");
  r = RunScript("ads manual\nads load\n");
  EXPECT_EQ(r.err, "script.txt:2: ads load: no advert request is pending\n");

  // Without a service the commands fail instead of pretending; the form is checked first.
  sf::RunnerOptions none;
  // Setting an empty hook under the same name takes the place of the default service for this
  // engine.
  none.onEngine = [](sf::Engine& e) { e.Service<sf::RunnerHooks>().Set("ads", nullptr); };
  r = RunScript("dump\nads manual\ndump\n", none);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "script.txt:2: no advertising service in this build\n");
  EXPECT_EQ(r.dumps.size(), 1u) << "nothing after the failing line runs";
  // Here both conditions fail, the missing manual mode and the missing service. The message must
  // be about the first, which fixes the order of the two checks.
  r = RunScript("ads load\n", none);
  EXPECT_EQ(r.err, "script.txt:1: ads load: needs 'ads manual' first\n");
}

// The log is a ring: a dump shows the newest lines and how many older ones were dropped,
// also across a restart, and the count starts again after each dump.
TEST(Runner, DumpsSayHowManyLogLinesWereDropped) {
  int engines = 0;
  sf::RunnerOptions o;
  o.onEngine = [&engines](sf::Engine& e) {
    // Only the first engine floods the log, with 1200 lines; the one made by the restart adds 3.
    // This happens before the scene boots, so these lines come ahead of anything the engine's
    // scene logs.
    int lines = ++engines == 1 ? 1200 : 3;
    for (int i = 0; i < lines; ++i) e.Log("line " + std::to_string(i));
  };
  Result r = RunScript("restart\ndump\ndump\n", o);
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.dumps.size(), 2u);
  EXPECT_EQ(r.dumps[1]["hapticsDropped"], 0);
  const Json& log = r.dumps[0]["log"];
  ASSERT_EQ(log.size(), 1000u);
  // 1200 lines, the probe's ending line, then 3 more: the oldest 204 are gone.
  EXPECT_EQ(r.dumps[0]["logDropped"], 204);
  EXPECT_EQ(log[0], "line 204");
  EXPECT_EQ(log[996], "probe ends at frame 0");
  EXPECT_EQ(log[999], "line 2");
  EXPECT_EQ(r.dumps[1]["logDropped"], 0);
  EXPECT_TRUE(r.dumps[1]["log"].empty());
}

TEST(Runner, ProcessWideInstallersReachEveryEngine) {
  int engines = 0;
  // An installer belongs to the process and not to one runner, and this one refers to a local
  // variable. It must be removed before the test returns, or later engines would call it with a
  // dangling reference.
  int id = sf::RunnerHooks::AddInstaller([&engines](sf::Engine&) { ++engines; });
  Result r = RunScript("restart\nrestart\n");
  sf::RunnerHooks::RemoveInstaller(id);
  EXPECT_EQ(r.status, 0) << r.err;
  // One engine for the first boot and one for each of the two restarts.
  EXPECT_EQ(engines, 3);
}

TEST(Runner, ScriptErrorsNameTheLineAndEndTheRun) {
  // The command becomes the fourth line of a small script, and the message is given without its
  // "script.txt:4: " prefix. In the two long-word cases the length counts bytes: 100 + 2 + 5000 is
  // 5102, and 79 + 2 + 10 is 91. The cut is at 80 bytes but does not split a character: the
  // two-byte one beginning at byte 80 is left out, so 79 remain.
  struct Case {
    std::string command;
    std::string message;
  } cases[] = {
      {"jump 3", "unknown command 'jump' (commands: frames, seconds, dt, touch, fingers, click, call, ads, restart, dump, shot, "
                 "taps, hash, end; before them: recording, seed, size, store, tuning)"},
      {"frames", "'frames' takes one argument: the number of frames"},
      {"frames -1", "frames: expected a whole number of frames from 0, found '-1'"},
      {"frames 2.5", "frames: expected a whole number of frames from 0, found '2.5'"},
      {"seconds x", "seconds: expected a number of seconds from 0, found 'x'"},
      {"dt nan", "dt: expected a frame time in seconds: 0, or from 1e-06 to 3600, found 'nan'"},
      // One rule with --dt: a frame time so small that `seconds 1` never ends is refused too.
      {"dt 1e38", "dt: expected a frame time in seconds: 0, or from 1e-06 to 3600, found '1e38'"},
      {"dt 1e-45", "dt: expected a frame time in seconds: 0, or from 1e-06 to 3600, found '1e-45'"},
      {"dt 3600.5", "dt: expected a frame time in seconds: 0, or from 1e-06 to 3600, found '3600.5'"},
      // A long word is cut in the error line, saying how long it was.
      {"click " + std::string(100, 'x') + "\xc3\xa9" + std::string(5000, 'y'),
       "unknown object path '" + std::string(80, 'x') + "... (5102 bytes)'"},
      {"click " + std::string(79, 'x') + "\xc3\xa9" + std::string(10, 'y'),
       "unknown object path '" + std::string(79, 'x') + "... (91 bytes)'"},
      {"touch pressed 1 2", "touch: unknown phase 'pressed' (phases: began, moved, stationary, ended, cancelled, or none)"},
      {"touch began 1", "touch takes PHASE X Y [DX DY] or none"},
      {"touch began 1 y", "touch: expected a number of pixels, found 'y'"},
      {"fingers many", "fingers: expected a number of fingers from 0 to 64 or auto, found 'many'"},
      {"click Canvas/Strt", "unknown object path 'Canvas/Strt'"},
      {"click Hub", "object 'Hub' has no Button"},
      {"click Canvas/Item[2]", "unknown object path 'Canvas/Item[2]'"},
      {"call Hub Probe.Click", "unknown component type 'Probe'"},
      {"call Hub RunnerProbe.Clik", "unknown operation 'RunnerProbe.Clik' (RunnerProbe has Add, Click, Fail, "
                                    "Flag, Label, Next, Record, Save, SaveRadius, Scale, Set, Target)"},
      {"call Hub RunnerProbe", "call: expected TYPE.OPERATION, found 'RunnerProbe'"},
      {"call Nowhere RunnerProbe.Click", "unknown object path 'Nowhere'"},
      {"call Canvas/Start RunnerProbe.Click", "object 'Canvas/Start' has no RunnerProbe"},
      {"call Hub RunnerProbe.Add", "RunnerProbe.Add takes an argument (int)"},
      {"call Hub RunnerProbe.Click 3", "RunnerProbe.Click takes no argument"},
      {"call Hub RunnerProbe.Add 1.5", "RunnerProbe.Add: expected a 32-bit integer argument, found '1.5'"},
      {"call Hub RunnerProbe.Add 99999999999", "RunnerProbe.Add: expected a 32-bit integer argument, found '99999999999'"},
      {"call Hub RunnerProbe.Flag yes", "RunnerProbe.Flag: expected true or false, found 'yes'"},
      {"call Hub RunnerProbe.Scale 1e99", "RunnerProbe.Scale: expected a float argument, found '1e99'"},
      {"call Hub RunnerProbe.Target Canvas/None", "unknown object path 'Canvas/None'"},
      {"call Hub RunnerProbe.Label \"open", "unterminated quoted word"},
      {"ads reward", "ads reward: needs 'ads manual' first"},
      {"ads sometimes", "ads: unknown 'sometimes' (auto, manual, load, fail, reward, close)"},
      {"restart now", "'restart' takes no arguments"},
      {"dump Hub Canvas/Nope", "unknown object path 'Canvas/Nope'"},
  };
  for (const Case& c : cases) {
    // Comments and blank lines count as lines; nothing after the fault runs.
    Result r = RunScript("# a test\n\nframes 1  # one frame\n" + c.command + "\ndump\n");
    EXPECT_EQ(r.status, sf::kRunScriptError) << c.command;
    EXPECT_EQ(r.err, "script.txt:4: " + c.message + "\n") << c.command;
    // The script's `dump` stands right after the faulty line, so any output here would mean that
    // the run went on.
    EXPECT_TRUE(r.dumps.empty()) << c.command;
  }
}

TEST(Runner, AGameFailureEndsTheRunWithItsOwnStatus) {
  Result r = RunScript("frames 1\ncall Hub RunnerProbe.Fail\ndump\n");
  EXPECT_EQ(r.status, sf::kRunGameFailed);
  // The message joins three things: the script line, the command as written, and the text of the
  // exception the operation threw.
  EXPECT_EQ(r.err,
            "script.txt:2: the game failed during 'call Hub RunnerProbe.Fail': index 9 outside the list of 3\n");
}

TEST(Runner, EchoShowsEachCommandBeforeItRuns) {
  sf::RunnerOptions o;
  o.echo = true;
  sf::MemoryStore store;
  // The runner is built directly here, because echoed commands are not JSON and RunScript parses
  // every output line.
  o.scenes = TestScenes();
  o.store = &store;
  sf::Runner runner(std::move(o));
  std::istringstream in("  frames 1   # warm up\n\ndump\n");
  std::ostringstream out, err;
  ASSERT_EQ(runner.Run(in, out, err), 0) << err.str();
  // The echo drops indentation and the comment, and the blank line is not echoed. The 20
  // characters are 11 for "> frames 1" with its line end, 7 for "> dump" with its own, and the
  // first 2 of the dump, which must follow its echo.
  EXPECT_EQ(out.str().substr(0, 20), "> frames 1\n> dump\n{\"");
}

TEST(Runner, MissingContentIsASetupFailure) {
  sf::MemoryStore store;
  sf::RunnerOptions o;
  // No scene list is given, so the content folder is what the runner has to boot from, and this
  // one does not exist.
  o.content = "/nonexistent/sprayfair-content";
  o.store = &store;
  sf::Runner runner(std::move(o));
  std::istringstream in("dump\n");
  std::ostringstream out, err;
  EXPECT_EQ(runner.Run(in, out, err), sf::kRunSetupFailed);
  EXPECT_EQ(out.str(), "");
  EXPECT_NE(err.str().find("/nonexistent/sprayfair-content"), std::string::npos) << err.str();
  // After a failed setup there is no engine, so a caller of engine() must expect null.
  EXPECT_EQ(runner.engine(), nullptr);
}

// A content folder on disk: authored bindings reach the probe, a restart reads the files
// again, and a scene file with a fault loads empty with its fault in the dump's log.
TEST(Runner, RunsAContentFolderAndRereadsItOnRestart) {
  // The process id in the name keeps test processes that run at the same time out of each other's
  // folder. Leftovers under the same name are removed before use.
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("sprayfair-runner-content-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "scenes");
  // The temporary stream is closed at the end of the statement, so the file is complete on disk
  // before the runner opens it.
  auto write = [&](const std::string& path, const std::string& text) { std::ofstream(dir / path) << text; };
  // Gives a scene file that differs only in its caption, so the caption shows which version was
  // loaded. The text is pasted into the JSON unescaped, so it must not contain quotes or
  // backslashes.
  auto scene = [](const std::string& caption) {
    return R"({"format": 1, "objects": [
      {"name": "Hub", "components": [{"type": "RunnerProbe"}]},
      {"name": "Canvas", "children": [
        {"name": "Start", "components": [{"type": "Button", "fields": {
          "onClick": [{"target": "Hub", "type": "RunnerProbe", "op": "Click"}]}}]},
        {"name": "Caption", "components": [{"type": "Text", "fields": {"text": ")" + caption + R"("}}]}]}]})";
  };
  write("build.json", R"({"format": 1, "scenes": ["scenes/boot.json", "scenes/broken.json"]})");
  write("scenes/boot.json", scene("first"));
  // The component type "Papr" is not a known one; this is the fault the last dump must report. The
  // file itself is well-formed JSON.
  write("scenes/broken.json", R"({"format": 1, "objects": [{"name": "A", "components": [{"type": "Papr"}]}]})");

  sf::MemoryStore store;
  sf::RunnerOptions o;
  o.content = dir;
  o.store = &store;
  o.scriptName = "play.txt";
  int engines = 0;
  o.onEngine = [&](sf::Engine&) {
    // The second engine is the one made by `restart`. The hook runs before that engine reads its
    // scenes, so the new caption must appear in the second dump, while the first dump still shows
    // "first".
    if (++engines == 2) write("scenes/boot.json", scene("second"));  // edited between runs
  };
  sf::Runner runner(std::move(o));
  std::istringstream in(
      "click Canvas/Start\ndump Hub Canvas/Caption\n"
      "restart\ndump Canvas/Caption\n"
      "call Hub RunnerProbe.Next\nframes 1\ndump\n");
  std::ostringstream out, err;
  int status = runner.Run(in, out, err);
  // Removed before the assertions, because a failing ASSERT returns from the test at once and
  // would leave the folder behind.
  std::filesystem::remove_all(dir);
  ASSERT_EQ(status, 0) << err.str();
  std::vector<Json> dumps;
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);) dumps.push_back(Json::parse(line));
  ASSERT_EQ(dumps.size(), 3u);
  // The click reached the probe through the binding written in the scene file, by object path,
  // type and operation name, with no listener added in code.
  EXPECT_EQ(Probe(dumps[0])["clicks"], 1);
  EXPECT_EQ(dumps[0]["objects"]["Canvas/Caption"]["components"]["Text"]["text"], "first");
  EXPECT_EQ(dumps[1]["objects"]["Canvas/Caption"]["components"]["Text"]["text"], "second");
  EXPECT_EQ(dumps[2]["scene"], Json::parse(R"({"index":1,"name":"broken"})"));
  // The check asks for some log line that names the faulty file and leaves its exact wording free.
  bool faultLogged = false;
  for (const Json& line : dumps[2]["log"])
    faultLogged = faultLogged || line.get<std::string>().find("scenes/broken.json") != std::string::npos;
  EXPECT_TRUE(faultLogged) << dumps[2]["log"];
}

TEST(Options, CommandLines) {
  using Mode = sf::AppOptions::Mode;
  struct Case {
    std::vector<std::string> args;
    bool ok;
    Mode mode;
    std::string detail;  // the error, or "content|store|script|dt" of a good line
  } cases[] = {
      {{}, true, Mode::Play, "|||0.0166667"},
      {{"--headless"}, true, Mode::Headless, "|||0.0166667"},
      {{"--headless", "--content", "c", "--store", "s", "--dt", "0.5", "--script", "f.txt"}, true, Mode::Headless, "c|s|f.txt|0.5"},
      {{"--headless", "--dt=0.25", "--store=/tmp/x"}, true, Mode::Headless, "|/tmp/x||0.25"},
      {{"--store", "s"}, true, Mode::Play, "|s||0.0166667"},
      {{"check"}, true, Mode::Check, "|||0.0166667"},
      {{"check", "other"}, true, Mode::Check, "other|||0.0166667"},
      {{"--help"}, true, Mode::Help, "|||0.0166667"},
      {{"check", "a", "b"}, false, Mode::Play, "check takes at most one folder, found 'b'"},
      {{"check", "--content"}, false, Mode::Play, "check takes a content folder, found '--content'"},
      {{"--headless", "check"}, false, Mode::Play, "check must come first: sprayfair check [DIR]"},
      {{"--script", "f"}, false, Mode::Play, "--script needs --headless"},
      {{"--headless", "--dt"}, false, Mode::Play, "--dt needs a value"},
      {{"--headless", "--dt", "-1"}, false, Mode::Play, "--dt needs a frame time in seconds: 0, or from 1e-06 to 3600, found '-1'"},
      {{"--headless", "--dt", "fast"}, false, Mode::Play, "--dt needs a frame time in seconds: 0, or from 1e-06 to 3600, found 'fast'"},
      {{"--headless", "--dt", "1e-7"}, false, Mode::Play, "--dt needs a frame time in seconds: 0, or from 1e-06 to 3600, found '1e-7'"},
      {{"--headless", "--store", ""}, false, Mode::Play, "--store needs a non-empty path"},
      {{"--headless=yes"}, false, Mode::Play, "--headless takes no value"},
      {{"--frobnicate"}, false, Mode::Play, "unknown argument '--frobnicate'"},
      {{"--windowed", "--size", "720x1280"}, true, Mode::Play, "|||0.0166667"},
      {{"--headless", "--autoplay", "f"}, false, Mode::Play, "--autoplay is for the window; headless, use --script"},
  };
  // A case that must fail is compared by its error text alone, and its mode is a filler. A good
  // one is compared by its mode and by a joined line in which an option that was not given leaves
  // its place empty.
  for (const Case& c : cases) {
    sf::AppOptions o;
    std::string error;
    bool ok = sf::ParseOptions(c.args, o, error);
    std::string line;
    for (auto& a : c.args) line += a + " ";
    ASSERT_EQ(ok, c.ok) << line << error;
    if (!ok) {
      EXPECT_EQ(error, c.detail) << line;
      continue;
    }
    EXPECT_EQ(o.mode, c.mode) << line;
    std::ostringstream got;
    // The stream prints six significant digits, so the default frame time of a sixtieth appears as
    // 0.0166667 in the table.
    got << (o.content ? o.content->string() : "") << "|" << (o.store ? o.store->string() : "") << "|"
        << (o.script ? o.script->string() : "") << "|" << o.dt;
    EXPECT_EQ(got.str(), c.detail) << line;
  }
  // The window's own flags: the last of --windowed / --fullscreen wins.
  sf::AppOptions o;
  std::string error;
  ASSERT_TRUE(sf::ParseOptions({"--fullscreen", "--size", "720x1280", "--autoplay", "a.txt"}, o, error)) << error;
  EXPECT_TRUE(o.fullscreen);
  EXPECT_EQ(o.width, 720);
  EXPECT_EQ(o.height, 1280);
  EXPECT_EQ(o.autoplay->string(), "a.txt");
  // The same options object is parsed into again. Fullscreen was true from the line before, so
  // false here shows that the later flag really switched it off.
  ASSERT_TRUE(sf::ParseOptions({"--fullscreen", "--windowed"}, o, error)) << error;
  EXPECT_FALSE(o.fullscreen);
}

// ---- the built executable ----

struct Process {
  int status = -1;
  std::string out, err;
};

// Runs the built program through the shell and waits for it. Paths are put in single quotes, so
// they must not contain one, and "args" is passed on as written. The prefix goes before the
// program name, for instance to change its environment. Standard input is empty. Output goes to
// the files "out" and "err" in the folder, and the next run there overwrites them.
Process RunBinary(const std::string& args, const std::filesystem::path& dir, const std::string& prefix = "") {
  std::string cmd = prefix + std::string("'") + SF_BINARY + "' " + args + " >'" + (dir / "out").string() + "' 2>'" +
                    (dir / "err").string() + "' </dev/null";
  int raw = std::system(cmd.c_str());
  Process p;
  // std::system gives a wait status and not the exit code. The code can be taken from it only
  // after a normal exit; otherwise the status is -1, which no expected value matches.
  p.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  auto slurp = [](const std::filesystem::path& f) {
    std::ifstream in(f);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  p.out = slurp(dir / "out");
  p.err = slurp(dir / "err");
  return p;
}

// Gives each test a folder of its own for the store, scripts and captured output, named after the
// process and the test so that tests running side by side do not share files. It is emptied before
// and removed after the test.
class Binary : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("sprayfair-runner-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Returns the full path, ready for the command line. The stream closes with its statement, so
  // the program finds the whole text.
  std::filesystem::path Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name) << text;
    return dir_ / name;
  }
  std::filesystem::path dir_;
};

TEST_F(Binary, RunsTheShippedContentFromAScript) {
  std::filesystem::path content = std::filesystem::path(SF_SOURCE_DIR) / "content";
  // Without the game's content there is nothing to run, so the test is skipped and does not fail.
  if (!std::filesystem::exists(content / "build.json")) GTEST_SKIP() << "no content/build.json yet";
  auto script = Write("script.txt", "frames 2\ndump\nrestart\nframes 1\ndump\n");
  Process p = RunBinary("--headless --content '" + content.string() + "' --store '" + (dir_ / "store").string() +
                            "' --script '" + script.string() + "'",
                        dir_);
  ASSERT_EQ(p.status, 0) << p.err;
  std::istringstream lines(p.out);
  std::vector<Json> dumps;
  for (std::string line; std::getline(lines, line);) dumps.push_back(Json::parse(line));
  ASSERT_EQ(dumps.size(), 2u) << p.out;
  EXPECT_EQ(dumps[0]["frame"], 2);
  // The frame count starts again with the restart: 1 and not 3.
  EXPECT_EQ(dumps[1]["frame"], 1);
  EXPECT_TRUE(dumps[1]["store"].is_object());
  // The script error path of the real binary: line number and status 2.
  auto bad = Write("bad.txt", "frames 1\nclick Canvas/Strt\n");
  // The same store folder is used again, which works because the first process has ended and no
  // longer holds it.
  p = RunBinary("--headless --content '" + content.string() + "' --store '" + (dir_ / "store").string() +
                    "' --script '" + bad.string() + "'",
                dir_);
  EXPECT_EQ(p.status, 2);
  EXPECT_EQ(p.err, bad.string() + ":2: unknown object path 'Canvas/Strt'\n");
}

// --tuning opens the developers' tuning scene first, once: its Play goes on to the game, and
// a later boot resumes the stored level.
TEST_F(Binary, TuningOpensTheTuningSceneFirstAndOnlyOnce) {
  std::filesystem::path content = std::filesystem::path(SF_SOURCE_DIR) / "content";
  if (!std::filesystem::exists(content / "build.json")) GTEST_SKIP() << "no content/build.json yet";
  // Play asks for another scene, and three frames give the change time to happen before the dump.
  // The restart stays within one process, so --tuning is still among its arguments when the last
  // scene is chosen.
  auto script = Write("script.txt", "frames 2\ndump\nclick Canvas/Play\nframes 3\ndump\nrestart\nframes 3\ndump\n");
  Process p = RunBinary("--headless --tuning --content '" + content.string() + "' --store '" + (dir_ / "store").string() +
                            "' --script '" + script.string() + "'",
                        dir_);
  ASSERT_EQ(p.status, 0) << p.err;
  std::istringstream lines(p.out);
  std::vector<std::string> scenes;
  for (std::string line; std::getline(lines, line);) scenes.push_back(Json::parse(line)["scene"]["name"]);
  EXPECT_EQ(scenes, (std::vector<std::string>{"SprayFeedback", "Level1", "Level1"}));
}

#if defined(SF_HAVE_DESKTOP)
// `./play` opens a window; where there is no display it says so in one line and points to
// the headless runner.
TEST_F(Binary, WithoutADisplayTheWindowPointsToHeadless) {
  // The display variables are removed from the program's environment, so the result is the same on
  // a desktop and on a machine without a screen. SDL_VIDEODRIVER goes too, since it could select a
  // driver that needs no display.
  Process p = RunBinary("--store '" + (dir_ / "store").string() + "'",
                        dir_, "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ");
  EXPECT_EQ(p.status, 1);
  EXPECT_EQ(std::count(p.err.begin(), p.err.end(), '\n'), 1) << p.err;
  EXPECT_NE(p.err.find("no display"), std::string::npos) << p.err;
  EXPECT_NE(p.err.find("sprayfair --headless"), std::string::npos) << p.err;
}
#else
// `./play` without a window front end: the built-in demo plays the first level to its win,
// on an in-memory store.
TEST_F(Binary, DemoPlaysTheFirstLevelToItsWin) {
  std::filesystem::path content = std::filesystem::path(SF_SOURCE_DIR) / "content";
  if (!std::filesystem::exists(content / "build.json")) GTEST_SKIP() << "no content/build.json yet";
  Process p = RunBinary("--content '" + content.string() + "'", dir_);
  ASSERT_EQ(p.status, 0) << p.err;
  std::vector<Json> dumps;
  std::istringstream lines(p.out);
  // The demo prints other text as well, so only lines that start with a brace are parsed as dumps.
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line[0] == '{') dumps.push_back(Json::parse(line));
  ASSERT_EQ(dumps.size(), 3u) << p.out;
  EXPECT_EQ(dumps[0]["scene"]["name"], "Level1");
  EXPECT_EQ(dumps[1]["objects"]["Canvas/Steps"]["components"]["Slider"]["value"], 3);
  EXPECT_GT(dumps[2]["store"]["Coin"].get<int>(), 0) << "the win saved the earned coins";
}
#endif

TEST_F(Binary, ALockedStoreIsRefusedWithStatusOne) {
  std::string diagnostic;
  // The variable is not used again, but it keeps the store open, and so locked, while the second
  // process tries to open it. Letting go of it earlier would make the test pointless.
  auto held = sf::FileStore::Open(dir_ / "store", &diagnostic);
  Process p = RunBinary("--headless --content '" + (dir_ / "none").string() + "' --store '" +
                            (dir_ / "store").string() + "'",
                        dir_);
  EXPECT_EQ(p.status, 1);
  EXPECT_NE(p.err.find("another Sprayfair is already running with the store at"), std::string::npos) << p.err;
  const std::string once = "close it first";
  // The first and the last place of the phrase are the same when it is not repeated.
  EXPECT_EQ(p.err.find(once), p.err.rfind(once)) << "said once: " << p.err;
  EXPECT_EQ(p.out, "");
}

TEST_F(Binary, BadCommandLinesShowTheUsage) {
  Process p = RunBinary("--frobnicate", dir_);
  EXPECT_EQ(p.status, 2);
  // The error comes on the first line and the usage after it, both on the error stream and with
  // status 2. Asked for with --help, the text goes to standard output with status 0.
  EXPECT_EQ(p.err.substr(0, p.err.find('\n')), "sprayfair: unknown argument '--frobnicate'");
  EXPECT_NE(p.err.find("usage:"), std::string::npos);
  p = RunBinary("--help", dir_);
  EXPECT_EQ(p.status, 0);
  EXPECT_NE(p.out.find("sprayfair --headless"), std::string::npos);
}

}  // namespace

// The default is 540 x 960, and "x" may be written in either case. A side of 1 is accepted; 0, a
// negative, a missing and a too large one (16385) are refused. The sizes in the refused cases are
// fillers that are not compared.
TEST(Options, ScreenSize) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    int width, height;
  } cases[] = {
      {{"--headless"}, true, 540, 960},
      {{"--headless", "--size", "720x1280"}, true, 720, 1280},
      {{"--headless", "--size=1X1"}, true, 1, 1},
      {{"--headless", "--size", "0x960"}, false, 0, 0},
      {{"--headless", "--size", "540x"}, false, 0, 0},
      {{"--headless", "--size", "540x16385"}, false, 0, 0},
      {{"--headless", "--size", "-540x960"}, false, 0, 0},
  };
  for (const Case& c : cases) {
    sf::AppOptions o;
    std::string error;
    ASSERT_EQ(sf::ParseOptions(c.args, o, error), c.ok) << c.args.back();
    if (!c.ok) {
      EXPECT_NE(error.find("--size needs the screen as WIDTHxHEIGHT"), std::string::npos) << error;
      continue;
    }
    EXPECT_EQ(o.width, c.width);
    EXPECT_EQ(o.height, c.height);
  }
}
