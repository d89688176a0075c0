#include "flow/loading.h"

#include <string>

#include "flow/ads_id.h"
#include "flow/keys.h"
#include "flow/motion_switch.h"
#include "platform/core/engine.h"
#include "platform/reflect/reflect.h"
#include "platform/store/store.h"

namespace sf {

SF_COMPONENT(Loading, Component) { Loading::Describe(t); }

void Loading::Describe(TypeBuilder<Loading>& t) {
  t.Field("levelId", &Loading::levelId_);
  t.Field("currentLevel", &Loading::currentLevel_);
  t.Field("isTest", &Loading::isTest);
}

namespace {
std::string& OpenOnceName() {
  static std::string name;
  return name;
}
}  // namespace

void Loading::OpenOnce(const std::string& sceneName) { OpenOnceName() = sceneName; }

void Loading::OnCreate() {
  Engine& e = engine();
  Store& store = e.store();
  currentLevel_ = e.activeScene() ? e.activeScene()->buildIndex() : scene().buildIndex();
  if (!store.HasKey(keys::levelId)) store.SetInt(keys::levelId, currentLevel_ + 1);
  if (!store.HasKey(keys::firstLevel)) store.SetInt(keys::firstLevel, currentLevel_ + 1);
  levelId_ = store.GetInt(keys::levelId);

  // A stale or damaged "LevelId" (scenes removed by an update, a value naming the boot scene)
  // would leave the player on the boot scene for good, or reboot it every frame. Resume at the
  // first level instead; the stored value stays as it is.
  int32_t load = levelId_;
  bool usable = load >= 0 && load < e.SceneCount() && load != currentLevel_;
  if (!usable) {
    int32_t first = currentLevel_ + 1;
    e.Log("Loading: the store's \"" + std::string(keys::levelId) + "\" holds " + std::to_string(levelId_) +
          ", which names no level of the build list (" + std::to_string(e.SceneCount()) +
          " scenes); starting at build index " + std::to_string(first));
    load = first;
  }
  if (std::string& once = OpenOnceName(); !once.empty()) {
    e.LoadScene(once);
    once.clear();
  } else {
    e.LoadScene(load);
  }

  // After the load request: the load takes effect at the end of the frame, so the switch is
  // set before any object of the level scene exists.
  e.Service<AdsID>().isTest = isTest;
  // The reduced-motion choice holds in every scene, with or without its switch.
  MotionSwitch::Apply(e, store.GetInt(keys::reducedMotion) != 0);
}

}  // namespace sf
