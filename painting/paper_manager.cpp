/*
 * Registers the level's painting objects for authoring and claims the singleton instance on
 * creation.
 */
#include "painting/paper_manager.h"

#include "platform/reflect/reflect.h"

namespace sf {

SF_COMPONENT(PaperManager, Component) {
  t.Field("levelObjects", &PaperManager::levelObjects);
  t.Field("vyrPaintSphere", &PaperManager::vyrPaintSphere);
}

void PaperManager::OnCreate() { ClaimInstance(this); }

}  // namespace sf
