// The game answers the player: every moment of a level is heard in the mix the engine's audio
// facility makes (no device), and the sound switch silences the music and the taps too.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "apps/sprayfair/runner.h"
#include "platform/audio/audio.h"
#include "platform/audio/haptics.h"
#include "platform/audio/mixdown.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/fx/particles.h"
#include "platform/store/store.h"
#include "tests/e2e/road_plan.h"

namespace {

const std::filesystem::path kContent = std::filesystem::path(SF_SOURCE_DIR) / "content";

// A runner whose engine plays into a mixdown: after every command the frames it ran are mixed.
struct Listened {
  std::shared_ptr<sf::MixdownSink> sink = sf::MixdownSink::FromFolder(kContent.string());
  sf::MemoryStore store;
  double mixedUpTo = 0;
  std::function<void(sf::Engine&)> watch;  // after every frame
  std::vector<double> taps;  // when the haptics facility played a pattern
  std::string err;
  int status = -1;

  // The runner mixes after each command; one frame a command keeps every cue at its frame.
  static std::string FrameByFrame(const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out;
    for (std::string line; std::getline(in, line);) {
      std::istringstream words(line);
      std::string command;
      double amount = 0;
      words >> command >> amount;
      int frames = command == "frames" ? static_cast<int>(amount) : command == "seconds" ? static_cast<int>(std::ceil(amount * 60 - 1e-6)) : -1;
      if (frames < 0) {
        out << line << "\n";
        continue;
      }
      for (int i = 0; i < frames; ++i) out << "frames 1\n";
    }
    return out.str();
  }

  void Play(const std::string& script) {
    sf::RunnerOptions options;
    options.content = kContent;
    options.store = &store;
    options.seed = 1;
    options.onEngine = [this](sf::Engine& e) {
      e.Service<sf::AudioOutput>().SetSink(sink);
      e.Service<sf::Haptics>().SetDevice([this, &e](sf::HapticPattern) { taps.push_back(e.time()); });
      mixedUpTo = e.time();
    };
    options.afterCommand = [this](sf::Engine& e) {
      if (watch) watch(e);
      sink->Render(e.time() - mixedUpTo);
      mixedUpTo = e.time();
      for (uint64_t voice : sink->TakeEnded()) e.Service<sf::AudioOutput>().Finished(voice);
    };
    sf::Runner runner(std::move(options));
    std::istringstream in(FrameByFrame(script));
    std::ostringstream out, errs;
    status = runner.Run(in, out, errs);
    err = errs.str();
  }

  // How much of the mix, over the clip's onset (its first 0.2 s) from where it started, is
  // the clip: the normalised correlation of the two (1 is the clip alone, 0 nothing of it).
  double Presence(const sf::MixdownSink::Cue& cue) {
    auto clip = sink->Clip(cue.clip);
    if (!clip || clip->rate != sf::MixdownSink::kRate) return 0;
    const std::vector<int16_t>& mix = sink->mix();
    double both = 0, mine = 0, theirs = 0;
    const size_t onset = std::min(clip->samples.size(), static_cast<size_t>(0.2 * sf::MixdownSink::kRate));
    for (size_t i = 0; i < onset && cue.at + i < mix.size(); ++i) {
      const double a = clip->samples[i], b = mix[cue.at + i] / 32768.0;
      both += a * b, mine += a * a, theirs += b * b;
    }
    return mine > 0 && theirs > 0 ? both / std::sqrt(mine * theirs) : 0;
  }
};

std::string Level(const sfroad::LevelPlan& plan) {
  return "frames 2\ncall SceneControl SceneControl.OpenLevel " + plan.name + "\nframes 2\n" + plan.script;
}

// Every cue of a level's road, played to its win, is in the mix where it started and stands
// out of what plays under it; the sum of the voices never reaches full scale.
TEST(Feedback, EveryMomentOfTheRoadIsHeardInTheMix) {
  const std::vector<sfroad::LevelPlan> plans = sfroad::Plans(kContent);
  // The levels that between them use every swipe tool, each played to its win.
  std::set<std::string> tools, wanted = {"Hand", "Scrapper", "NewsPaper", "Bowl"};
  size_t steps = 0;
  std::string script;
  for (const sfroad::LevelPlan& plan : plans) {
    bool adds = false;
    for (const std::string& kind : plan.kinds) adds = adds || (wanted.count(kind) && !tools.count(kind));
    if (!adds && !script.empty()) continue;
    for (const std::string& kind : plan.kinds) tools.insert(kind);
    script += Level(plan) + sfroad::kWinAndGoOn;
    steps += plan.steps.size();
  }
  for (const std::string& tool : wanted) ASSERT_TRUE(tools.count(tool)) << "no level uses " << tool;
  script += "click Canvas/Shop/Background/Buy\nseconds 1\n";  // the wins have paid for it

  Listened l;
  l.Play(script);
  ASSERT_EQ(l.status, 0) << l.err;
  EXPECT_TRUE(l.sink->faults().empty()) << l.sink->faults().front();

  std::map<std::string, double> best;  // the clearest hearing of each clip
  if (std::getenv("SF_FEEDBACK_CUES"))
    for (const sf::MixdownSink::Cue& cue : l.sink->cues())
      std::printf("%8.3f %s %s %.2f\n", static_cast<double>(cue.at) / sf::MixdownSink::kRate, cue.clip.c_str(), cue.audible ? "" : "(paused)", l.Presence(cue));
  for (const sf::MixdownSink::Cue& cue : l.sink->cues())
    if (cue.audible) best[cue.clip] = std::max(best[cue.clip], l.Presence(cue));
  const std::map<std::string, const char*> moments = {
      {"sounds/step_done.wav", "a step done"},      {"sounds/picture_done.wav", "the picture done"},
      {"sounds/confetti.wav", "the confetti"},      {"sounds/spray_hiss.wav", "the spray"},
      {"sounds/smear.wav", "the hand"},             {"sounds/scrape.wav", "the scraper"},
      {"sounds/rustle.wav", "the newspaper"},       {"sounds/splash.wav", "the bowl"},
      {"sounds/coin_land.wav", "the coins landing"}, {"sounds/coin.wav", "the wallet's coin"},
      {"sounds/whoosh.wav", "a panel coming in"},   {"sounds/purchase.wav", "a purchase"},
  };
  for (const auto& [clip, moment] : moments) {
    ASSERT_TRUE(best.count(clip)) << moment << " (" << clip << ") was never played";
    EXPECT_GT(best[clip], 0.4) << moment << " (" << clip << ") is lost in the mix";
  }
  EXPECT_TRUE(best.count("sounds/music.wav")) << "no music";
  // Once a step: the sheet's ticks that repeat the last step's end after it are not steps.
  EXPECT_EQ(std::count_if(l.sink->cues().begin(), l.sink->cues().end(), [](const sf::MixdownSink::Cue& c) { return c.clip == "sounds/step_done.wav"; }),
            static_cast<long>(steps));
  EXPECT_LT(l.sink->loudestSum(), 1.0f) << "the voices summed past full scale";
  std::printf("loudest sum of the voices: %.2f of full scale\n", static_cast<double>(l.sink->loudestSum()));
}

// The sound switch pauses the music with everything else and turns the taps off; switched
// back on, both return.
TEST(Feedback, TheSoundSwitchSilencesTheMusicAndTheTaps) {
  Listened l;
  std::string script = "frames 2\ncall SceneControl SceneControl.OpenLevel Level1\nseconds 1\n"
                       "call Canvas/Settings SoundOnOff.OpenSound\nframes 1\n"
                       "call Game GameManager.HapticLightImpact\nseconds 1\n"
                       "call Canvas/Settings SoundOnOff.CloseSound\nframes 1\n"
                       "call Game GameManager.HapticLightImpact\nseconds 1\n";
  l.Play(script);
  ASSERT_EQ(l.status, 0) << l.err;
  const std::vector<int16_t>& mix = l.sink->mix();
  auto loudness = [&](double from, double to) {
    const auto a = static_cast<size_t>(from * sf::MixdownSink::kRate), b = static_cast<size_t>(to * sf::MixdownSink::kRate);
    double sum = 0;
    for (size_t i = a; i < b && i < mix.size(); ++i) sum += static_cast<double>(mix[i]) * mix[i];
    return std::sqrt(sum / static_cast<double>(b - a)) / 32768.0;
  };
  const double on = loudness(0.5, 1.0), muted = loudness(1.2, 2.0), back = loudness(2.2, 3.0);
  EXPECT_GT(on, 0.005) << "the music does not play";
  EXPECT_EQ(muted, 0.0) << "the music goes on under the sound switch";
  EXPECT_GT(back, on / 3) << "the music does not come back";
  const bool tappedMuted = std::any_of(l.taps.begin(), l.taps.end(), [](double t) { return t > 1.05 && t < 2.0; });
  const bool tappedBack = std::any_of(l.taps.begin(), l.taps.end(), [](double t) { return t > 2.0; });
  EXPECT_FALSE(tappedMuted) << "a tap played while the sound was off";
  EXPECT_TRUE(tappedBack) << "no tap once the sound was back";
}

// The music is one loop through the levels: a level change neither stops it nor starts it
// over, and the sound switch still silences it in the next level.
TEST(Feedback, TheMusicPlaysOnAcrossLevelsAndTheSwitchStillMutesIt) {
  Listened l;
  l.Play("frames 2\ncall SceneControl SceneControl.OpenLevel Level1\nseconds 1\n"
         "call SceneControl SceneControl.OpenLevel Level2\nseconds 1\n"
         "call Canvas/Settings SoundOnOff.OpenSound\nframes 1\n"
         "call SceneControl SceneControl.OpenLevel Level3\nseconds 1\n"
         "call Canvas/Settings SoundOnOff.CloseSound\nseconds 1\n");
  ASSERT_EQ(l.status, 0) << l.err;
  EXPECT_EQ(std::count_if(l.sink->cues().begin(), l.sink->cues().end(), [](const sf::MixdownSink::Cue& c) { return c.clip == "sounds/music.wav"; }),
            1) << "the music started over at a level change";
  const std::vector<int16_t>& mix = l.sink->mix();
  auto loudness = [&](double from, double to) {
    const auto a = static_cast<size_t>(from * sf::MixdownSink::kRate), b = static_cast<size_t>(to * sf::MixdownSink::kRate);
    double sum = 0;
    for (size_t i = a; i < b && i < mix.size(); ++i) sum += static_cast<double>(mix[i]) * mix[i];
    return std::sqrt(sum / static_cast<double>(b - a)) / 32768.0;
  };
  EXPECT_GT(loudness(1.2, 2.0), 0.005) << "no music in the second level";
  EXPECT_EQ(loudness(2.3, 3.0), 0.0) << "the music goes on under the sound switch in the next level";
  EXPECT_GT(loudness(3.3, 4.0), 0.005) << "the music does not come back";
}

// Reduced motion, stored by the settings' option, holds from the next scene on: the level's
// colour curtain lifts four times sooner and the finished picture's confetti is a quarter.
TEST(Feedback, ReducedMotionShortensTheCurtainAndTheConfetti) {
  for (bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "reduced" : "full");
    Listened l;
    double curtainGone = -1;
    int confetti = 0;
    l.watch = [&](sf::Engine& e) {
      sf::Scene* scene = e.activeScene();
      if (!scene || scene->name() != "Level1") return;
      sf::GameObject* curtain = scene->Find("Canvas/Curtain");
      if (curtain && !curtain->activeSelf() && curtainGone < 0) curtainGone = e.time();
      if (sf::GameObject* c = scene->Find("Sheet/Finish/Confetti"))
        confetti = std::max(confetti, c->GetComponent<sf::ParticleSystem>()->particleCount());
    };
    std::string script = "frames 2\n";
    if (reduced) script += "call Canvas/Settings MotionSwitch.Toggle\n";  // the option, in the first level
    script += "call SceneControl SceneControl.OpenLevel Level1\nframes 2\n";
    const double opened = 4.0 / 60;
    script += "call Game GameManager.InvokeOnCompletedPaint\nseconds 1\n";
    l.Play(script);
    ASSERT_EQ(l.status, 0) << l.err;
    EXPECT_EQ(l.store.GetInt("ReducedMotion"), reduced ? 1 : 0);
    ASSERT_GT(curtainGone, 0);
    if (reduced) EXPECT_LT(curtainGone - opened, 0.12);
    else EXPECT_GT(curtainGone - opened, 0.3);
    EXPECT_EQ(confetti, reduced ? 35 : 140);
  }
}

}  // namespace
