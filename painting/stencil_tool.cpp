/*
 * Relays the stencil animation's start and end to the authored event lists and moves the sheet on
 * after the end.
 */
#include "painting/stencil_tool.h"

#include "painting/paper.h"
#include "platform/reflect/reflect.h"

namespace sf {

SF_COMPONENT(Stencil, PaintTool) {
  t.Field("onStartAnim", &Stencil::onStartAnim);
  t.Field("onFinishAnim", &Stencil::onFinishAnim);
  t.Op("InvokeStartAnim", &Stencil::InvokeStartAnim);
  t.Op("InvokeFinishAnim", &Stencil::InvokeFinishAnim);
  t.Op("NextLayer", &Stencil::NextLayer);
}

Stencil& Stencil::SetTextureLayer(const TextureLayer*) { return *this; }

void Stencil::InvokeStartAnim() { onStartAnim.Invoke(); }

// The listeners run before NextLayer, so they act before this call asks the sheet to advance.
void Stencil::InvokeFinishAnim() {
  onFinishAnim.Invoke();
  NextLayer();
}

void Stencil::NextLayer() {
  if (Paper* paper = Paper::Instance()) paper->NextStep();
}

}  // namespace sf
