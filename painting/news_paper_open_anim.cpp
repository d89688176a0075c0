/*
 * Resets the newspaper mesh whenever the component is enabled and relays the animation's start and
 * end, which arrive through the two bound operations, to their lists.
 */
#include "painting/news_paper_open_anim.h"

#include "platform/reflect/reflect.h"

namespace sf {

SF_COMPONENT(OpenNewspaperAnim, Component) {
  t.Field("skinnedMesh", &OpenNewspaperAnim::skinnedMesh);
  t.Field("onEnable", &OpenNewspaperAnim::onEnable);
  t.Field("onStart", &OpenNewspaperAnim::onStart);
  t.Field("onEnd", &OpenNewspaperAnim::onEnd);
  t.Op("InvokeOnStart", &OpenNewspaperAnim::InvokeOnStart);
  t.Op("InvokeOnEnd", &OpenNewspaperAnim::InvokeOnEnd);
}

void OpenNewspaperAnim::OnEnable() {
  // Reset before the list is raised, so onEnable listeners find the mesh already flat.
  if (BlendShapeMesh* mesh = skinnedMesh.Get()) mesh->SetBlendShapeWeight(0, 0);
  onEnable.Invoke();
}

void OpenNewspaperAnim::InvokeOnStart() { onStart.Invoke(); }
void OpenNewspaperAnim::InvokeOnEnd() { onEnd.Invoke(); }

}  // namespace sf
