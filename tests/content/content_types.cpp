/*
 * Ties string names to the members of the content test types through member pointers, one block
 * per type. The assets and the component also name their base class, while the record is a plain
 * struct that a recipe holds by value.
 */
#include "tests/content/content_types.h"

#include <sstream>

#include "platform/reflect/reflect.h"
#include "platform/paint/texture_ref.h"

namespace sf {

SF_ASSET(ContentSoft, Asset) {
  t.Field("opacity", &ContentSoft::opacity);
  t.Field("radius", &ContentSoft::radius);
  t.Field("hardness", &ContentSoft::hardness);
}

SF_RECORD(ContentLayer) {
  t.Field("color", &ContentLayer::color);
  t.Field("soft", &ContentLayer::soft);
  t.Field("mask", &ContentLayer::mask);
}

SF_ASSET(ContentStep, Asset) {
  t.Field("next", &ContentStep::next);
  t.Field("order", &ContentStep::order);
  t.Field("spot", &ContentStep::spot);
}

SF_ASSET(ContentRecipe, Asset) {
  t.Field("title", &ContentRecipe::title);
  t.Field("steps", &ContentRecipe::steps);
  t.Field("layer", &ContentRecipe::layer);
}

// `calls` and `otherLiveOnCreate` get no entry: the operations and OnCreate write them as results.
SF_COMPONENT(ContentProbe, Component) {
  t.Field("speed", &ContentProbe::speed);
  t.Field("count", &ContentProbe::count);
  t.Field("label", &ContentProbe::label);
  t.Field("flag", &ContentProbe::flag);
  t.Field("offset", &ContentProbe::offset);
  t.Field("tint", &ContentProbe::tint);
  t.Field("other", &ContentProbe::other);
  t.Field("peer", &ContentProbe::peer);
  t.Field("recipe", &ContentProbe::recipe);
  t.Field("values", &ContentProbe::values);
  t.Field("onFire", &ContentProbe::onFire);
  t.Field("onValue", &ContentProbe::onValue);
  t.Op("Hit", &ContentProbe::Hit);
  t.Op("Add", &ContentProbe::Add);
  // Differs only in case from the field "count", which it leaves unchanged.
  t.Op("Count", &ContentProbe::Count);
  t.Op("Name", &ContentProbe::Name);
  t.Op("Flag", &ContentProbe::Flag);
  t.Op("Pick", &ContentProbe::Pick);
}

// Default stream formatting keeps six significant digits and drops trailing zeros, so 2.5f gives
// "2.5" where std::to_string would give "2.500000".
std::string ContentProbe::Num(float v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

}  // namespace sf
