#pragma once
// Scenes built in code for the game-flow tests: a level scene with both hubs, their labels,
// the step slider and a SceneControl, plus a journal that records what the lists announced.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "flow/game_manager.h"
#include "flow/scene_control.h"
#include "flow/ui_manager.h"
#include "platform/core/engine.h"
#include "platform/store/store.h"
#include "platform/ui/widgets.h"

namespace sf::flowtest {

// What the lists said, in order, with the game time of each line.
struct Journal {
  std::vector<std::string> lines;
  std::vector<double> times;
  Engine* engine = nullptr;

  void Note(const std::string& line) {
    lines.push_back(line);
    times.push_back(engine ? engine->time() : 0.0);
  }
  void Clear() {
    lines.clear();
    times.clear();
  }
  // A run-time listener that notes `line` each time the list fires.
  void Watch(EventList<>& list, const std::string& line) {
    list.AddListener(nullptr, "Note", [this, line] { Note(line); });
  }
  void WatchEnds(EndGameEvents& ends, const std::string& prefix) {
    Watch(ends.defaultEnd, prefix + ".defaultEnd");
    Watch(ends.win, prefix + ".win");
    Watch(ends.lose, prefix + ".lose");
  }
  void WatchAll(GameEvents& events, const std::string& prefix) {
    Watch(events.onLoadScene, prefix + ".onLoadScene");
    Watch(events.onStartGame, prefix + ".onStartGame");
    Watch(events.onCompletePaint, prefix + ".onCompletePaint");
    WatchEnds(events.endEvents, prefix);
  }
  size_t Count(const std::string& line) const {
    size_t n = 0;
    for (auto& l : lines) n += l == line ? 1 : 0;
    return n;
  }
};

struct LevelOptions {
  bool gameManager = true;
  bool uiManager = true;
  int totalLabels = 1;
  float sliderMax = 5;
  int32_t firstLevel = 1;
};

// The pieces of the level scene last built; valid while that scene runs.
struct Level {
  GameManager* gm = nullptr;
  UIManager* ui = nullptr;
  SceneControl* control = nullptr;
  std::vector<Text*> totalLabels;
  Text* pendingLabel = nullptr;
  Text* earnLabel = nullptr;
  Slider* slider = nullptr;
  Text* fillText = nullptr;
};

inline Text* AddText(Scene& s, const std::string& name, GameObject* parent = nullptr) {
  return s.CreateObject(name, parent)->AddComponent<Text>();
}

// Builds a level scene into `s`; every list of both hubs is watched by `journal`.
inline Level BuildLevel(Scene& s, Journal& journal, const LevelOptions& o = {}) {
  Level l;
  if (o.gameManager) {
    l.gm = s.CreateObject("Game")->AddComponent<GameManager>();
    journal.WatchAll(l.gm->gameEvents, "game");
  }
  if (o.uiManager) {
    GameObject* canvas = s.CreateObject("Canvas");
    l.ui = canvas->AddComponent<UIManager>();
    for (int i = 0; i < o.totalLabels; ++i) {
      l.totalLabels.push_back(AddText(s, "Total" + std::to_string(i), canvas));
      l.ui->coinController.totalCoinTexts.emplace_back(l.totalLabels.back());
    }
    l.pendingLabel = AddText(s, "Pending", canvas);
    l.ui->coinController.currentCoinText = l.pendingLabel;
    l.earnLabel = AddText(s, "Earn", canvas);
    l.ui->earnMoneyText = l.earnLabel;
    GameObject* bar = s.CreateObject("Steps", canvas);
    l.slider = bar->AddComponent<Slider>();
    l.slider->maxValue = o.sliderMax;
    l.fillText = AddText(s, "Caption", bar);
    l.ui->sliderController.slider = l.slider;
    l.ui->sliderController.fillText = l.fillText;
    journal.WatchAll(l.ui->events.game, "ui");
  }
  l.control = s.CreateObject("SceneControl")->AddComponent<SceneControl>();
  l.control->firstLevel = o.firstLevel;
  if (l.ui) l.ui->sceneControl = l.control;
  return l;
}

// An engine running one level scene (build index 0 of a one-scene build list, unless `scenes`
// asks for more copies of it).
struct LevelRig {
  MemoryStore store;
  Engine engine;
  Journal journal;
  Level level;
  LevelOptions options;

  explicit LevelRig(LevelOptions o = {}, int scenes = 1, float dt = 0.25f)
      : engine(store, std::make_unique<FixedClock>(dt)), options(o) {
    journal.engine = &engine;
    std::vector<SceneEntry> list;
    for (int i = 0; i < scenes; ++i)
      list.push_back({"level" + std::to_string(i), [this](Scene& s) { level = BuildLevel(s, journal, options); }});
    engine.SetBuildList(std::move(list));
  }
  // Boots and runs the first frame, so both hubs have had their first-frame steps.
  void Start(int index = 0) {
    engine.Boot(index);
    engine.Frame();
  }
};

}  // namespace sf::flowtest
