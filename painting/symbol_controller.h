#pragma once
// A holder of symbols on the sheet (one for bowl symbols, one for stencil symbols). Authored
// event lists show its symbols one per call in list order; the sheet clears it when a step
// asks for all symbols to go.
#include <cstdint>
#include <vector>

#include "painting/symbol_tool.h"
#include "platform/core/object.h"

namespace sf {

class SymbolController : public Component {
 public:
  std::vector<Ref<SymbolTool>> symbolTools;  // in the order they are shown
  int32_t counter = 0;  // next symbol to show; kept within 0 to the number of symbols

  // Shows the next symbol of the list, if any is left; the argument is not used.
  void OpenBowlSymbol(GameObject* copyThis);
  // Shows the given object (if any) and advances the counter, whatever object it was.
  void Copy(GameObject* symbolTool);
  void CounterIncrease();
  // Starts the destroy animation of every shown symbol; the counter stays where it is.
  void ClearAll();

  int32_t SymbolCount() const { return static_cast<int32_t>(symbolTools.size()); }
};

}  // namespace sf
