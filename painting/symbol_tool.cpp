/*
 * Plays a shown symbol's destroy animation by enabling its animator.
 */
#include "painting/symbol_tool.h"

#include "platform/reflect/reflect.h"

namespace sf {

SF_COMPONENT(SymbolTool, Component) {
  t.Field("animator", &SymbolTool::animator);
  t.StateOf("isEnable", [](const SymbolTool& c) { return c.isEnable; });
  t.Op("StartDestroyAnim", &SymbolTool::StartDestroyAnim);
  t.Op("SetDisable", &SymbolTool::SetDisable);
}

void SymbolTool::StartDestroyAnim() {
  // Without this check a hidden symbol's animator would be enabled early, ready to run once the
  // symbol is shown.
  if (!IsActiveAndEnabled()) return;
  if (Animator* a = animator.Get()) a->SetEnabled(true);
}

void SymbolTool::SetDisable() { gameObject().SetActive(false); }

}  // namespace sf
