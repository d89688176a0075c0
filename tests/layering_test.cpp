// Includes point down only: apps -> frontends -> game folders -> platform, and inside the
// engine a room includes only the rooms CMakeLists.txt lets it link (SF_ROOM_DEPS_<room>),
// so the build file stays the one list of what may use what.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
const fs::path kRoot = SF_SOURCE_DIR;

// LayerOf folds these top-level folders into one "game" layer, so they may include one another
// freely. The walk in IncludesPointDownOnly has its own list of folders, so a new game folder has
// to be named in both places.
const std::set<std::string> kGame = {"flow", "painting", "input", "economy"};

// room -> the rooms it may include, read from the build file.
std::map<std::string, std::set<std::string>> ReadRoomDeps() {
  // The parser is line based: a declaration counts only if it starts in the first column and has
  // its closing bracket on the same line. "set(SF_ROOM_DEPS_paint core)" is cut to "paint core",
  // which gives the room "paint" with the set {"core"}.
  std::ifstream in(kRoot / "CMakeLists.txt");
  std::map<std::string, std::set<std::string>> deps;
  const std::string head = "set(SF_ROOM_DEPS_";
  for (std::string s; std::getline(in, s);) {
    size_t close = s.rfind(')');
    if (s.rfind(head, 0) != 0 || close == std::string::npos) continue;
    std::istringstream words(s.substr(head.size(), close - head.size()));
    std::string room;
    words >> room;
    // The entry is created before any dependency is read, so a room that lists none still gets an
    // empty set. Violation tells that apart from a room that is absent altogether.
    std::set<std::string>& d = deps[room];
    for (std::string w; words >> w;)
      if (w != "\"\"") d.insert(w);
  }
  return deps;
}

// "platform/core/x.h" -> {"platform", "core"}; "flow/x.h" -> {"game", "flow"}.
std::pair<std::string, std::string> LayerOf(const std::string& path) {
  // A path without a slash is taken whole, so a bare file name becomes a layer of its own that no
  // rule mentions.
  std::string first = path.substr(0, path.find('/'));
  if (first == "platform") {
    std::string rest = path.substr(first.size() + 1);
    return {"platform", rest.substr(0, rest.find('/'))};
  }
  if (kGame.count(first)) return {"game", first};
  return {first, ""};
}

// The file of `#include "..."`, or "" for any other line.
std::string QuotedInclude(const std::string& line) {
  // Works on the text of one line and allows blanks before and after the hash sign. Angle-bracket
  // includes have no quotes and so come back empty.
  size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos || line[i] != '#') return "";
  i = line.find_first_not_of(" \t", i + 1);
  if (i == std::string::npos || line.compare(i, 7, "include") != 0) return "";
  // When there is no opening quote, close takes the same npos, so the single test below covers
  // both missing quotes.
  size_t open = line.find('"', i + 7), close = open == std::string::npos ? open : line.find('"', open + 1);
  if (close == std::string::npos) return "";
  return line.substr(open + 1, close - open - 1);
}

// What a layer may include; empty reason means allowed.
std::string Violation(const std::string& from, const std::string& to,
                      const std::map<std::string, std::set<std::string>>& deps) {
  auto [fl, fr] = LayerOf(from);
  auto [tl, tr] = LayerOf(to);
  // Engine tests have the layer "tests", so they are recognised by their path prefix instead.
  bool platformSide = fl == "platform" || from.rfind("tests/platform/", 0) == 0;
  if (platformSide) {
    if (tl == "game" || tl == "apps" || tl == "frontends") return "the engine includes " + tl + " code";
    // Only engine sources are held to the room list; engine tests may include any room. Includes
    // within one room need no entry.
    if (tl == "platform" && fl == "platform" && tr != fr) {
      auto it = deps.find(fr);
      if (it == deps.end()) return "room '" + fr + "' has no SF_ROOM_DEPS_" + fr + " in CMakeLists.txt";
      // The lookup is direct: if a lists b and b lists c, a still may not include c unless it
      // lists c too.
      if (!it->second.count(tr)) return "room '" + fr + "' may not include room '" + tr + "'";
    }
    return "";
  }
  // From here on the including file is outside the engine. Anything not refused below is allowed,
  // such as game code including the platform or a frontend including game code.
  if (fl == "game" && (tl == "apps" || tl == "frontends")) return "game code includes " + tl;
  if (fl == "frontends" && tl == "apps") return "a frontend includes apps";
  return "";
}

TEST(Layering, IncludesPointDownOnly) {
  auto deps = ReadRoomDeps();
  // Without this stop, an unreadable build file would turn each include between two rooms into a
  // fault of its own.
  ASSERT_FALSE(deps.empty()) << "no SF_ROOM_DEPS_ lines found in CMakeLists.txt";
  std::vector<std::string> faults;
  // The apps folder is left out because Violation has no rule against anything it includes.
  for (const char* top : {"platform", "flow", "painting", "input", "economy", "frontends", "tests/platform"}) {
    if (!fs::exists(kRoot / top)) continue;
    for (const auto& e : fs::recursive_directory_iterator(kRoot / top)) {
      auto ext = e.path().extension();
      if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
      // The generic form uses forward slashes on every platform, which LayerOf and the prefix test
      // in Violation depend on.
      std::string rel = fs::relative(e.path(), kRoot).generic_string();
      std::ifstream in(e.path());
      int n = 0;
      for (std::string s; std::getline(in, s);) {
        ++n;
        std::string target = QuotedInclude(s);
        if (target.empty()) continue;
        std::string why = Violation(rel, target, deps);
        // Faults are collected rather than asserted one by one, so a single run lists them all
        // with file and line.
        if (!why.empty()) faults.push_back(rel + ":" + std::to_string(n) + ": " + why + " (" + target + ")");
      }
    }
  }
  std::string all;
  for (auto& f : faults) all += f + "\n";
  EXPECT_TRUE(faults.empty()) << all;
}

// Feeds Violation a made-up room map, so the rule is tested apart from the real tree. "core" is
// present with an empty set, while "newroom" is absent and is refused even for an include of
// "core".
TEST(Layering, TheRuleCatchesWrongWays) {
  std::map<std::string, std::set<std::string>> deps{{"core", {}}, {"paint", {"core"}}};
  struct Case {
    const char* from;
    const char* to;
    bool allowed;
  } cases[] = {
      {"platform/paint/a.cpp", "platform/core/object.h", true},
      {"platform/core/a.cpp", "platform/paint/texture.h", false},
      {"platform/core/a.cpp", "flow/game_manager.h", false},
      {"tests/platform/a_test.cpp", "painting/paper.h", false},
      {"flow/a.cpp", "apps/sprayfair/runner.h", false},
      {"flow/a.cpp", "painting/paper.h", true},
      {"frontends/desktop/a.cpp", "apps/sprayfair/options.h", false},
      {"platform/newroom/a.cpp", "platform/core/object.h", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Violation(c.from, c.to, deps).empty(), c.allowed) << c.from << " -> " << c.to;
}

}  // namespace
