#pragma once
// Where a level authors its painting objects once; the sheet copies them on its first frame.
#include "painting/level_objects.h"
#include "platform/core/object.h"
#include "platform/paint/painting.h"
#include "platform/core/singleton.h"

namespace sf {

class PaperManager : public Component, public Singleton<PaperManager> {
 public:
  LevelObjects levelObjects;
  Ref<PaintSphere> vyrPaintSphere;  // authored with the level; nothing here reads it

  void OnCreate() override;
};

}  // namespace sf
