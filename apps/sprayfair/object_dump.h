#pragma once
// Objects as dumps show them, one maker for the headless runner and the browser page, so a
// browser test reads the same facts, in the same form, as the road test.
#include <nlohmann/json.hpp>

namespace sf {

class GameObject;

// Activity, position and each live component's authored fields with its run-time values
// beside them ("Type", "Type[1]", ... for two of one type), floats in their shortest form.
nlohmann::ordered_json DumpObject(GameObject& o);

// A value that is exactly a 32-bit float, in the shortest form that reads back as that
// float ("0.1", not "0.10000000149011612"): the engine's state is float.
double ShortestFloat(double d);
// The same for every float inside a JSON value.
template <class J>
void ShortenFloats(J& j) {
  if (j.is_number_float()) {
    j = ShortestFloat(j.template get<double>());
  } else if (j.is_structured()) {
    for (auto& e : j) ShortenFloats(e);
  }
}

}  // namespace sf
