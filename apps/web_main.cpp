// The game in a browser page (the wasm build): the page's script (frontends/web/app.js)
// calls these functions once per animation frame with the fingers it saw, and presents what
// the core redrew of the frame (the rectangles sf_web_damage lists; nothing when none). The saved game lives in the page's local storage (WebStore); sound
// goes to Web Audio and the haptic taps to the vibration interface, both through the page.
#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/sprayfair/object_dump.h"
#include "apps/sprayfair/runner.h"
#include "apps/sprayfair/runner_hooks.h"
#include "flow/keys.h"
#include "frontends/record/recording.h"
#include "frontends/web/web_store.h"
#include "platform/audio/audio.h"
#include "platform/audio/haptics.h"
#include "platform/content/content.h"
#include "platform/content/render_assets.h"
#include "platform/core/defaults.h"
#include "platform/core/engine.h"
#include "platform/core/random.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/paint/texture.h"
#include "platform/physics/camera.h"
#include "platform/render/renderer.h"
#include "platform/render/taps.h"
#include "platform/ui/widgets.h"

// ---- the page's side, reached from here --------------------------------------------------

EM_JS(char*, sf_js_store_read, (), {
  var text = null;
  try { text = window.localStorage.getItem('sprayfair.store'); } catch (e) { text = null; }
  return allocateUTF8(text || "");
});
EM_JS(int, sf_js_store_write, (const char* text), {
  try { window.localStorage.setItem('sprayfair.store', UTF8ToString(text)); return 1; } catch (e) { return 0; }
});
EM_JS(void, sf_js_say, (const char* line), { console.warn('sprayfair: ' + UTF8ToString(line)); });
// A damaged save is kept beside the live one under a name of its own.
EM_JS(int, sf_js_store_aside, (const char* text), {
  try {
    window.localStorage.setItem('sprayfair.store.damaged-' + new Date().toISOString(), UTF8ToString(text));
    return 1;
  } catch (e) { return 0; }
});
// What the player must know about the saved game: one line over the foot of the page for a
// while, and the console.
EM_JS(void, sf_js_notice, (const char* text), {
  var line = UTF8ToString(text);
  console.warn('sprayfair: ' + line);
  var el = document.getElementById('sf-notice');
  if (!el) {
    el = document.createElement('div');
    el.id = 'sf-notice';
    el.setAttribute('role', 'status');
    el.style.cssText = 'position:fixed;left:0;right:0;bottom:0;padding:6px 10px;background:rgba(0,0,0,0.8);' +
                       'color:#f0f0f0;font:13px sans-serif;text-align:center;pointer-events:none;z-index:10';
    document.body.appendChild(el);
  }
  el.textContent = line;
  el.style.display = 'block';
  clearTimeout(el.sfHide);
  el.sfHide = setTimeout(function () { el.style.display = 'none'; }, 15000);
});
EM_JS(void, sf_js_vibrate, (int ms), { if (navigator.vibrate) navigator.vibrate(ms); });
EM_JS(void, sf_js_audio, (const char* what, double voice, const char* clip, int loop, double volume), {
  if (Module.sfAudio) Module.sfAudio(UTF8ToString(what), voice, UTF8ToString(clip), loop !== 0, volume);
});

namespace sf {
namespace {


// The game's voices, handed to Web Audio by the page.
class WebAudio final : public AudioSink {
 public:
  void Start(uint64_t voice, const std::string& clip, bool loop, float volume) override {
    sf_js_audio("start", static_cast<double>(voice), clip.c_str(), loop, volume);
  }
  void Pause(uint64_t voice) override { sf_js_audio("pause", static_cast<double>(voice), "", 0, 0); }
  void Resume(uint64_t voice) override { sf_js_audio("resume", static_cast<double>(voice), "", 0, 0); }
  void Stop(uint64_t voice) override { sf_js_audio("stop", static_cast<double>(voice), "", 0, 0); }
  void SetVolume(uint64_t voice, float volume) override {
    sf_js_audio("volume", static_cast<double>(voice), "", 0, volume);
  }
  void SetPaused(bool paused) override { sf_js_audio("paused", 0, "", paused, 0); }
  void Once(const char* clip, float volume) { sf_js_audio("once", 0, clip, 0, volume); }
};

struct Game {
  std::unique_ptr<WebStore> store;
  std::unique_ptr<Content> content;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<Renderer> renderer;
  std::shared_ptr<WebAudio> audio = std::make_shared<WebAudio>();
  Texture frame;                 // kept between frames: the renderer redraws only what changed
  std::vector<int32_t> damage;   // the last frame's redrawn rectangles, x0 y0 x1 y1 each
  std::vector<Touch> touches;
  std::unique_ptr<Taps> taps;  // finger 0 on the interface and the advert's close button
  // Every file the renderer has read (pictures, meshes, the font): it keeps what it read for
  // good, so a stand-in it drew is replaced by a renderer made anew (Refresh).
  std::shared_ptr<std::set<std::string>> rendered = std::make_shared<std::set<std::string>>();
  bool focused = true;
  std::string error;
  std::string answer;  // the last query's JSON, kept alive for the page to read
  // The play since the game last booted (what the page's record control downloads).
  std::unique_ptr<Recorder> play;
  std::string recording;  // its text as last asked for, kept alive for the page to read
  // A recording played back (?replay=URL): the runner plays it on a store of its own.
  MemoryStore replayStore;
  std::unique_ptr<std::istringstream> replayScript;
  std::ostringstream replayOut, replayErr;
  std::unique_ptr<Runner> replay;
  int replayStatus = -1;  // -1 while it plays
  double replaySpeed = 1;
  double replayShown = 0;  // game time the page has asked for so far
};

Game* game = nullptr;

// The renderer (and the taps that ask it where the interface is), reading through the
// content and noting what it read.
void MakeRenderer(Game& g) {
  RenderAssets assets = ContentRenderAssets(*g.content);
  g.rendered->clear();
  assets.texture = [read = assets.texture, seen = g.rendered](const std::string& path, std::string* error) {
    seen->insert(path);
    return read(path, error);
  };
  assets.file = [read = assets.file, seen = g.rendered](const std::string& path) {
    seen->insert(path);
    return read(path);
  };
  g.renderer = std::make_unique<Renderer>(std::move(assets));
  g.taps = std::make_unique<sf::Taps>(g.renderer.get());
}
// Whether the page keeps a record of the play (its ?record): a frame's hash each second
// costs a phone a few milliseconds, which no player should pay for a tool of ours.
bool keepPlay = false;

// Scenes whose own files (pictures, meshes) are still on their way: the page names them
// before the start and as each arrives. Opening one leaves the engine on an empty scene that
// sf_web_waiting names until the files are there; then the scene opens as asked.
std::set<std::string>& Held() {
  static std::set<std::string> held;
  return held;
}
int waiting = -1;  // build index of the scene the player opened before its files came

void HoldUnarrivedScenes(Engine& engine) {
  std::vector<SceneEntry> list;
  for (int i = 0; i < engine.SceneCount(); ++i) {
    SceneEntry e = engine.SceneAt(i);
    e.build = [build = e.build, name = e.name, i](Scene& scene) {
      if (Held().count(name) != 0) {
        waiting = i;
        return;
      }
      waiting = -1;
      if (build) build(scene);
    };
    list.push_back(std::move(e));
  }
  engine.SetBuildList(std::move(list));
}

void Say(const std::string& line) { sf_js_say(line.c_str()); }

// The engine on show: the player's game, or the one a replay runs.
Engine* Shown(Game& g) { return g.replay ? g.replay->engine() : g.engine.get(); }

// A fresh engine on the saved game as it stands, booted, with a new record of its play.
// 0 when it runs, 1 when it cannot (g.error says why).
int Boot(Game& g, int width, int height, uint64_t seed) {
  if (g.engine) g.engine->EndScene();
  g.engine.reset();
  g.engine = std::make_unique<Engine>(*g.store, std::make_unique<FixedClock>(kDefaultFrameTime));
  g.content->Install(*g.engine);
  HoldUnarrivedScenes(*g.engine);
  if (g.engine->SceneCount() == 0) {
    g.error = "the build list has no scenes";
    return 1;
  }
  g.engine->SetScreenSize(width, height);
  g.engine->Service<Random>().Seed(seed);
  g.engine->Service<AudioOutput>().SetSink(g.audio);
  g.engine->Service<Haptics>().SetDevice([](HapticPattern p) { sf_js_vibrate(p == HapticPattern::LightImpact ? 12 : 45); });
  // Taps on the interface press its buttons, as a phone's do: what is under the finger as it
  // goes down, taken when it lifts over the same thing (a button, the advert's close
  // button). Taken as the frame reads its fingers, as the window and the runner take them.
  g.engine->SetInputSource([](Input& input) {
    Game& g = *game;
    if (!g.touches.empty() && g.taps->Touch(*g.engine, g.touches[0])) g.audio->Once(kClickSound, kClickVolume);
    input.SetTouches(g.touches);
    if (!g.touches.empty()) input.SetMousePosition(g.touches[0].position);
    if (g.play) {
      std::optional<Touch> first;
      if (!g.touches.empty()) first = g.touches[0];
      g.play->Frame(g.engine->deltaTime(), first, static_cast<int>(g.touches.size()));
    }
  });
  RunnerHooks::InstallAll(*g.engine);
  RecordingStart start;
  start.seed = seed;
  start.width = width;
  start.height = height;
  start.store = g.store->Entries();
  // Bounded below the window's: a page's memory is the phone's.
  if (keepPlay) g.play = std::make_unique<Recorder>(start, 8u << 20);
  else g.play.reset();
  g.taps->Cancel();
  g.touches.clear();
  g.engine->Boot(0);
  return 0;
}

nlohmann::json State(Game& g) {
  nlohmann::json j;
  Engine* shown = Shown(g);
  Scene* s = shown ? shown->activeScene() : nullptr;
  j["frame"] = shown ? shown->frameCount() : 0;
  j["time"] = shown ? shown->time() : 0;
  j["scene"] = {{"index", s ? s->buildIndex() : -1}, {"name", s ? s->name() : ""}};
  nlohmann::json store = nlohmann::json::object();
  if (g.store)
    for (const Store::Entry& e : g.store->Entries()) {
      if (e.isFloat) store[e.key] = e.f;
      else store[e.key] = e.i;
    }
  j["store"] = store;
  j["storeSaved"] = g.store ? !g.store->Unsaved() : false;
  if (g.replay) j["replay"] = {{"status", g.replayStatus}, {"error", g.replayErr.str()}};
  return j;
}

// Where an object is on the screen, in page terms (pixels of the frame, y down): the
// interface rectangle the renderer laid out, else the main camera's view of its position.
nlohmann::json Locate(Game& g, const std::string& path) {
  Engine& engine = *Shown(g);
  Scene* s = engine.activeScene();
  GameObject* o = s ? s->Find(path) : nullptr;
  if (!o) return {{"found", false}};
  for (const UiItem& item : g.renderer->Layout(engine))
    if (item.object == o)
      return {{"found", true}, {"x", (item.rect.x0 + item.rect.x1) / 2}, {"y", (item.rect.y0 + item.rect.y1) / 2},
              {"width", item.rect.width()}, {"height", item.rect.height()}, {"shown", true}};
  Camera* cam = Camera::Main(*s);
  if (!cam) return {{"found", true}, {"shown", false}};
  Vec3 p = cam->WorldToScreenPoint(o->position());
  return {{"found", true}, {"x", p.x}, {"y", static_cast<float>(engine.screen().height) - p.y},
          {"shown", o->activeInHierarchy()}};
}

// Objects through the headless runner's own dump of them (object_dump.h), so a browser test
// reads the same facts, floats and all, that the road test reads.
nlohmann::json Dump(Game& g, const nlohmann::json& paths) {
  nlohmann::json j = State(g);
  nlohmann::json objects = nlohmann::json::object();
  Scene* s = Shown(g)->activeScene();
  for (const nlohmann::json& p : paths) {
    if (!p.is_string()) continue;
    const std::string path = p.get<std::string>();
    GameObject* o = s ? s->Find(path) : nullptr;
    if (!o) {
      objects[path] = nullptr;
      continue;
    }
    objects[path] = DumpObject(*o);
  }
  j["objects"] = std::move(objects);
  return j;
}

}  // namespace
}  // namespace sf

using sf::game;

extern "C" {

// Boots the game at a frame size; 0 when it runs, 1 when it cannot (sf_web_query says why).
// `reducedMotion` is the browser's preference (1 reduce, 0 not): a first start takes it as the
// game's own setting, which the settings panel changes from then on.
EMSCRIPTEN_KEEPALIVE int sf_web_start(int width, int height, double seed, int reducedMotion) {
  using namespace sf;
  if (game) return 0;
  game = new Game();
  Game& g = *game;
  g.store = std::make_unique<WebStore>(
      [] {
        char* text = sf_js_store_read();
        std::string s = text ? text : "";
        std::free(text);
        return s;
      },
      [](const std::string& text) { return sf_js_store_write(text.c_str()) != 0; },
      [](const std::string& text) { return sf_js_store_aside(text.c_str()) != 0; },
      [](const std::string& line) { sf_js_notice(line.c_str()); });
  if (!g.store->HasKey(keys::reducedMotion)) g.store->SetInt(keys::reducedMotion, reducedMotion != 0 ? 1 : 0);
  std::vector<ContentFault> faults;
  g.content = Content::Open(std::make_shared<DiskFiles>("/content", true), faults);
  for (const ContentFault& f : faults) Say(f.ToString());
  if (!g.content) {
    g.error = "the game's content could not be read";
    return 1;
  }
  MakeRenderer(g);
  return Boot(g, width, height, static_cast<uint64_t>(seed));
}

// The page keeps a record of the play from the next boot on (call before sf_web_start).
EMSCRIPTEN_KEEPALIVE void sf_web_keep_play(int on) { sf::keepPlay = on != 0; }

// The record control: the game boots afresh on its saved game (so the recording holds all
// it started from) with a new seed, and its record starts again.
EMSCRIPTEN_KEEPALIVE int sf_web_record_restart(double seed) {
  if (!game || !game->engine) return 1;
  const sf::Engine::ScreenSize screen = game->engine->screen();
  return Boot(*game, screen.width, screen.height, static_cast<uint64_t>(seed));
}

// The play since the last boot as a recording (empty when there is none).
EMSCRIPTEN_KEEPALIVE const char* sf_web_recording() {
  if (!game || !game->play) return "";
  game->recording = game->play->Text();
  return game->recording.c_str();
}

// Plays a recording (its text) instead of the game, `speed` times its own pace: each
// sf_web_frame runs its frames for the time that passed. 0 when it starts, 1 when it cannot.
// The player's saved game is not read nor written.
EMSCRIPTEN_KEEPALIVE int sf_web_replay_start(int width, int height, const char* text, double speed) {
  using namespace sf;
  if (game) return 1;
  game = new Game();
  Game& g = *game;
  std::vector<ContentFault> faults;
  g.content = Content::Open(std::make_shared<DiskFiles>("/content", true), faults);
  if (!g.content) {
    g.error = "the game's content could not be read";
    return 1;
  }
  MakeRenderer(g);
  g.replaySpeed = speed > 0 ? speed : 1;
  g.replayScript = std::make_unique<std::istringstream>(text ? text : "");
  RunnerOptions ro;
  ro.content = "/content";
  ro.store = &g.replayStore;
  ro.width = width;
  ro.height = height;
  ro.scriptName = "the recording";
  ro.onEngine = [](Engine& e) { e.Service<AudioOutput>().SetSink(game->audio); };
  g.replay = std::make_unique<Runner>(std::move(ro));
  // This build cannot catch a fault in a line, and a cut file's last line is one: a
  // recording must end with its `end` line before it plays.
  std::string body = text ? text : "";
  while (!body.empty() && (body.back() == '\n' || body.back() == '\r' || body.back() == ' ')) body.pop_back();
  const size_t last = body.rfind('\n');
  const std::string tail = body.substr(last == std::string::npos ? 0 : last + 1);
  if (tail.rfind("end ", 0) != 0 || (text && text[std::strlen(text) - 1] != '\n')) {
    g.replayErr << "the recording: line " << std::count(body.begin(), body.end(), '\n') + 1
                << ": the recording stops before its 'end' line (a cut file?)\n";
    g.replayStatus = kRunScriptError;
  }
  g.replay->Begin(*g.replayScript, g.replayOut, g.replayErr);
  return 0;
}

// The page names a scene whose files are not there yet (before the start), and says when
// they have been written under /content. A scene the player is waiting for opens at once.
EMSCRIPTEN_KEEPALIVE void sf_web_hold(const char* scene) {
  if (scene) sf::Held().insert(scene);
}
EMSCRIPTEN_KEEPALIVE void sf_web_arrived(const char* scene) {
  using namespace sf;
  if (!scene) return;
  Held().erase(scene);
  if (!game || !game->engine || waiting < 0 || waiting >= game->engine->SceneCount()) return;
  if (game->engine->SceneAt(waiting).name != scene) return;
  const int index = waiting;
  waiting = -1;
  game->engine->Boot(index);  // between frames: the page calls this outside sf_web_frame
}
// The page wrote these pictures (a JSON list of content paths) over the stand-ins the game
// started with: the game reads them again, and the looks on show take them at once.
EMSCRIPTEN_KEEPALIVE void sf_web_refresh(const char* paths) {
  if (!game || !game->content) return;
  nlohmann::json list = nlohmann::json::parse(paths ? paths : "", nullptr, false);
  if (!list.is_array()) return;
  std::vector<std::string> pictures;
  for (const nlohmann::json& p : list)
    if (p.is_string()) pictures.push_back(p.get<std::string>());
  game->content->Refresh(pictures);
  // The renderer drew a stand-in (a look bought early, a tool's mesh, a face): a new one
  // reads the files themselves and draws its first frame whole. A finger on a button then
  // loses its press; nothing else is kept there.
  const bool drawn = std::any_of(pictures.begin(), pictures.end(),
                                 [](const std::string& p) { return game->rendered->count(p) != 0; });
  if (drawn) MakeRenderer(*game);
}
// The build index of the scene the player is waiting for (its files are on their way), or -1.
EMSCRIPTEN_KEEPALIVE int sf_web_waiting() { return sf::waiting; }

EMSCRIPTEN_KEEPALIVE void sf_web_resize(int width, int height) {
  if (game && game->engine) {
    // A recording cannot say that the screen changed: it ends where it did.
    const sf::Engine::ScreenSize screen = game->engine->screen();
    if (game->play && (screen.width != width || screen.height != height)) game->play->Close();
    game->engine->SetScreenSize(width, height);
  }
}

// Finger `i` of the coming frame: phase 0 began, 1 moved, 2 stationary, 3 ended, 4 cancelled;
// positions in frame pixels with y up.
EMSCRIPTEN_KEEPALIVE void sf_web_touch(int i, int phase, float x, float y, float dx, float dy) {
  if (!game || i < 0 || i > 9 || phase < 0 || phase > 4) return;
  if (game->touches.size() <= static_cast<size_t>(i)) game->touches.resize(static_cast<size_t>(i) + 1);
  game->touches[static_cast<size_t>(i)] = {static_cast<sf::TouchPhase>(phase), {x, y}, {dx, dy}};
}
EMSCRIPTEN_KEEPALIVE void sf_web_touches(int count) {
  if (game) game->touches.resize(static_cast<size_t>(std::clamp(count, 0, 10)));
}

// One frame of `dt` seconds (clamped to 0.1 so a stall is not a jump), then its drawing:
// answers how many rectangles of the frame were redrawn (0: the frame is as it was, nothing
// to present), -1 when the game is not running.
EMSCRIPTEN_KEEPALIVE int sf_web_frame(double dt) {
  using namespace sf;
  if (!game) return -1;
  Game& g = *game;
  if (g.replay) {
    // The recording's frames up to the game time shown so far; the page's fingers are not
    // taken.
    if (g.focused && g.replayStatus < 0) {
      g.replayShown += std::clamp(dt, 0.0, 0.1) * g.replaySpeed;
      do {
        g.replayStatus = g.replay->Step(1);
      } while (g.replayStatus < 0 && g.replay->engine() && g.replay->engine()->time() < g.replayShown);
      if (g.replayStatus > 0) Say(g.replayErr.str());
    }
    if (!g.replay->engine()) return -1;
    const FrameDamage& shown = g.renderer->Render(*g.replay->engine(), g.frame);
    g.damage.clear();
    for (const ClipRect& r : shown.rects) g.damage.insert(g.damage.end(), {r.x0, r.y0, r.x1, r.y1});
    return static_cast<int>(shown.rects.size());
  }
  if (!g.engine) return -1;
  if (g.focused) {
    // No frame time below the runner's least, so that a recording of it replays.
    if (dt > 0 && dt < 1e-6) dt = 1e-6;
    static_cast<FixedClock&>(g.engine->clock()).Set(static_cast<float>(std::clamp(dt, 0.0, 0.1)));
    g.engine->Frame();
  }
  const FrameDamage& damage = g.renderer->Render(*g.engine, g.frame);
  g.damage.clear();
  for (const ClipRect& r : damage.rects) g.damage.insert(g.damage.end(), {r.x0, r.y0, r.x1, r.y1});
  if (g.play && g.focused) g.play->Drawn(g.engine->time(), g.frame);
  return static_cast<int>(damage.rects.size());
}

EMSCRIPTEN_KEEPALIVE const uint8_t* sf_web_pixels() { return game ? game->frame.data() : nullptr; }

// The last frame's redrawn rectangles: four integers each (x0, y0, x1, y1: frame pixels,
// top-left origin, the right and bottom edges excluded), as many as sf_web_frame answered.
EMSCRIPTEN_KEEPALIVE const int32_t* sf_web_damage() { return game ? game->damage.data() : nullptr; }

// The page was hidden (0) or shown again (1): no game time passes while hidden.
EMSCRIPTEN_KEEPALIVE void sf_web_focus(int on) {
  if (game) game->focused = on != 0;
}

// Questions from the page and its tests, as JSON: {"what":"state"}, {"what":"locate",
// "path":"Canvas/Intro/Start"}, {"what":"dump","paths":["Sheet"]}, {"what":"error"}.
EMSCRIPTEN_KEEPALIVE const char* sf_web_query(const char* text) {
  using namespace sf;
  if (!game) return "{}";
  Game& g = *game;
  nlohmann::json q = nlohmann::json::parse(text ? text : "", nullptr, false);
  nlohmann::json a;
  std::string what = q.is_object() && q.contains("what") && q["what"].is_string() ? q["what"].get<std::string>() : "";
  if (what == "error") a = {{"error", g.error}};
  else if (what == "state") a = State(g);  // a replay that could not start says why here
  else if (!Shown(g)) a = {{"error", "the game is not running"}};
  else if (what == "locate" && q.contains("path") && q["path"].is_string()) a = Locate(g, q["path"].get<std::string>());
  else if (what == "dump" && q.contains("paths") && q["paths"].is_array()) a = Dump(g, q["paths"]);
  else a = {{"error", "unknown question"}};
  g.answer = a.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return g.answer.c_str();
}

}  // extern "C"
#endif
