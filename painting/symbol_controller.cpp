#include "painting/symbol_controller.h"

#include <algorithm>

#include "platform/reflect/reflect.h"

namespace sf {

SF_COMPONENT(SymbolController, Component) {
  t.Field("symbolTools", &SymbolController::symbolTools);
  t.StateOf("counter", [](const SymbolController& c) { return c.counter; });
  t.Op("OpenBowlSymbol", &SymbolController::OpenBowlSymbol);
  t.Op("Copy", &SymbolController::Copy);
  t.Op("CounterIncrease", &SymbolController::CounterIncrease);
  t.Op("ClearAll", &SymbolController::ClearAll);
}

void SymbolController::OpenBowlSymbol(GameObject*) {
  // An authored counter below 0 names no entry: the call is dropped, like any index outside.
  if (counter < 0 || counter >= SymbolCount()) return;
  // A symbol destroyed meanwhile still takes its turn, so the later ones keep their order.
  SymbolTool* next = symbolTools[static_cast<size_t>(counter)].Get();
  Copy(next ? &next->gameObject() : nullptr);
}

void SymbolController::Copy(GameObject* symbolTool) {
  if (symbolTool) symbolTool->SetActive(true);
  CounterIncrease();
}

void SymbolController::CounterIncrease() {
  // Wide arithmetic: an authored counter at the top of the range must not overflow.
  int64_t next = static_cast<int64_t>(counter) + 1;
  counter = static_cast<int32_t>(std::clamp<int64_t>(next, 0, SymbolCount()));
}

void SymbolController::ClearAll() {
  // A copy: a destroy animation's events may change the list while we walk it.
  std::vector<Ref<SymbolTool>> symbols = symbolTools;
  for (const Ref<SymbolTool>& s : symbols)
    if (SymbolTool* tool = s.Get()) tool->StartDestroyAnim();
}

}  // namespace sf
