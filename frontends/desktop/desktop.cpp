// The desktop front end: the game in an SDL2 window. The core draws every frame itself
// (platform/render); this file only presents what it redrew (frontends/desktop/presenter.h),
// letterboxed in a resizable portrait window, sleeps until input or the next frame's tick
// instead of spinning, feeds the mouse or the first finger of a touch screen as finger 0,
// queues the mixed sound to the device and rumbles a game controller for the haptic patterns.
// It keeps a record of the play since the game booted (frontends/record/): F9 writes a
// recording, F10 a bug report, and a recording plays back in it at its own pace.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "frontends/desktop/desktop.h"
#include "frontends/desktop/mixer.h"
#include "frontends/desktop/pointer.h"
#include "frontends/desktop/presenter.h"
#include "frontends/record/recording.h"
#include "platform/audio/audio.h"
#include "platform/audio/haptics.h"
#include "platform/content/content.h"
#include "platform/content/render_assets.h"
#include "platform/core/engine.h"
#include "platform/core/random.h"
#include "platform/render/renderer.h"
#include "platform/render/taps.h"
#include "platform/store/store.h"
#include "platform/ui/widgets.h"

namespace sf {
namespace {


class Desktop final : public DesktopWindow {
 public:
  Desktop(const DesktopSettings& settings, Content& content, Store& store)
      : DesktopWindow(settings), content_(content), store_(store), renderer_(ContentRenderAssets(content)),
        width_(settings.width), height_(settings.height) {}
  ~Desktop() override {
    if (controller_) SDL_GameControllerClose(controller_);
    if (audio_) SDL_CloseAudioDevice(audio_);
    presenter_.reset();
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
  }

  // False, with a line already printed, when there is no display.
  bool OpenDevices() {
    // Touches arrive as touches and the mouse as the mouse, never each as the other too.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
#if defined(__linux__)
    // No X11 or Wayland display named and no driver asked for: nothing to show a window on
    // (probing anyway only adds the libraries' own complaints to the one line below).
    if (!SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY") && !SDL_getenv("SDL_VIDEODRIVER")) {
      std::cerr << "sprayfair: no display to open a window on (set DISPLAY, or SDL_VIDEODRIVER); "
                   "to play without one: sprayfair --headless (see docs/runner.md)\n";
      return false;
    }
#endif
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      std::cerr << "sprayfair: no display to open a window on (" << SDL_GetError()
                << "); to play without one: sprayfair --headless (see docs/runner.md)\n";
      return false;
    }
    // SDL falls back to an invisible window when it finds no display; only a driver asked
    // for by name (SDL_VIDEODRIVER=dummy in CI) may be one.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
      std::cerr << "sprayfair: no display to open a window on (set DISPLAY, or SDL_VIDEODRIVER); "
                   "to play without one: sprayfair --headless (see docs/runner.md)\n";
      return false;
    }
    int w = width_, h = height_;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.h > 0 && h > mode.h * 9 / 10) {
      h = mode.h * 9 / 10;  // a whole portrait window on a landscape desktop
      w = std::max(1, width_ * h / height_);
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow("Sprayfair", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (window_) presenter_ = Presenter::Open(window_, width_, height_);
    if (!presenter_) {
      std::cerr << "sprayfair: cannot open a window (" << SDL_GetError()
                << "); to play without one: sprayfair --headless (see docs/runner.md)\n";
      return false;
    }
    OpenAudio();
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0)
      for (int i = 0; i < SDL_NumJoysticks() && !controller_; ++i)
        if (SDL_IsGameController(i)) controller_ = SDL_GameControllerOpen(i);
    return true;
  }

  int Play() override;

  // Devices for an engine about to boot.
  void Attach(Engine& engine) override {
    engine.SetScreenSize(width_, height_);
    engine.Service<AudioOutput>().SetSink(mixer_);
    engine.Service<Haptics>().SetDevice([this](HapticPattern p) {
      if (!controller_) return;
      if (p == HapticPattern::LightImpact) SDL_GameControllerRumble(controller_, 0x2800, 0x5000, 40);
      else SDL_GameControllerRumble(controller_, 0xC000, 0xFFFF, 130);
    });
    mixedUpTo_ = engine.time();
  }

  // Draws the frame and shows what was redrawn; the same bytes a headless run would write.
  // Nothing redrawn, nothing shown.
  void Present(Engine& engine) override {
    const FrameDamage& damage = renderer_.Render(engine, frame_);
    drawnEngine_ = &engine;
    drawnFrame_ = engine.frameCount();
    if (damage.empty() && !uncovered_) return;
    presenter_->Show(frame_, damage.rects, damage.full || uncovered_);
    uncovered_ = false;
  }

  const Texture& FrameOf(Engine& engine) override {
    if (drawnEngine_ != &engine || drawnFrame_ != engine.frameCount()) {
      renderer_.Render(engine, frame_);
      drawnEngine_ = &engine;
      drawnFrame_ = engine.frameCount();
      uncovered_ = true;  // drawn but not shown: the next showing is whole
    }
    return frame_;
  }

  void ShowEveryFrame(Engine& engine, double speed, double from) override;
  bool open() const override { return open_; }
  // The last frame again, whole, when the window was resized or uncovered meanwhile.
  void Refresh() {
    if (!uncovered_ || frame_.empty()) return;
    presenter_->Show(frame_, {}, true);
    uncovered_ = false;
  }

  const Texture& frame() const override { return frame_; }

  // Sound for the game time run since the last call, and the front end's own cues.
  void Sound(Engine& engine) override {
    double seconds = engine.time() - mixedUpTo_;
    mixedUpTo_ = engine.time();
    if (!audio_ || !(seconds > 0)) return;
    size_t count = static_cast<size_t>(seconds * Mixer::kRate + 0.5);
    // Never run far ahead of the device: a long scripted jump plays at most half a second.
    count = std::min<size_t>(count, Mixer::kRate / 2);
    std::vector<int16_t> samples(count);
    std::vector<uint64_t> ended;
    mixer_->Mix(samples.data(), count, ended);
    for (uint64_t v : ended) engine.Service<AudioOutput>().Finished(v);
    // A scripted run goes faster than the device plays: past a second queued, its sound is
    // dropped rather than piled up (it held tens of megabytes over the whole road).
    if (SDL_GetQueuedAudioSize(audio_) > Mixer::kRate * sizeof(int16_t)) return;
    SDL_QueueAudio(audio_, samples.data(), static_cast<Uint32>(samples.size() * sizeof(int16_t)));
  }

  // Lets the device play what is queued (the end of a scripted run), a few seconds at most.
  void DrainAudio() override {
    for (int i = 0; audio_ && i < 500 && SDL_GetQueuedAudioSize(audio_) > 0; ++i) SDL_Delay(10);
  }

  void Click() { mixer_->PlayOnce(kClickSound, kClickVolume); }

  bool Pump(Engine& engine) override { return Events(engine, false); }

  // Window events; the pointer only in the player's own game. False when the player leaves.
  bool Events(Engine& engine, bool interactive) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT: return false;
        case SDL_KEYDOWN:
          if (e.key.keysym.sym == SDLK_ESCAPE) return false;
          if (e.key.keysym.sym == SDLK_F12 && !e.key.repeat) Screenshot();
          if (interactive && e.key.keysym.sym == SDLK_F9 && !e.key.repeat) toggleRecording_ = true;
          if (interactive && e.key.keysym.sym == SDLK_F10 && !e.key.repeat) saveReport_ = true;
          break;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) SetFocus(false);
          if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) SetFocus(true);
          if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            presenter_->Resized();
            uncovered_ = true;
          }
          if (e.window.event == SDL_WINDOWEVENT_EXPOSED) uncovered_ = true;
          break;
        case SDL_MOUSEBUTTONDOWN:
          if (interactive && e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
            Down(engine, ScreenPoint(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
          break;
        case SDL_MOUSEMOTION:
          if (interactive && e.motion.which != SDL_TOUCH_MOUSEID) Move(engine, ScreenPoint(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
          break;
        case SDL_MOUSEBUTTONUP:
          if (interactive && e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
            Up(engine, ScreenPoint(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
          break;
        case SDL_FINGERDOWN:
          if (interactive && !hasFinger_) {
            finger_ = e.tfinger.fingerId;
            hasFinger_ = true;
            Down(engine, FingerPoint(e.tfinger.x, e.tfinger.y));
          }
          break;
        case SDL_FINGERMOTION:
          if (interactive && hasFinger_ && e.tfinger.fingerId == finger_) Move(engine, FingerPoint(e.tfinger.x, e.tfinger.y));
          break;
        case SDL_FINGERUP:
          if (interactive && hasFinger_ && e.tfinger.fingerId == finger_) {
            hasFinger_ = false;
            finger_ = 0;
            Up(engine, FingerPoint(e.tfinger.x, e.tfinger.y));
          }
          break;
        default: break;
      }
    }
    return true;
  }

  bool focused() const { return focused_; }
  PointerFeed& pointer() { return pointer_; }

 private:
  void OpenAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      SDL_AudioSpec want{}, have{};
      want.freq = Mixer::kRate;
      want.format = AUDIO_S16SYS;
      want.channels = 1;
      want.samples = 1024;
      audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    }
    if (!audio_) {
      std::cerr << "sprayfair: no audio device (" << SDL_GetError() << "); playing muted\n";
      return;
    }
    SDL_PauseAudioDevice(audio_, 0);
    auto folder = content_.folder();
    mixer_ = std::make_shared<Mixer>([folder](const std::string& path) -> std::shared_ptr<const Mixer::Samples> {
      SDL_AudioSpec wanted{};
      Uint8* bytes = nullptr;
      Uint32 length = 0;
      if (!SDL_LoadWAV((folder / path).string().c_str(), &wanted, &bytes, &length)) {
        std::cerr << "sprayfair: " << (folder / path).string() << ": " << SDL_GetError() << "; not played\n";
        return nullptr;
      }
      SDL_AudioCVT cvt;
      auto samples = std::make_shared<Mixer::Samples>();
      if (SDL_BuildAudioCVT(&cvt, wanted.format, wanted.channels, wanted.freq, AUDIO_S16SYS, 1, Mixer::kRate) >= 0) {
        std::vector<Uint8> buffer(static_cast<size_t>(length) * static_cast<size_t>(std::max(1, cvt.len_mult)));
        std::copy(bytes, bytes + length, buffer.begin());
        cvt.buf = buffer.data();
        cvt.len = static_cast<int>(length);
        if (SDL_ConvertAudio(&cvt) == 0) {
          samples->resize(static_cast<size_t>(cvt.len_cvt) / 2);
          std::copy(buffer.begin(), buffer.begin() + static_cast<long>(samples->size() * 2),
                    reinterpret_cast<Uint8*>(samples->data()));
        }
      }
      SDL_FreeWAV(bytes);
      return samples;
    });
  }

  // Window coordinates (y down) to the game's screen pixels (y up), through the letterbox.
  Vec2 ScreenPoint(float x, float y) const {
    Vec2 p = presenter_->ToFrame(x, y);
    return {p.x, static_cast<float>(height_) - p.y};
  }
  Vec2 FingerPoint(float nx, float ny) const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return ScreenPoint(nx * static_cast<float>(w), ny * static_cast<float>(h));
  }

  // The pointer between frames; the frame takes its record (and its taps) as it starts.
  void Down(Engine&, Vec2 p) { pointer_.Press(p); }
  void Move(Engine&, Vec2 p) { pointer_.Move(p); }
  void Up(Engine&, Vec2 p) { pointer_.Release(p); }

  // A fresh engine on the saved game as it stands, booted, with a new record of its play.
  bool Boot();
  // Taps on the interface press its buttons, as a phone's would: what is under the finger
  // as it goes down is taken when it lifts over the same button (or the advert's close
  // button); a slider under it follows it. Taken from the frame's own record, as the page
  // and the runner take them, so a recording replays them exactly.
  void Feed(Input& input);
  void StartRecording();
  void StopRecording(const char* why);
  void SaveReport();

  void SetFocus(bool on) {
    focused_ = on;
    if (audio_) SDL_PauseAudioDevice(audio_, on ? 0 : 1);
  }

  // A file name in the screenshots folder not taken yet: screenshot-1.png, screenshot-2.png...
  std::filesystem::path FreeName(const std::string& stem, const std::string& extension) const {
    std::filesystem::path folder = settings_.screenshots;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::filesystem::path file;
    for (int n = 1; n < 10000; ++n) {
      file = folder / (stem + "-" + std::to_string(n) + extension);
      if (!std::filesystem::exists(file, ec)) break;
    }
    return file;
  }

  // F12: the frame as a PNG beside the saved game.
  void Screenshot() {
    const std::filesystem::path file = FreeName("screenshot", ".png");
    std::string error;
    if (SavePng(file.string(), frame_, &error)) std::cout << "sprayfair: screenshot " << file.string() << "\n";
    else std::cerr << "sprayfair: screenshot not saved: " << error << "\n";
  }

  Content& content_;
  Store& store_;
  Renderer renderer_;
  Texture frame_;
  int width_ = kDefaultScreenWidth, height_ = kDefaultScreenHeight;
  SDL_Window* window_ = nullptr;
  std::unique_ptr<Presenter> presenter_;
  bool uncovered_ = false;  // the window must be shown whole
  SDL_AudioDeviceID audio_ = 0;
  SDL_GameController* controller_ = nullptr;
  std::shared_ptr<Mixer> mixer_ = std::make_shared<Mixer>(nullptr);
  PointerFeed pointer_;
  Taps taps_{&renderer_};
  SDL_FingerID finger_ = 0;
  bool hasFinger_ = false;
  bool focused_ = true;
  double mixedUpTo_ = 0;
  // What the window last drew (FrameOf draws a frame only once).
  const Engine* drawnEngine_ = nullptr;
  uint64_t drawnFrame_ = 0;
  bool open_ = true;  // a replay's window, until the player closes it
  // The player's game: its engine, the record of its play since the last boot (what F10
  // saves, and what F9 writes to `recordTo_`), and the keys asked for between frames.
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<Recorder> play_;
  std::optional<std::filesystem::path> recordTo_;
  int boots_ = 0;
  bool toggleRecording_ = false;
  bool saveReport_ = false;
  // A replay's pace: game time shown since `replayStart_`.
  std::chrono::steady_clock::time_point replayStart_;
  double replayed_ = 0;
};

// Writes through a file beside the target, so a failed write never leaves half a file.
bool WriteText(const std::filesystem::path& file, const std::string& text, std::string& error) {
  std::filesystem::path part = file;
  part += ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) {
      error = "cannot write '" + part.string() + "'";
      std::error_code ignored;
      std::filesystem::remove(part, ignored);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(part, file, ec);
  if (ec) {
    error = "cannot write '" + file.string() + "': " + ec.message();
    std::filesystem::remove(part, ec);
    return false;
  }
  return true;
}

uint64_t FreshSeed() {
  std::random_device device;
  return (static_cast<uint64_t>(device()) << 32) ^ device() ^
         static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

bool Desktop::Boot() {
  if (engine_) {
    try {
      engine_->queue().Drain();  // an advert's reward already handed over is paid first
      engine_->EndScene();
    } catch (const std::exception& e) {
      std::cerr << "sprayfair: the game failed while ending: " << e.what() << "\n";
    }
    engine_.reset();
  }
  pointer_ = PointerFeed{};
  taps_.Cancel();
  hasFinger_ = false;
  auto engine = std::make_unique<Engine>(store_, std::make_unique<FixedClock>(kDefaultFrameTime));
  content_.Install(*engine);
  if (engine->SceneCount() == 0) {
    std::cerr << "sprayfair: the build list has no scenes\n";
    return false;
  }
  Attach(*engine);
  RecordingStart start;
  start.seed = settings_.seed ? *settings_.seed : FreshSeed();
  start.width = width_;
  start.height = height_;
  start.store = store_.Entries();
  start.tuning = settings_.tuning && boots_ == 0;
  engine->Service<Random>().Seed(start.seed);
  play_ = std::make_unique<Recorder>(start);
  engine->SetInputSource([this](Input& input) { Feed(input); });
  if (settings_.onEngine) settings_.onEngine(*engine);
  engine_ = std::move(engine);
  ++boots_;
  engine_->Boot(0);
  return true;
}

void Desktop::Feed(Input& input) {
  std::optional<Touch> t = pointer_.NextFrame();
  if (t) {
    if (taps_.Touch(*engine_, *t)) Click();
    input.SetTouches({*t});
    input.SetMousePosition(t->position);
  } else {
    input.SetTouches({});
  }
  if (play_) play_->Frame(engine_->deltaTime(), t, t ? 1 : 0);
}

void Desktop::StartRecording() {
  // From a fresh boot: the recording holds everything the game started from.
  recordTo_ = FreeName("recording", ".txt");
  if (!Boot()) return;
  std::cout << "sprayfair: recording to " << recordTo_->string() << " (F9 stops)\n";
}

void Desktop::StopRecording(const char* why) {
  if (!recordTo_ || !play_) return;
  std::string error;
  if (WriteText(*recordTo_, play_->Text(), error))
    std::cout << "sprayfair: recording saved" << why << ": " << recordTo_->string() << " (" << play_->frames()
              << " frames, " << static_cast<long long>(play_->time()) << " s)\n";
  else
    std::cerr << "sprayfair: recording not saved: " << error << "\n";
  recordTo_.reset();
}

// F10: the play since the last boot and the frame, ready to attach to a bug report.
void Desktop::SaveReport() {
  if (!play_) return;
  const std::filesystem::path text = FreeName("report", ".txt");
  std::filesystem::path picture = text;
  picture.replace_extension(".png");
  const double from = std::max(0.0, play_->time() - 60);
  char fromText[32];
  std::snprintf(fromText, sizeof fromText, "%.0f", std::floor(from));
  std::string body = "# A bug report: the play since the game started and the frame beside it (" +
                     picture.filename().string() + ").\n# Its last minute: sprayfair --replay FILE --replay-from " +
                     fromText + "\n" + play_->Text();
  std::string error;
  if (!WriteText(text, body, error) || !SavePng(picture.string(), frame_, &error)) {
    std::cerr << "sprayfair: report not saved: " << error << "\n";
    return;
  }
  std::cout << "sprayfair: report saved: " << text.string() << " and " << picture.filename().string() << "\n";
  if (play_->full())
    std::cerr << "sprayfair: the play ran longer than the record keeps; the report stops at second "
              << static_cast<long long>(play_->time()) << " (F9 starts a fresh recording)\n";
}

void Desktop::ShowEveryFrame(Engine& engine, double speed, double from) {
  replayStart_ = std::chrono::steady_clock::now();
  replayed_ = 0;
  engine.SetAfterFrame([this, speed, from](Engine& e) {
    if (!open_) return;
    if (!Events(e, false)) {
      open_ = false;
      SDL_HideWindow(window_);
      return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (e.time() < from) {
      // Going by unshown to where the showing starts.
      mixedUpTo_ = e.time();
      replayStart_ = now;
      replayed_ = 0;
      return;
    }
    // Sound only at its own speed: faster or slower it would only pile up or starve.
    if (speed == 1) Sound(e);
    else mixedUpTo_ = e.time();
    Present(e);
    replayed_ += static_cast<double>(e.deltaTime());
    const auto due = replayStart_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                        std::chrono::duration<double>(replayed_ / speed));
    if (now > due + std::chrono::milliseconds(250)) {
      // Far behind (a slow frame): go on from here rather than rushing to catch up.
      replayStart_ = now;
      replayed_ = 0;
    } else if (now < due) {
      std::this_thread::sleep_until(due);
    }
  });
}

// The player's game: real time, a frame every 1/60 s. Between frames the loop sleeps until
// the next tick or an event, whichever comes first, so an idle window costs a logic step and
// a drawing call that finds nothing changed; a frame late by more than a tick starts the
// ticks again from now rather than running the missed ones back to back.
int Desktop::Play() {
  using Clock = std::chrono::steady_clock;
  constexpr auto kTick = std::chrono::microseconds(16667);
  Desktop& desktop = *this;
  if (!Boot()) return 1;
  if (settings_.record) {
    recordTo_ = *settings_.record;
    std::cout << "sprayfair: recording to " << recordTo_->string() << " (F9 stops)\n";
  }
  auto last = Clock::now();
  auto next = last;
  for (;;) {
    if (!desktop.Events(*engine_, true)) break;
    if (toggleRecording_) {
      toggleRecording_ = false;
      if (recordTo_) StopRecording("");
      else StartRecording();
      if (!engine_) return 1;
      last = next = Clock::now();
    }
    if (saveReport_) {
      saveReport_ = false;
      SaveReport();
    }
    if (!desktop.focused()) {
      // Paused while the window is in the background: no game time passes, nothing drawn.
      desktop.Refresh();
      SDL_WaitEventTimeout(nullptr, 250);
      last = next = Clock::now();
      continue;
    }
    auto now = Clock::now();
    if (now < next) {
      desktop.Refresh();
      const auto wait = std::chrono::duration_cast<std::chrono::microseconds>(next - now).count();
      SDL_WaitEventTimeout(nullptr, static_cast<int>((wait + 999) / 1000));
      continue;
    }
    next += kTick;
    if (next <= now) next = now + kTick;
    // The frame time in whole ticks (1/60 s) passed, at most six: steady steps whatever the
    // timer's jitter, and a recording that says `dt` only when a frame was late. A long
    // stall (a dragged window) counts as one short frame, not a jump.
    const double ticks = std::chrono::duration<double>(now - last).count() * 60.0;
    last = now;
    const int whole = std::clamp(static_cast<int>(std::lround(ticks)), 1, 6);
    static_cast<FixedClock&>(engine_->clock()).Set(static_cast<float>(whole) / 60.0f);
    engine_->Frame();
    desktop.Sound(*engine_);
    desktop.Present(*engine_);
    play_->Drawn(engine_->time(), frame_);
    if (recordTo_ && play_->full()) StopRecording(" at its size limit");
  }
  // Gone from the screen at once; the rest of the way out is the saved game's and SDL's.
  SDL_HideWindow(window_);
  StopRecording("");
  engine_->EndScene();
  return 0;
}

}  // namespace

std::unique_ptr<DesktopWindow> DesktopWindow::Open(const DesktopSettings& settings, Content& content, Store& store) {
  auto window = std::make_unique<Desktop>(settings, content, store);
  if (!window->OpenDevices()) return nullptr;
  return window;
}

}  // namespace sf
