#pragma once
// Authored assets: data objects stored with the game (recipes, tables, brush settings,
// products). An asset's name is its file name without the extension.
#include <string>

namespace sf {

class Asset {
 public:
  virtual ~Asset() = default;
  std::string name;
  std::string path;  // content-relative file path, as scenes refer to it
};

}  // namespace sf
