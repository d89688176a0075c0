// The sound switch, the settings panel lists and the audio holder, in real scenes.
#include <gtest/gtest.h>

#include "tests/flow/expect_registered.h"

#include "platform/core/registry.h"

#include <optional>

#include "flow/settings_build.h"
#include "flow/sound_audio_manager.h"
#include "flow/sound_on_off.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/store/store.h"
#include "platform/ui/widgets.h"

namespace sf {
namespace {

// A level with the sound switch, its two buttons and one looping sound. The builder stores its
// pointers here, so this object must stay in place for as long as its engine can load the scene.
struct SwitchScene {
  SoundOnOff* sw = nullptr;
  Button* on = nullptr;
  Button* off = nullptr;
  SoundSource* spray = nullptr;

  std::function<void(Scene&)> Build() {
    return [this](Scene& s) {
      GameObject* ui = s.CreateObject("Sound");
      on = s.CreateObject("On", ui)->AddComponent<Button>();
      off = s.CreateObject("Off", ui)->AddComponent<Button>();
      sw = ui->AddComponent<SoundOnOff>();
      sw->onSound = on;
      sw->offSound = off;
      spray = s.CreateObject("Spray")->AddComponent<SoundSource>();
      // A looping sound does not run out, so if it falls silent later the pause is the reason.
      spray->loop = true;
    };
  }
  bool OnShown() const { return on->gameObject().activeSelf(); }
  bool OffShown() const { return off->gameObject().activeSelf(); }
};

TEST(SoundOnOff, FirstFrameAppliesAndRewritesTheSavedChoice) {
  struct Case {
    std::optional<int32_t> stored;
    int32_t after;
    bool paused;
  };
  // Only a stored 0 means silence. A missing key, 5 and -1 all count as sound on, and the first
  // frame writes them back as 1, so the store then holds 0 or 1.
  const Case cases[] = {{std::nullopt, 1, false}, {1, 1, false}, {0, 0, true}, {5, 1, false}, {-1, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "missing");
    MemoryStore store;
    if (c.stored) store.SetInt("SoundMute", *c.stored);
    Engine e(store);
    SwitchScene sc;
    e.SetBuildList({{"level", sc.Build()}});
    e.Boot();
    // Fails only if the key appears although the case stored none, which would mean that booting
    // had written it.
    EXPECT_FALSE(store.HasKey("SoundMute") && !c.stored) << "nothing is written before the first frame";
    e.Frame();
    EXPECT_EQ(store.GetInt("SoundMute"), c.after);
    EXPECT_EQ(e.Service<AudioOutput>().pause(), c.paused);
    EXPECT_EQ(sc.OnShown(), !c.paused);
    EXPECT_EQ(sc.OffShown(), c.paused);
  }
}

TEST(SoundOnOff, PressingTheButtonsPausesAndResumesEverythingAndIsRemembered) {
  // Lives outside the block so that it outlasts the first engine. Destroying that engine and
  // making a second one on the same store stands for a restart.
  MemoryStore store;
  {
    Engine e(store);
    SwitchScene sc;
    e.SetBuildList({{"level", sc.Build()}, {"quiet", [](Scene& s) { s.CreateObject("Nothing"); }}});
    e.Boot();
    e.Frame();
    sc.spray->Play();
    EXPECT_TRUE(sc.spray->audible());

    // The "on" button is the one shown while sound is on, and pressing it turns the sound off. The
    // two buttons swap places at each press.
    EXPECT_TRUE(sc.on->Press());
    EXPECT_EQ(store.GetInt("SoundMute"), 0);
    EXPECT_TRUE(e.Service<AudioOutput>().pause());
    EXPECT_FALSE(sc.spray->audible()) << "the spray's sound pauses too";
    // Pausing the output makes the source inaudible without stopping it, so it can be heard again
    // later without another Play().
    EXPECT_TRUE(sc.spray->isPlaying());
    EXPECT_FALSE(sc.OnShown());
    EXPECT_TRUE(sc.OffShown());
    EXPECT_FALSE(sc.on->Press()) << "a hidden button takes no press";

    EXPECT_TRUE(sc.off->Press());
    EXPECT_EQ(store.GetInt("SoundMute"), 1);
    EXPECT_FALSE(e.Service<AudioOutput>().pause());
    EXPECT_TRUE(sc.spray->audible());
    EXPECT_TRUE(sc.OnShown());
    EXPECT_FALSE(sc.OffShown());

    // A scene without a switch keeps what the last switch set.
    sc.on->Press();
    e.LoadScene("quiet");
    // The first frame carries out the load and the second runs the new scene. The pause belongs to
    // the engine's audio output, not to the scene that set it.
    e.RunFrames(2);
    EXPECT_TRUE(e.Service<AudioOutput>().pause());
  }
  // Restart: the switch starts silent with the "sound off" button shown.
  Engine e(store);
  SwitchScene sc;
  e.SetBuildList({{"level", sc.Build()}});
  e.Boot();
  // A new engine's output starts unpaused. The saved silence is applied in the first frame, so
  // nothing should rely on it before then.
  EXPECT_FALSE(e.Service<AudioOutput>().pause());
  e.Frame();
  EXPECT_TRUE(e.Service<AudioOutput>().pause());
  EXPECT_TRUE(sc.OffShown());
  EXPECT_FALSE(sc.OnShown());
}

TEST(SoundOnOff, SettingsListsAndTheAudioHolderSingleton) {
  MemoryStore store;
  Engine e(store);
  SettingsBuild* settings = nullptr;
  AudioManager* first = nullptr;
  GameObject* second = nullptr;
  e.SetBuildList({{"level", [&](Scene& s) {
                     settings = s.CreateObject("Settings")->AddComponent<SettingsBuild>();
                     first = s.CreateObject("Audio")->AddComponent<AudioManager>();
                     second = s.CreateObject("Audio2");
                     // The returned pointer is not kept, because this component removes itself
                     // while the scene comes up.
                     second->AddComponent<AudioManager>();
                   }}});
  e.Boot();
  std::vector<std::string> said;
  // The listeners are added after Boot and before the calls, and the order of `said` shows that
  // each call runs its own list.
  settings->openSettings.AddListener(nullptr, "open", [&] { said.push_back("open"); });
  settings->closeSettings.AddListener(nullptr, "close", [&] { said.push_back("close"); });
  settings->InvokeOpen();
  settings->InvokeClose();
  EXPECT_EQ(said, (std::vector<std::string>{"open", "close"}));

  EXPECT_EQ(AudioManager::Instance(), first);
  // Only the component goes. Its object stays in the scene, which is why it can still be asked
  // here.
  EXPECT_EQ(second->GetComponent<AudioManager>(), nullptr) << "the second holder removed itself";
  EXPECT_NE(second, nullptr);
}

TEST(SoundOnOff, RegisteredNames) {
  // Buttons in authored scenes call OpenSound and CloseSound by these names, so a rename has to be
  // made in the scenes too.
  ExpectRegistered("SoundOnOff", {"onSound", "offSound"},
                   {{"OpenSound", ArgKind::None}, {"CloseSound", ArgKind::None}});
  ExpectRegistered("SettingsBuild", {"openSettings", "closeSettings"},
                   {{"InvokeOpen", ArgKind::None}, {"InvokeClose", ArgKind::None}});
  ExpectRegistered("AudioManager", {"sprayPaint", "sprayShake"}, {});
}

}  // namespace
}  // namespace sf
