#include "apps/sprayfair/runner.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <limits>
#include <ostream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "platform/audio/audio.h"
#include "platform/content/content.h"
#include "platform/audio/haptics.h"
#include "apps/sprayfair/object_dump.h"
#include "apps/sprayfair/options.h"
#include "frontends/record/recording.h"
#include "flow/loading.h"
#include "platform/content/render_assets.h"
#include "apps/sprayfair/runner_hooks.h"
#include "platform/ads/ads.h"
#include "platform/core/random.h"
#include "platform/store/store.h"
#include "platform/ui/widgets.h"

namespace sf {

namespace {

using OrderedJson = nlohmann::ordered_json;

// Words and lines echoed in an error line are cut, at a character boundary, past this many
// bytes: a script may hold a word of megabytes, and the line must stay readable.
constexpr size_t kEchoBytes = 80;

std::string Cut(const std::string& s) {
  if (s.size() <= kEchoBytes) return s;
  // A byte of the form 10xxxxxx continues a UTF-8 character. If a two-byte character starts at
  // byte 79, byte 80 is its second half, so the cut moves back to 79 and drops the character
  // whole.
  size_t at = kEchoBytes;
  while (at > 0 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) --at;
  return s.substr(0, at) + "... (" + std::to_string(s.size()) + " bytes)";
}

// Splits a line into words. A word in double quotes is a JSON string (so it may hold spaces,
// '#' or escapes); '#' outside quotes starts a comment.
// `end` receives where the command ends (the comment's start, or the line's end).
bool SplitWords(const std::string& text, std::vector<std::string>& words, std::string& error,
                size_t& end) {
  size_t i = 0;
  end = text.size();
  while (i < text.size()) {
    char c = text[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '#') {
      end = i;
      break;
    }
    if (c == '"') {
      // A backslash skips the character after it, so \" doesn't end the word. The skip may carry
      // `close` past the end of the text, hence >= in the test below.
      size_t close = i + 1;
      while (close < text.size() && text[close] != '"') close += text[close] == '\\' ? 2 : 1;
      if (close >= text.size()) {
        error = "unterminated quoted word";
        return false;
      }
      // Parsing with exceptions off gives a discarded value for a bad escape; that isn't a string,
      // so the next test catches it.
      Json parsed = Json::parse(text.substr(i, close - i + 1), nullptr, false);
      if (!parsed.is_string()) {
        error = "bad escape in quoted word " + Cut(text.substr(i, close - i + 1));
        return false;
      }
      words.push_back(parsed.get<std::string>());
      i = close + 1;
      // `"a"b` is refused rather than read as two words, but a comment may follow the quote
      // directly.
      if (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '#') {
        error = "a quoted word must be followed by a space";
        return false;
      }
      continue;
    }
    size_t stop = i;
    // A quote ends a bare word, so `ab"c d"` gives the two words `ab` and `c d`.
    while (stop < text.size() && text[stop] != ' ' && text[stop] != '\t' && text[stop] != '\r' &&
           text[stop] != '#' && text[stop] != '"')
      ++stop;
    words.push_back(text.substr(i, stop - i));
    i = stop;
  }
  return true;
}

std::string Quote(const std::string& s) { return "'" + Cut(s) + "'"; }

bool ParseDouble(const std::string& s, double& out) {
  if (s.empty()) return false;
  // strtod leaves errno alone on success, so an old ERANGE has to be cleared first.
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size() || errno == ERANGE || !std::isfinite(v)) return false;
  out = v;
  return true;
}

bool ParseFloat(const std::string& s, float& out) {
  double d = 0;
  // The range is tested before the cast, because converting a double too large for float is
  // undefined.
  if (!ParseDouble(s, d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
  out = static_cast<float>(d);
  return true;
}

bool ParseInt(const std::string& s, long long lo, long long hi, long long& out) {
  if (s.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(s.c_str(), &end, 10);
  if (end != s.c_str() + s.size() || errno == ERANGE || v < lo || v > hi) return false;
  out = v;
  return true;
}

// Limited to 32 bits, the range of an Int argument: 3000000000 isn't an integer here, so Call goes
// on to try Float.
bool IsInteger(const std::string& s) {
  long long v = 0;
  return ParseInt(s, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), v);
}

}  // namespace

// dt_ is taken from options_, as the parameter has been moved from by then; options_ must
// therefore be declared before dt_ in the class.
Runner::Runner(RunnerOptions options) : options_(std::move(options)), dt_(options_.dt) {}

Runner::~Runner() { Stop(); }

bool Runner::Start(std::ostream& err) {
  if (!store_ && options_.openStore) store_ = options_.openStore(err);
  if (!store_) return false;
  if (options_.scenes.empty()) {
    std::vector<ContentFault> faults;
    content_ = Content::Open(options_.content, faults);
    for (const ContentFault& f : faults) err << f.ToString() << "\n";
    if (!content_) {
      err << "sprayfair: cannot use the content folder '" << options_.content.string() << "'\n";
      return false;
    }
  }
  engine_ = std::make_unique<Engine>(*store_, std::make_unique<FixedClock>(dt_));
  if (content_) content_->Install(*engine_);  // the build list, and resources for the game
  else engine_->SetBuildList(options_.scenes);
  if (engine_->SceneCount() == 0) {
    err << "sprayfair: the build list has no scenes\n";
    engine_.reset();
    return false;
  }
  engine_->SetScreenSize(options_.width, options_.height);
  engine_->SetInputSource([this](Input& input) { Feed(input); });
  if (options_.seed) engine_->Service<Random>().Seed(*options_.seed);
  RunnerHooks::InstallAll(*engine_);
  if (options_.onEngine) options_.onEngine(*engine_);
  // The simulated advert service is part of the machine, not of one run of the game.
  if (adsManual_) {
    std::string ignored;
    engine_->Service<RunnerHooks>().Dispatch("ads", {"manual"}, ignored);
  }
  engine_->Boot(0);
  return true;
}

void Runner::Stop() {
  if (engine_) {
    // End the running scene while the engine still takes log lines: what its endings log
    // belongs in the next dump.
    try {
      // Work handed to the frame loop (an advert's earned reward) is done before the scene
      // that waits for it ends, as the next frame would have done it.
      engine_->queue().Drain();
    } catch (...) {
      // What threw is gone with the engine; the scene still ends.
    }
    try {
      engine_->EndScene();
    } catch (...) {
      // A scene that throws while ending is gone all the same; the engine goes next.
    }
    uint64_t dropped = 0;
    for (std::string& l : engine_->TakeLog(&dropped)) pendingLog_.Push(std::move(l));
    pendingDropped_ += dropped;
    engine_.reset();
  }
  fingerTaps_.reset();
  renderer_.reset();  // it reads the content's files
  content_.reset();
  // The player's finger leaves the screen with the game.
  touch_.reset();
  adTaps_.Cancel();
  lastPosition_ = {};
  fingers_ = -1;
}

int Runner::Run(std::istream& script, std::ostream& out, std::ostream& err) {
  Begin(script, out, err);
  int status = -1;
  while ((status = Step(std::numeric_limits<long long>::max())) < 0) {
  }
  return status;
}

void Runner::Begin(std::istream& script, std::ostream& out, std::ostream& err) {
  script_ = &script;
  out_ = &out;
  err_ = &err;
  status_ = -1;
  number_ = 0;
  stopped_ = pending_ = false;
  if (!options_.store && !options_.openStore) {
    err << "sprayfair: the runner has no store\n";
    status_ = kRunSetupFailed;
    return;
  }
  Stop();  // a second Run starts afresh
  pendingLog_.Take();
  pendingDropped_ = 0;
  started_ = recording_ = ended_ = tapsOn_ = false;
  firstCommand_ = 0;
  ownStore_.reset();
  store_ = options_.store;
}

// The game starts at the first command that is not one of the script's settings (or at
// the end of a script of settings alone).
int Runner::StartGame() {
  started_ = true;
  try {
    if (!Start(*err_)) return kRunSetupFailed;
  } catch (const std::exception& e) {
    *err_ << "sprayfair: the game failed while booting: " << e.what() << "\n";
    return kRunGameFailed;
  }
  return kRunOk;
}

bool Runner::Guarded(const std::function<void()>& work) {
  std::ostream& err = *err_;
  const int number = line_.number;
  try {
    work();
    if (!failure_) return true;
    // A recording's own faults end the run without an exception: the page's build has no
    // catching, and these are the ones a player's file meets.
    err << options_.scriptName << ":" << number << ": " << failure_->second << "\n";
    status_ = failure_->first;
    failure_.reset();
  } catch (const ScriptError& e) {
    err << options_.scriptName << ":" << number << ": " << e.message << "\n";
    status_ = kRunScriptError;
  } catch (const SetupError& e) {
    err << options_.scriptName << ":" << number << ": " << e.message << "\n";
    status_ = kRunSetupFailed;
  } catch (const DiffersError& e) {
    err << options_.scriptName << ":" << number << ": " << e.message << "\n";
    status_ = kRunReplayDiffers;
  } catch (const std::exception& e) {
    err << options_.scriptName << ":" << number << ": the game failed during '" << Cut(line_.text)
        << "': " << e.what() << "\n";
    status_ = kRunGameFailed;
  }
  pending_ = false;
  return false;
}

// The frames of a `frames` or `seconds` command, at most `budget` of them.
void Runner::RunPending(long long& budget) {
  while (pending_ && budget > 0) {
    if (framesLeft_ > 0) {
      engine_->Frame();
      --budget;
      if (--framesLeft_ == 0) pending_ = false;
      continue;
    }
    if (!(engine_->time() < secondsUntil_)) {
      pending_ = false;
      break;
    }
    const double before = engine_->time();
    engine_->Frame();
    --budget;
    if (engine_->time() <= before) pending_ = false;  // a zero frame time would never get there
  }
}

void Runner::CommandDone() {
  if (options_.afterCommand && engine_) options_.afterCommand(*engine_);
  if (options_.goOn && !options_.goOn()) stopped_ = true;
}

int Runner::Finish() {
  if (!started_)
    if (int status = StartGame(); status != kRunOk) return status_ = status;
  if (recording_ && !ended_ && !stopped_) {
    // A file cut short (a full disk, a copy that stopped) still reads as commands: only its
    // missing last line tells.
    *err_ << options_.scriptName << ":" << number_ << ": the recording stops before its 'end' line, at " << Place()
          << " (a cut file?)\n";
    return status_ = kRunScriptError;
  }
  out_->flush();
  return status_ = kRunOk;
}

int Runner::Step(long long frames) {
  if (status_ >= 0) return status_;
  long long budget = frames;
  std::ostream& out = *out_;
  std::ostream& err = *err_;
  for (;;) {
    if (pending_) {
      if (budget <= 0) return -1;
      if (!Guarded([&] { RunPending(budget); })) return status_;
      if (pending_) return -1;
      if (!Guarded([&] { CommandDone(); })) return status_;
      if (stopped_) return Finish();
      continue;
    }
    std::string text;
    if (!std::getline(*script_, text)) return Finish();
    const int number = ++number_;
    Line line;
    line.number = number;
    std::string splitError;
    size_t commentAt = 0;
    if (!SplitWords(text, line.words, splitError, commentAt)) {
      if (!started_)
        if (int status = StartGame(); status != kRunOk) return status_ = status;
      err << options_.scriptName << ":" << number << ": " << splitError << "\n";
      return status_ = kRunScriptError;
    }
    if (line.words.empty()) continue;
    line.text = text.substr(0, commentAt);
    while (!line.text.empty() && (line.text.back() == ' ' || line.text.back() == '\t' ||
                                  line.text.back() == '\r'))
      line.text.pop_back();
    size_t lead = line.text.find_first_not_of(" \t");
    line.text = line.text.substr(lead == std::string::npos ? 0 : lead);
    if (options_.echo) out << "> " << line.text << "\n";
    if (firstCommand_ == 0) firstCommand_ = number;
    line_ = line;
    if (!started_) {
      bool setting = false;
      if (!Guarded([&] { setting = Setting(line_); })) return status_;
      if (setting) continue;
      if (int status = StartGame(); status != kRunOk) return status_ = status;
    }
    if (!Guarded([&] {
          if (ended_) {
            failure_ = {kRunScriptError, "nothing may follow the recording's 'end' line, found " + Quote(line_.words[0])};
            return;
          }
          Execute(line_, out);
          if (!pending_ && !failure_) CommandDone();
        }))
      return status_;
    if (stopped_) return Finish();
  }
}

// ---- the script's settings ----

bool Runner::Setting(const Line& line) {
  const std::string& cmd = line.words[0];
  std::vector<std::string> args(line.words.begin() + 1, line.words.end());
  auto fail = [](std::string message) { throw ScriptError{std::move(message)}; };
  auto ownStore = [this]() -> Store& {
    if (!ownStore_) ownStore_ = std::make_unique<MemoryStore>();
    store_ = ownStore_.get();
    return *ownStore_;
  };
  if (cmd == "recording") {
    if (args.size() != 2) fail("'recording' takes the format version and the build that made it");
    if (line.number != firstCommand_) fail("'recording' must be the first command of the file");
    long long format = 0;
    if (!ParseInt(args[0], 0, std::numeric_limits<int32_t>::max(), format))
      fail("recording: expected a format version, found " + Quote(args[0]));
    if (format != kRecordingFormat) {
      failure_ = {kRunScriptError, "a recording of format " + args[0] + " (made by " + Cut(args[1]) + "); this build (" +
                                       BuildVersion() + ") plays format " + std::to_string(kRecordingFormat)};
      return true;
    }
    recording_ = true;
    ownStore();  // the recorded saved game, empty until its `store` lines: never the player's
  } else if (cmd == "seed") {
    if (args.size() != 1) fail("'seed' takes one whole number");
    errno = 0;
    char* end = nullptr;
    const unsigned long long n = std::strtoull(args[0].c_str(), &end, 10);
    if (args[0].empty() || args[0][0] == '-' || end != args[0].c_str() + args[0].size() || errno == ERANGE)
      fail("seed: expected a whole number from 0 to 18446744073709551615, found " + Quote(args[0]));
    options_.seed = static_cast<uint64_t>(n);
  } else if (cmd == "size") {
    if (args.size() != 1 || !ParseScreenSize(args[0], options_.width, options_.height))
      fail("size: expected the screen as WIDTHxHEIGHT pixels, each from 1 to 16384");
  } else if (cmd == "store") {
    if (args.size() != 3 || (args[0] != "int" && args[0] != "float")) fail("store takes int|float KEY VALUE");
    if (args[0] == "int") {
      long long v = 0;
      if (!ParseInt(args[2], std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), v))
        fail("store: expected a 32-bit integer, found " + Quote(args[2]));
      ownStore().SetInt(args[1], static_cast<int32_t>(v));
    } else {
      // Any float the store held, infinities and NaN included.
      char* end = nullptr;
      const float v = std::strtof(args[2].c_str(), &end);
      if (args[2].empty() || end != args[2].c_str() + args[2].size())
        fail("store: expected a float, found " + Quote(args[2]));
      ownStore().SetFloat(args[1], v);
    }
  } else if (cmd == "tuning") {
    if (!args.empty()) fail("'tuning' takes no arguments");
    Loading::OpenOnce("SprayFeedback");
  } else {
    return false;
  }
  return true;
}

void Runner::Execute(const Line& line, std::ostream& out) {
  const std::string& cmd = line.words[0];
  std::vector<std::string> args(line.words.begin() + 1, line.words.end());
  auto fail = [](std::string message) { throw ScriptError{std::move(message)}; };
  auto count = [&](size_t n, const char* usage) {
    if (args.size() != n) fail("'" + cmd + "' takes " + usage);
  };

  if (cmd == "frames") {
    count(1, "one argument: the number of frames");
    long long n = 0;
    if (!ParseInt(args[0], 0, std::numeric_limits<int32_t>::max(), n))
      fail("frames: expected a whole number of frames from 0, found " + Quote(args[0]));
    framesLeft_ = n;  // run by Step, a budget of frames at a time
    pending_ = n > 0;
  } else if (cmd == "seconds") {
    count(1, "one argument: seconds of game time");
    double s = 0;
    if (!ParseDouble(args[0], s) || s < 0)
      fail("seconds: expected a number of seconds from 0, found " + Quote(args[0]));
    if (s > 0 && !(dt_ > 0)) fail("seconds: the frame time is 0, so game time never advances");
    // Whole frames until the first that reaches or passes the target.
    framesLeft_ = 0;
    secondsUntil_ = engine_->time() + s - 1e-9;
    pending_ = engine_->time() < secondsUntil_;
  } else if (cmd == "dt") {
    count(1, "one argument: the frame time in seconds");
    float s = 0;
    if (!ParseFrameTime(args[0], s)) fail(std::string("dt: expected ") + kFrameTimeRule + ", found " + Quote(args[0]));
    dt_ = s;
    if (auto* fixed = dynamic_cast<FixedClock*>(&engine_->clock())) fixed->Set(dt_);
    else engine_->SetClock(std::make_unique<FixedClock>(dt_));
  } else if (cmd == "touch") {
    SetTouch(args);
  } else if (cmd == "fingers") {
    count(1, "one argument: the number of fingers, or auto");
    long long n = 0;
    if (args[0] == "auto") fingers_ = -1;
    else if (ParseInt(args[0], 0, 64, n)) fingers_ = static_cast<int>(n);
    else fail("fingers: expected a number of fingers from 0 to 64 or auto, found " + Quote(args[0]));
  } else if (cmd == "click") {
    Click(args);
  } else if (cmd == "call") {
    Call(args, out);
  } else if (cmd == "ads") {
    Ads(args);
  } else if (cmd == "restart") {
    count(0, "no arguments");
    Stop();
    std::ostringstream startErr;
    if (!Start(startErr)) {
      engine_.reset();
      std::string why = startErr.str();
      while (!why.empty() && why.back() == '\n') why.pop_back();
      for (char& c : why)
        if (c == '\n') c = ';';
      throw SetupError{"restart: " + why};
    }
  } else if (cmd == "dump") {
    Dump(args, out);
  } else if (cmd == "shot") {
    Shot(args);
  } else if (cmd == "taps") {
    count(1, "one argument: on or off");
    if (args[0] != "on" && args[0] != "off") fail("taps: expected on or off, found " + Quote(args[0]));
    tapsOn_ = args[0] == "on";
    if (!tapsOn_) fingerTaps_.reset();
  } else if (cmd == "hash") {
    Hash(line);
  } else if (cmd == "end") {
    End(line);
  } else if (cmd == "recording" || cmd == "seed" || cmd == "size" || cmd == "store" || cmd == "tuning") {
    fail(Quote(cmd) + " sets up the game before it starts: it goes before every other command");
  } else {
    fail("unknown command " + Quote(cmd) +
         " (commands: frames, seconds, dt, touch, fingers, click, call, ads, restart, dump, shot, taps, hash, end;"
         " before them: recording, seed, size, store, tuning)");
  }
}

// ---- touches ----

void Runner::SetTouch(const std::vector<std::string>& args) {
  auto fail = [](std::string message) { throw ScriptError{std::move(message)}; };
  if (args.size() == 1 && args[0] == "none") {
    touch_.reset();
    return;
  }
  if (args.size() != 3 && args.size() != 5)
    fail("touch takes PHASE X Y [DX DY] or none");
  Touch t;
  if (!ParseTouchPhase(args[0], t.phase))
    fail("touch: unknown phase " + Quote(args[0]) +
         " (phases: began, moved, stationary, ended, cancelled, or none)");
  for (size_t i = 1; i < args.size(); ++i) {
    float v = 0;
    if (!ParseFloat(args[i], v)) fail("touch: expected a number of pixels, found " + Quote(args[i]));
    float* slot[] = {nullptr, &t.position.x, &t.position.y, &t.deltaPosition.x, &t.deltaPosition.y};
    *slot[i] = v;
  }
  if (args.size() == 3)
    t.deltaPosition = t.phase == TouchPhase::Began ? Vec2{} : t.position - lastPosition_;
  touch_ = t;
}

// Runs at the start of every frame: reports the record, then moves it on the way a held
// finger would report next: a finger that is down stays down, one that lifted is gone.
void Runner::Feed(Input& input) {
  if (touch_) {
    // An advert on show covers the game: a tap on its close button closes it. With `taps on`
    // the finger takes the interface's buttons and sliders too, as a player's does.
    if (tapsOn_) {
      if (!fingerTaps_) fingerTaps_ = std::make_unique<Taps>(&renderer());
      fingerTaps_->Touch(*engine_, *touch_);
    } else {
      adTaps_.Touch(*engine_, *touch_);
    }
    input.SetTouches({*touch_});
    input.SetMousePosition(touch_->position);
    lastPosition_ = touch_->position;
    if (touch_->phase == TouchPhase::Ended || touch_->phase == TouchPhase::Cancelled) {
      touch_.reset();
    } else {
      touch_->phase = TouchPhase::Stationary;
      touch_->deltaPosition = {};
    }
  } else {
    input.SetTouches({});
  }
  if (fingers_ >= 0) input.SetFingerCount(fingers_);
}

// ---- adverts ----

void Runner::Ads(const std::vector<std::string>& args) {
  auto fail = [](std::string message) { throw ScriptError{std::move(message)}; };
  if (args.size() != 1) fail("ads takes one of auto, manual, load, fail, reward, close");
  const std::string& what = args[0];
  if (what == "auto" || what == "manual") {
    // Remembered here as well as in the service, so Start can put a new engine back into manual
    // mode.
    adsManual_ = what == "manual";
  } else if (what == "load" || what == "fail" || what == "reward" || what == "close") {
    if (!adsManual_) fail("ads " + what + ": needs 'ads manual' first");
  } else {
    fail("ads: unknown " + Quote(what) + " (auto, manual, load, fail, reward, close)");
  }
  // Accepting the commands with nothing behind them would let a script believe adverts ran.
  std::string error;
  // False means that no handler is installed for `ads`; a handler that ran but refused fills in
  // `error` instead.
  if (!engine_->Service<RunnerHooks>().Dispatch("ads", args, error))
    fail("no advertising service in this build");
  if (!error.empty()) fail("ads " + what + ": " + error);
}

// ---- objects, clicks and calls ----

GameObject& Runner::FindObject(const std::string& path) const {
  Scene* scene = engine_->activeScene();
  GameObject* o = scene ? scene->Find(path) : nullptr;
  // With no active scene, every path counts as unknown. Throwing here means callers never test for
  // null.
  if (!o) throw ScriptError{"unknown object path " + Quote(path)};
  return *o;
}

void Runner::Click(const std::vector<std::string>& args) {
  if (args.size() != 1) throw ScriptError{"click takes one object path"};
  GameObject& o = FindObject(args[0]);
  Button* b = o.GetComponent<Button>();
  if (!b) throw ScriptError{"object " + Quote(args[0]) + " has no Button"};
  // A player's tap at the button's middle, laid out as the frame is drawn: a panel, its
  // backdrop or an advert over the button takes the tap instead, and it goes nowhere.
  for (const UiItem& item : renderer().Layout(*engine_)) {
    if (item.object != &o) continue;
    const Vec2 middle{(item.rect.x0 + item.rect.x1) / 2,
                      static_cast<float>(engine_->screen().height) - (item.rect.y0 + item.rect.y1) / 2};
    if (renderer_->ButtonAt(*engine_, middle) == b) b->Press();  // refuses when not interactable
    return;
  }
}

void Runner::Call(const std::vector<std::string>& args, std::ostream& out) {
  auto fail = [](std::string message) { throw ScriptError{std::move(message)}; };
  if (args.size() != 2 && args.size() != 3) fail("call takes PATH TYPE.OPERATION [ARG]");
  const std::string& typeOp = args[1];
  // The last dot splits, so `A.B.Run` is the operation `Run` of the type `A.B`.
  size_t dot = typeOp.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == typeOp.size())
    fail("call: expected TYPE.OPERATION, found " + Quote(typeOp));
  std::string typeName = typeOp.substr(0, dot), opName = typeOp.substr(dot + 1);
  const TypeInfo* type = Registry::Get().Find(typeName);
  if (!type) fail("unknown component type " + Quote(typeName));
  if (type->kind != TypeKind::Component) fail(Quote(typeName) + " is not a component type");

  std::vector<std::pair<const TypeInfo*, const OpInfo*>> overloads;
  std::set<std::string> all;
  for (auto& [owner, op] : type->AllOps()) {
    if (op->name == opName) overloads.emplace_back(owner, op);
    all.insert(op->name);
  }
  std::string names;
  for (const std::string& n : all) names += (names.empty() ? "" : ", ") + n;
  if (overloads.empty())
    fail("unknown operation " + Quote(typeOp) +
         (names.empty() ? " (" + typeName + " has none)" : " (" + typeName + " has " + names + ")"));

  GameObject& object = FindObject(args[0]);
  Component* target = object.GetComponent(*type);
  if (!target) fail("object " + Quote(args[0]) + " has no " + typeName);

  const TypeInfo* owner = nullptr;
  const OpInfo* op = nullptr;
  // Does nothing once an operation is chosen, so the order of the calls below is the order of
  // preference.
  auto pick = [&](ArgKind kind) {
    if (op) return;
    for (auto& [o, each] : overloads)
      if (each->arg == kind) {
        owner = o;
        op = each;
        return;
      }
  };
  ArgValue value;
  if (args.size() == 2) {
    pick(ArgKind::None);
    if (!op) fail(typeOp + " takes an argument (" + ArgKindName(overloads[0].second->arg) + ")");
  } else {
    // For `5` the order is Int, Float, String, Object: with Float and String overloads it becomes
    // the float 5. `true` tries Bool first.
    const std::string& a = args[2];
    // Several overloads: the argument's form chooses, as an authored constant would.
    if (a == "true" || a == "false") pick(ArgKind::Bool);
    if (IsInteger(a)) pick(ArgKind::Int);
    double d = 0;
    if (ParseDouble(a, d)) pick(ArgKind::Float);
    pick(ArgKind::String);
    pick(ArgKind::Object);
    // No overload fits the form, as with `abc` for one that takes a Float. Taking the first that
    // has an argument lets the switch below say which kind it expected.
    for (auto& [o, each] : overloads)
      if (!op && each->arg != ArgKind::None) {
        owner = o;
        op = each;
      }
    if (!op) fail(typeOp + " takes no argument");
    switch (op->arg) {
      case ArgKind::None: break;
      case ArgKind::Float: {
        float f = 0;
        if (!ParseFloat(a, f)) fail(typeOp + ": expected a float argument, found " + Quote(a));
        value = f;
        break;
      }
      case ArgKind::Int: {
        long long i = 0;
        if (!ParseInt(a, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), i))
          fail(typeOp + ": expected a 32-bit integer argument, found " + Quote(a));
        value = static_cast<int32_t>(i);
        break;
      }
      case ArgKind::Bool:
        if (a != "true" && a != "false") fail(typeOp + ": expected true or false, found " + Quote(a));
        value = a == "true";
        break;
      case ArgKind::String: value = a; break;
      case ArgKind::Object: value = Ref<GameObject>(&FindObject(a)); break;
    }
  }
  // Set by CallOpForResult; an operation without an answer prints nothing.
  bool answers = false;
  Json result = CallOpForResult(*target, *op, *owner, value, &answers);
  if (answers) {
    OrderedJson line;
    line["call"] = typeOp;
    line["result"] = std::move(result);
    ShortenFloats(line["result"]);
    out << line.dump(-1, ' ', false, OrderedJson::error_handler_t::replace) << "\n";
  }
}

// ---- dumps ----

void Runner::Shot(const std::vector<std::string>& args) {
  if (args.size() != 1) throw ScriptError{"'shot' takes one argument: the PNG file to write"};
  std::string error;
  if (!SavePng(args[0], CurrentFrame(), &error)) throw ScriptError{"shot: " + error};
}

const Texture& Runner::CurrentFrame() {
  // The front end's own frame when it draws one (the window), else the runner's.
  if (options_.frame) return options_.frame(*engine_);
  if (!frame_) frame_ = std::make_unique<Texture>();
  renderer().Render(*engine_, *frame_);
  return *frame_;
}

Renderer& Runner::renderer() {
  if (!renderer_) renderer_ = std::make_unique<Renderer>(content_ ? ContentRenderAssets(*content_) : RenderAssets{});
  return *renderer_;
}

std::string Runner::Place() const {
  if (!engine_) return "the start";
  return "frame " + std::to_string(engine_->frameCount()) + ", second " +
         std::to_string(static_cast<long long>(std::floor(engine_->time())));
}

// ---- recordings ----

void Runner::Hash(const Line& line) {
  if (line.words.size() != 2) throw ScriptError{"'hash' takes one argument: the frame's hash, 16 hex digits"};
  const std::string& want = line.words[1];
  bool hex = want.size() == 16;
  for (char c : want) hex = hex && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
  if (!hex) throw ScriptError{"hash: expected 16 lower-case hex digits, found " + Quote(want)};
  const uint64_t hash = FrameHash(CurrentFrame());
  if (options_.rehash) {
    options_.rehash(line.number, hash);
    return;
  }
  if (HashText(hash) != want)
    failure_ = {kRunReplayDiffers, "the frame differs from the recording at " + Place() + ": its hash is " +
                                       HashText(hash) + ", the recording has " + want};
}

void Runner::End(const Line& line) {
  long long frames = 0;
  if (line.words.size() != 2 || !ParseInt(line.words[1], 0, std::numeric_limits<int64_t>::max(), frames))
    throw ScriptError{"'end' takes the number of frames the recording played"};
  if (static_cast<uint64_t>(frames) != engine_->frameCount()) {
    failure_ = {kRunReplayDiffers, "the recording was made to end at frame " + line.words[1] + " but ends at " + Place()};
    return;
  }
  ended_ = true;
}

void Runner::Dump(const std::vector<std::string>& args, std::ostream& out) {
  OrderedJson j;
  j["frame"] = engine_->frameCount();
  j["time"] = engine_->time();
  Scene* scene = engine_->activeScene();
  j["scene"] = {{"index", scene ? scene->buildIndex() : -1}, {"name", scene ? scene->name() : ""}};
  // The store goes in a sorted map: an ordered object searches its keys on every insert, which
  // made a dump of many keys quadratic. Entries come sorted by byte order, as the map keeps them.
  Json store = Json::object();
  for (const Store::Entry& e : store_->Entries()) {
    if (e.isFloat) store[e.key] = ShortestFloat(static_cast<double>(e.f));
    else store[e.key] = e.i;
  }
  OrderedJson tail;
  tail["storeSaved"] = !store_->Unsaved();
  // The lines of stopped engines, then the running one's; the newest kLogCapacity of them.
  uint64_t droppedBefore = 0, droppedNow = 0;
  BoundedLog<std::string> lines(Engine::kLogCapacity);
  for (std::string& l : pendingLog_.Take(&droppedBefore)) lines.Push(std::move(l));
  for (std::string& l : engine_->TakeLog(&droppedNow)) lines.Push(std::move(l));
  const uint64_t dropped = pendingDropped_ + droppedBefore + droppedNow + lines.dropped();
  pendingDropped_ = 0;
  OrderedJson log = OrderedJson::array();
  for (std::string& l : lines.Take()) log.push_back(std::move(l));
  tail["log"] = std::move(log);
  tail["logDropped"] = dropped;
  // Process-wide state that no scene object holds: the global audio pause and the haptic
  // patterns played since the game started.
  tail["audio"] = {{"pause", engine_->Service<AudioOutput>().pause()}};
  OrderedJson haptics = OrderedJson::array();
  for (HapticPattern p : engine_->Service<Haptics>().played()) haptics.push_back(Haptics::Name(p));
  tail["haptics"] = std::move(haptics);
  tail["hapticsDropped"] = engine_->Service<Haptics>().dropped();
  // The advertising service outlives scenes: its banner, pending requests, loaded and shown adverts.
  if (SimulatedAds* ads = Ads::Simulated(*engine_)) tail["ads"] = OrderedJson::parse(ads->Describe().dump());
  OrderedJson objects = OrderedJson::object();
  for (const std::string& path : args) objects[path] = DumpObject(FindObject(path));
  tail["objects"] = std::move(objects);
  // Store keys may hold any bytes; invalid UTF-8 is shown as U+FFFD rather than failing.
  std::string line = j.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
  line.pop_back();  // the closing brace: the store and the rest follow
  line += ",\"store\":";
  line += store.dump(-1, ' ', false, Json::error_handler_t::replace);
  line += ',';
  line += tail.dump(-1, ' ', false, OrderedJson::error_handler_t::replace).substr(1);
  out << line << "\n";
}

}  // namespace sf
