#pragma once
// A fuzz target's seed corpus as the unit tests run it: every file of the folder, by name.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace sf::fuzz {

// The seeds under tests/fuzz/`folder`, in name order: (file name, bytes).
inline std::vector<std::pair<std::string, std::string>> Seeds(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<fs::path> paths;
  for (auto& e : fs::directory_iterator(fs::path(SF_SOURCE_DIR) / "tests" / "fuzz" / folder))
    if (e.is_regular_file()) paths.push_back(e.path());
  std::sort(paths.begin(), paths.end());
  std::vector<std::pair<std::string, std::string>> seeds;
  for (const fs::path& p : paths) {
    std::ifstream in(p, std::ios::binary);
    seeds.emplace_back(p.filename().string(), std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  }
  return seeds;
}

}  // namespace sf::fuzz
