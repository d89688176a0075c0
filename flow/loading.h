#pragma once
// The boot scene's only component: makes sure the level keys exist, resumes the level stored
// under "LevelId" and hands the authored advertising test switch on.
#include <cstdint>
#include <string>

#include "platform/core/object.h"

namespace sf {

template <class T>
class TypeBuilder;

class Loading : public Component {
 public:
  bool isTest = false;  // authored: the advertising test switch to hand on

  void OnCreate() override;

  int32_t levelId() const { return levelId_; }
  int32_t currentLevel() const { return currentLevel_; }

  static void Describe(TypeBuilder<Loading>& t);

  // Developers' way into the spray tuning scene (sprayfair --tuning): the next boot opens the
  // scene named here instead of the stored level, once; the boot after that resumes as usual.
  // Process-wide, like the advertising test switch, so every front end honours it.
  static void OpenOnce(const std::string& sceneName);

 private:
  int32_t levelId_ = 0;       // the build index read from "LevelId" and loaded
  int32_t currentLevel_ = 0;  // the boot scene's own build index
};

}  // namespace sf
