#pragma once
// The kinds of tool a recipe step can hand the player. Stored as a 32-bit integer; the
// values are fixed because authored data and saved dumps name them.
#include <cstdint>

#include "platform/core/registry.h"

namespace sf {

enum class TypeOfTool : int32_t {
  spray = 0,
  scrapper = 1,
  hand = 2,
  brush = 3,  // kept for the numbering: no layer, table or tool of this kind exists
  newsPaper = 4,
  bowl = 5,
  stencil = 6,
};

}  // namespace sf

SF_ENUM_NAMES(sf::TypeOfTool, {"spray", sf::TypeOfTool::spray}, {"scrapper", sf::TypeOfTool::scrapper},
              {"hand", sf::TypeOfTool::hand}, {"brush", sf::TypeOfTool::brush},
              {"newsPaper", sf::TypeOfTool::newsPaper}, {"bowl", sf::TypeOfTool::bowl},
              {"stencil", sf::TypeOfTool::stencil})

namespace sf {

// The kind's authored name ("spray", "newsPaper", ...); empty for a value outside the list.
inline const char* TypeOfToolName(TypeOfTool kind) {
  for (auto& [name, value] : EnumNames<TypeOfTool>::Values())
    if (value == kind) return name.c_str();
  return "";
}

}  // namespace sf
