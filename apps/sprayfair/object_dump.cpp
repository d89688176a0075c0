/*
 * Turns one object into the JSON entry a dump prints, laying each live component's run-time state
 * over its authored fields and passing every float through ShortestFloat.
 */
#include "apps/sprayfair/object_dump.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/core/object.h"
#include "platform/core/registry.h"

namespace sf {

// Tries 1 to 9 significant digits until the text reads back as the same float; 9 are enough for
// any float. The float 0.1 arrives as 0.10000000149011612, and "0.1" already matches at one digit.
// A double that no float equals comes back unchanged.
double ShortestFloat(double d) {
  if (!std::isfinite(d)) return d;
  // Casting a double beyond float's range would be undefined behaviour, so it leaves before the
  // cast.
  if (std::fabs(d) > std::numeric_limits<float>::max()) return d;
  float f = static_cast<float>(d);
  if (static_cast<double>(f) != d) return d;
  char buf[32];
  for (int precision = 1; precision <= 9; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(f));
    if (std::strtof(buf, nullptr) == f) return std::strtod(buf, nullptr);
  }
  return d;
}

nlohmann::ordered_json DumpObject(GameObject& o) {
  using OrderedJson = nlohmann::ordered_json;
  OrderedJson entry;
  entry["active"] = o.activeSelf();
  entry["activeInHierarchy"] = o.activeInHierarchy();
  const Vec3 at = o.position();
  entry["position"] = OrderedJson::array({at.x, at.y, at.z});
  OrderedJson components = OrderedJson::object();
  for (auto& c : o.components()) {
    if (c->Life().Alive() == false) continue;
    std::string key = c->TypeName();
    // Two components of one type on one object: "Type", "Type[1]", ...
    for (int k = 1; components.contains(key); ++k) key = c->TypeName() + "[" + std::to_string(k) + "]";
    OrderedJson fields = DumpFields(*c);
    // An authored "enabled" field wins over this one.
    if (!fields.contains("enabled")) fields["enabled"] = c->enabled();
    // Run-time values sit beside the authored fields of the same component.
    Json state = DumpState(*c);
    // A state value replaces an authored field of the same name.
    for (auto& [name, value] : state.items()) fields[name] = value;
    ShortenFloats(fields);
    components[key] = std::move(fields);
  }
  entry["components"] = std::move(components);
  ShortenFloats(entry["position"]);
  return entry;
}

}  // namespace sf
