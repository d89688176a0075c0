/*
 * Parses JSON text into a document and describes each fault by pointer, place, what was expected
 * and what was found. Parse drives nlohmann's parser through a handler that keeps a stack of open
 * containers, and the first syntax error or broken limit ends it with an empty document. Text that
 * passes is walked a second time by a scanner, which relies on the syntax having been checked and
 * fills the map of lines that LineOf searches. Both passes escape keys with PointerToken, so their
 * pointers match. The last helpers make file text fit to show in a one-line message.
 */
#include "platform/content/content_json.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace sf {

namespace {

// The DOM builder of nlohmann-json, watched: it tracks where in the document the parser is
// (for the pointer of a syntax error) and refuses nesting beyond the bound.
class WatchedSax : public nlohmann::detail::json_sax_dom_parser<Json> {
  using Base = nlohmann::detail::json_sax_dom_parser<Json>;

 public:
  // The false turns off exceptions in the base, so a syntax error arrives as a false result and
  // through parse_error. The handlers below hide the base's versions; this works because sax_parse
  // is a template that calls them on this type.
  explicit WatchedSax(Json& target) : Base(target, false) {}

  // Each value handler keeps this order: Admit tests the limit while the frame still holds this
  // value's index, the base stores the value, then Scalar moves the frame on.
  bool null() { return Admit() && Scalar(Base::null()); }
  bool boolean(bool v) { return Admit() && Scalar(Base::boolean(v)); }
  bool number_integer(number_integer_t v) { return Admit() && Scalar(Base::number_integer(v)); }
  bool number_unsigned(number_unsigned_t v) { return Admit() && Scalar(Base::number_unsigned(v)); }
  bool number_float(number_float_t v, const string_t& s) { return Admit() && Scalar(Base::number_float(v, s)); }
  bool string(string_t& v) { return Admit() && Scalar(Base::string(v)); }
  bool binary(binary_t& v) { return Admit() && Scalar(Base::binary(v)); }
  // CountObject must run before Enter, while the top frame is still the array that holds this
  // object. When a step refuses, no frame is pushed, so Pointer names the refused object itself.
  bool start_object(std::size_t n) { return Admit() && CountObject() && Enter(false) && Base::start_object(n); }
  bool key(string_t& k) {
    // A key arrives only inside an object, whose start pushed a frame, so the stack is not empty
    // here. The key is kept raw and escaped when Pointer is built.
    frames_.back().key = k;
    frames_.back().hasKey = true;
    return Base::key(k);
  }
  bool end_object() {
    // The pop comes first so that Scalar advances the parent. Until then the parent's index or key
    // still names this container, which Pointer needs for faults inside it.
    frames_.pop_back();
    return Scalar(Base::end_object());
  }
  bool start_array(std::size_t n) { return Admit() && Enter(true) && Base::start_array(n); }
  bool end_array() {
    frames_.pop_back();
    return Scalar(Base::end_array());
  }
  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& ex) {
    failed_ = true;
    position_ = position;
    message_ = ex.what();
    return Base::parse_error(position, token, ex);
  }

  std::string Pointer() const {
    std::string p;
    for (const Frame& f : frames_) {
      // An object between two members has no key and adds nothing, so a fault there points to the
      // object. In an array the index is that of the value being read or expected next.
      if (f.array) p += "/" + std::to_string(f.index);
      else if (f.hasKey) p += "/" + PointerToken(f.key);
    }
    return p;
  }
  bool tooDeep() const { return tooDeep_; }
  // Set when a limit refused the file: what was expected there and what was found.
  const std::string& overLimit() const { return overLimit_; }
  const std::string& overLimitFound() const { return overLimitFound_; }
  bool failed() const { return failed_; }
  size_t position() const { return position_; }
  const std::string& message() const { return message_; }

 private:
  struct Frame {
    bool array = false;
    size_t index = 0;
    bool hasKey = false;
    std::string key;
    bool holdsSceneObjects = false;  // an array under "objects", "templates" or "children"
  };

  bool Enter(bool array) {
    // With kMaxDepth containers open, the next opening bracket is refused. DepthPosition counts by
    // the same bound, so it finds the same bracket.
    if (frames_.size() >= static_cast<size_t>(JsonDocument::kMaxDepth)) {
      tooDeep_ = true;
      return false;
    }
    bool objects = false;
    if (array && !frames_.empty() && !frames_.back().array && frames_.back().hasKey) {
      const std::string& k = frames_.back().key;
      // The key name alone decides, at whatever depth it occurs, so nested "children" arrays count
      // as well.
      objects = k == "objects" || k == "templates" || k == "children";
    }
    frames_.push_back({array, 0, false, {}, objects});
    return true;
  }
  // Limits are checked as values arrive, before the document (and its map of lines) grows.
  bool Admit() {
    // The index equals the number of values already finished. With a limit of 3, indices 0 to 2
    // pass and a fourth value is refused, while an array of exactly 3 closes normally because
    // end_array does not ask here.
    if (!frames_.empty() && frames_.back().array && frames_.back().index >= JsonDocument::kMaxArrayLength) {
      overLimit_ = "arrays of at most " + std::to_string(JsonDocument::kMaxArrayLength) + " values";
      overLimitFound_ = "a longer array (refused before reading further)";
      return false;
    }
    return true;
  }
  bool CountObject() {
    if (frames_.empty() || !frames_.back().holdsSceneObjects) return true;
    // One count runs through the whole document and is not reset per array, so many short
    // "children" lists together can reach the limit. Objects nested inside a component or field
    // are not counted.
    if (++sceneObjects_ > JsonDocument::kMaxSceneObjects) {
      overLimit_ = "at most " + std::to_string(JsonDocument::kMaxSceneObjects) + " objects in a scene file";
      overLimitFound_ = "more (refused before reading further)";
      return false;
    }
    return true;
  }
  // A value ended: the next one in an array has the next index, in an object a new key.
  bool Scalar(bool ok) {
    if (!frames_.empty()) {
      if (frames_.back().array) ++frames_.back().index;
      else frames_.back().hasKey = false;
    }
    return ok;
  }

  std::vector<Frame> frames_;
  size_t sceneObjects_ = 0;
  std::string overLimit_, overLimitFound_;
  bool tooDeep_ = false;
  bool failed_ = false;
  size_t position_ = 0;
  std::string message_;
};

int LineAt(const std::string& text, size_t position) {
  position = std::min(position, text.size());
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(position), '\n'));
}

int ColumnAt(const std::string& text, size_t position) {
  position = std::min(position, text.size());
  // Columns count bytes from 1. In "ab\ncd" position 4 finds the newline at 2 and gives 4 - 2 - 1
  // + 1 = 2. Position 0 is handled apart because position - 1 would wrap.
  size_t nl = position == 0 ? std::string::npos : text.rfind('\n', position - 1);
  return static_cast<int>(nl == std::string::npos ? position : position - nl - 1) + 1;
}

// Where nesting first goes past the bound, counted outside strings.
size_t DepthPosition(const std::string& text) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      // Skips the escaped character, so that \" does not end the string and brackets after it are
      // not counted by mistake.
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > JsonDocument::kMaxDepth) return i;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return text.size();
}

// nlohmann's message, "[json.exception.parse_error.101] parse error at line 1, column 7:
// syntax error while parsing value - unexpected '}'; expected '[', '{', or a literal", split
// into what was expected and what was found.
void SplitSyntaxMessage(std::string msg, std::string& expected, std::string& found) {
  // For the message quoted above, the three cuts leave "unexpected '}'; expected '[', '{', or a
  // literal", which gives '}' as found and the rest as expected. A prefix that is absent is simply
  // not cut.
  if (!msg.empty() && msg[0] == '[') {
    size_t close = msg.find("] ");
    if (close != std::string::npos) msg = msg.substr(close + 2);
  }
  if (msg.compare(0, 15, "parse error at ") == 0 || msg.compare(0, 12, "parse error:") == 0) {
    size_t colon = msg.find(": ");
    if (colon != std::string::npos) msg = msg.substr(colon + 2);
  }
  if (msg.compare(0, 26, "syntax error while parsing") == 0) {
    size_t dash = msg.find(" - ");
    if (dash != std::string::npos) msg = msg.substr(dash + 3);
  }
  // Searches from the end because the part before it may quote text from the file.
  size_t exp = msg.rfind("; expected ");
  if (exp != std::string::npos) {
    expected = msg.substr(exp + 11);
    found = msg.substr(0, exp);
  } else {
    // Some messages name no expectation, such as a number overflow; the whole remainder then
    // becomes what was found.
    expected = "valid JSON";
    found = msg;
  }
  if (found.compare(0, 11, "unexpected ") == 0) found = found.substr(11);
  expected = Printable(expected);
  found = Printable(found);
}

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // Two-byte example: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// A second pass over text that nlohmann already accepted: notes the line of every value by
// pointer and reports keys given twice in one object. Its depth is bounded by the parse.
class LineScanner {
 public:
  LineScanner(const std::string& text, std::unordered_map<std::string, int>& lines,
              std::vector<JsonProblem>& problems)
      : s_(text), lines_(lines), problems_(problems) {
    // Skips a UTF-8 byte order mark, which the parser also accepts; otherwise it would be taken
    // for the start of the root value.
    if (s_.compare(0, 3, "\xEF\xBB\xBF") == 0) i_ = 3;
  }

  void Run() { Value(""); }

 private:
  bool More() const { return i_ < s_.size(); }
  char Peek() const { return More() ? s_[i_] : '\0'; }

  void Space() {
    while (More()) {
      char c = s_[i_];
      // The one place that counts lines. That is enough because valid JSON has no raw newline
      // inside a string, and literals stop before one.
      if (c == '\n') ++line_;
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n') break;
      ++i_;
    }
  }

  uint32_t Hex4() {
    uint32_t v = 0;
    for (int k = 0; k < 4 && More(); ++k, ++i_) {
      char c = s_[i_];
      v <<= 4;
      if (c >= '0' && c <= '9') v |= static_cast<uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') v |= static_cast<uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') v |= static_cast<uint32_t>(c - 'A' + 10);
    }
    return v;
  }

  // Decoded exactly as nlohmann decodes keys, so that the pointers agree.
  std::string String() {
    std::string out;
    ++i_;  // opening quote
    while (More() && s_[i_] != '"') {
      char c = s_[i_++];
      if (c != '\\') {
        out += c;
        continue;
      }
      char e = More() ? s_[i_++] : '\0';
      switch (e) {
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          uint32_t cp = Hex4();
          if (cp >= 0xD800 && cp <= 0xDBFF && s_.compare(i_, 2, "\\u") == 0) {
            i_ += 2;
            uint32_t low = Hex4();
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          AppendUtf8(out, cp);
          break;
        }
        // Covers the escapes that stand for themselves: quote, backslash and slash.
        default: out += e; break;
      }
    }
    ++i_;  // closing quote
    return out;
  }

  void Value(const std::string& pointer) {
    Space();
    // Noted after the white space, so it is the line of the value's first character. For a
    // repeated key the later value overwrites the line, just as it replaces the value in the
    // document.
    lines_[pointer] = line_;
    char c = Peek();
    if (c == '{') {
      ++i_;
      std::unordered_set<std::string> seen;
      Space();
      if (Peek() == '}') {
        ++i_;
        return;
      }
      while (More()) {
        Space();
        int keyLine = line_;
        std::string key = String();
        std::string child = pointer + "/" + PointerToken(key);
        // A repeated key is reported at the line of the second key, and scanning goes on, so one
        // pass finds further repeats.
        if (!seen.insert(key).second)
          problems_.push_back({keyLine, child, "each key once in an object", Quote(key) + " a second time"});
        Space();
        ++i_;  // ':'
        Value(child);
        Space();
        if (Peek() == ',') {
          ++i_;
          continue;
        }
        ++i_;  // '}'
        break;
      }
    } else if (c == '[') {
      ++i_;
      Space();
      if (Peek() == ']') {
        ++i_;
        return;
      }
      for (size_t index = 0; More(); ++index) {
        Value(pointer + "/" + std::to_string(index));
        Space();
        if (Peek() == ',') {
          ++i_;
          continue;
        }
        ++i_;  // ']'
        break;
      }
    } else if (c == '"') {
      // The text is not needed here; the call just moves past the string.
      String();
    } else {
      while (More() && std::string_view(",]} \t\r\n").find(s_[i_]) == std::string_view::npos) ++i_;
    }
  }

  const std::string& s_;
  std::unordered_map<std::string, int>& lines_;
  std::vector<JsonProblem>& problems_;
  size_t i_ = 0;
  int line_ = 1;
};

}  // namespace

bool JsonDocument::Parse(const std::string& text, std::vector<JsonProblem>& problems) {
  // Clears what an earlier Parse left. After a failure both stay empty, and LineOf answers 0.
  root_ = Json();
  lines_.clear();
  WatchedSax sax(root_);
  // The true makes text after the root value an error; the false refuses comments.
  bool ok = Json::sax_parse(text, &sax, nlohmann::json::input_format_t::json, true, false);
  // A limit stops the parser through a false result without a call to parse_error, so the limits
  // are told apart by their own flags below.
  if (!ok || sax.failed() || sax.tooDeep() || !sax.overLimit().empty()) {
    JsonProblem p;
    p.pointer = sax.Pointer();
    if (!sax.overLimit().empty()) {
      // The parser gives no place for a value it was handed; the pointer names it.
      p.expected = sax.overLimit();
      p.found = sax.overLimitFound();
    } else if (sax.tooDeep()) {
      size_t at = DepthPosition(text);
      p.line = LineAt(text, at);
      p.expected = "arrays and objects nested at most " + std::to_string(kMaxDepth) + " deep";
      p.found = "deeper nesting at column " + std::to_string(ColumnAt(text, at));
    } else {
      // nlohmann reports the position just past the offending character.
      size_t at = sax.position() > 0 ? sax.position() - 1 : 0;
      p.line = LineAt(text, at);
      SplitSyntaxMessage(sax.message(), p.expected, p.found);
      p.found += " at column " + std::to_string(ColumnAt(text, at));
    }
    problems.push_back(std::move(p));
    root_ = Json();
    return false;
  }
  // Repeated keys are added to the problems but do not fail the parse, so a caller must look at
  // the list even when the answer is true.
  LineScanner(text, lines_, problems).Run();
  return true;
}

int JsonDocument::LineOf(const std::string& pointer) const {
  // Climbs to the nearest enclosing value that has a line, so a missing field is placed at its
  // object: "/objects/3/name" falls back to "/objects/3", then "/objects", then the root.
  std::string p = pointer;
  for (;;) {
    auto it = lines_.find(p);
    if (it != lines_.end()) return it->second;
    if (p.empty()) return 0;
    size_t slash = p.rfind('/');
    p.resize(slash == std::string::npos ? 0 : slash);
  }
}

std::string PointerToken(const std::string& key) {
  std::string out;
  out.reserve(key.size());
  for (char c : key) {
    // Both signs are escaped in a single pass, so the added '~' is not escaped again: "a/b"
    // becomes "a~1b" and "~1" becomes "~01". Without this, a slash in a key would look like a step
    // down.
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
  return out;
}

std::string Printable(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    // Plain printable ASCII, the common case, is copied a run at a time.
    size_t run = i;
    while (run < s.size() && static_cast<unsigned char>(s[run]) >= 0x20 && static_cast<unsigned char>(s[run]) < 0x7F)
      ++run;
    if (run > i) {
      out.append(s, i, run - i);
      i = run;
      continue;
    }
    auto c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the sequence length; 0 marks a stray continuation byte or an impossible
    // lead.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    bool good = len > 0 && i + len <= s.size();
    for (size_t k = 1; good && k < len; ++k) good = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    if (good && len == 2) good = c >= 0xC2;  // no overlong forms
    if (!good) {
      // Replaces one byte and tries again at the next, so a cut-off sequence does not swallow the
      // character after it: 0xC3 followed by "(" gives "?(".
      out += '?';
      ++i;
    } else if (len == 1 && (c < 0x20 || c == 0x7F)) {
      // Newlines and tabs are replaced too, which keeps a message on one line.
      out += '?';
      ++i;
    } else {
      out.append(s, i, len);
      i += len;
    }
  }
  return out;
}

namespace {
constexpr size_t kShownBytes = 80;

std::string Shorten(std::string s) {
  if (s.size() <= kShownBytes) return s;
  // Leaves room for the dots, then the loop steps back to the start of a character so none is
  // split. If a three-byte character fills bytes 76 to 78, the cut moves from 77 to 76 and the
  // result has 79 bytes.
  size_t cut = kShownBytes - 3;
  while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
  s.resize(cut);
  return s + "...";
}
}  // namespace

std::string DescribeValue(const Json& j) {
  // Compact output stays on one line, and invalid UTF-8 is replaced where dump would otherwise
  // throw.
  return Shorten(j.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// Going through a JSON string adds the quotes and escapes control characters. A long text is
// shortened after quoting, so it loses its closing quote.
std::string Quote(const std::string& s) { return DescribeValue(Json(s)); }

}  // namespace sf
