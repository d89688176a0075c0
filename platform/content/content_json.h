#pragma once
// Content files as JSON documents: parsed by nlohmann-json, plus what it does not keep for
// us: the line of every value (by JSON pointer), the place of a syntax error, keys written
// twice in one object (nlohmann silently keeps the last) and a bound on nesting, so that no
// file can drive the recursive readers that follow into a stack overflow.
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/registry.h"

namespace sf {

struct JsonProblem {
  int line = 0;
  std::string pointer;
  std::string expected;
  std::string found;
};

class JsonDocument {
 public:
  // Arrays and objects nested deeper than this are refused.
  static constexpr int kMaxDepth = 128;
  // Longer arrays, and more scene objects (entries of "objects", "templates" and "children"
  // arrays, at any depth), are refused while parsing, before the document takes the memory.
  static constexpr size_t kMaxArrayLength = 65536;
  static constexpr size_t kMaxSceneObjects = 16384;

  // Parses `text`, replacing what the document held. A syntax error (or too deep nesting)
  // answers false with one problem. A duplicate key is a problem too, but parsing goes on.
  bool Parse(const std::string& text, std::vector<JsonProblem>& problems);

  const Json& root() const { return root_; }
  // The 1-based line where the value at `pointer` starts; for a pointer the document does
  // not hold, the line of its nearest ancestor that it does hold. 0 when unknown.
  int LineOf(const std::string& pointer) const;
  bool Has(const std::string& pointer) const { return lines_.count(pointer) != 0; }

 private:
  Json root_;
  std::unordered_map<std::string, int> lines_;
};

// One reference token of a JSON pointer: '~' and '/' escaped as "~0" and "~1".
std::string PointerToken(const std::string& key);

// Text fit for a one-line message: ill-formed UTF-8 and control characters become '?'.
std::string Printable(const std::string& s);

// A value as a fault shows it: scalars as JSON, long values shortened.
std::string DescribeValue(const Json& j);
// A string in JSON quotes, escaped and shortened like DescribeValue.
std::string Quote(const std::string& s);

}  // namespace sf
