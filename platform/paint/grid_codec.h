#pragma once
// How a BoolGrid is authored, read and written (the form is described in grid.h).
#include <string>

#include "platform/paint/grid.h"
#include "platform/reflect/reflect.h"

namespace sf {

// The three keys are read together so that width, height and cells are checked against
// each other; every fault is reported at its own key.
template <>
struct Codec<BoolGrid> {
  static std::string Name() { return "BoolGrid"; }
  static bool Read(BoolGrid& v, const Json& j, ReadContext& ctx);
  static Json Write(const BoolGrid& v);
  static void Copy(const BoolGrid& s, BoolGrid& d, CloneContext&) { d = s; }
};

}  // namespace sf
