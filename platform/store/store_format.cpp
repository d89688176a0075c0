#include "platform/store/store_format.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

namespace sf::store_file {

namespace {

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

constexpr char kHex[] = "0123456789abcdef";
constexpr char kUpperHex[] = "0123456789ABCDEF";

std::string Hex8(uint32_t v) {
  std::string out(8, '0');
  for (int k = 7; k >= 0; --k, v >>= 4) out[static_cast<size_t>(k)] = kHex[v & 0xFu];
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ParseHex8(std::string_view s, uint32_t* out) {
  if (s.size() != 8) return false;
  uint32_t v = 0;
  for (char c : s) {
    int d = HexDigit(c);
    if (d < 0) return false;
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  *out = v;
  return true;
}

bool ParseInt32(std::string_view s, int32_t* out) {
  if (s.empty()) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
  return ec == std::errc() && end == s.data() + s.size();
}

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Exactly `n` fields separated by single spaces.
template <size_t N>
bool SplitFields(std::string_view line, std::array<std::string_view, N>* fields) {
  for (size_t k = 0; k < N; ++k) {
    size_t space = line.find(' ');
    if (k + 1 == N) {
      if (space != std::string_view::npos) return false;
      (*fields)[k] = line;
    } else {
      if (space == std::string_view::npos) return false;
      (*fields)[k] = line.substr(0, space);
      line.remove_prefix(space + 1);
    }
  }
  return true;
}

enum class LineCheck { kOk, kMalformed, kChecksum };

// Splits "body crc" and checks the crc against the body.
LineCheck CheckCrc(std::string_view line, std::string_view* body) {
  size_t space = line.rfind(' ');
  if (space == std::string_view::npos) return LineCheck::kMalformed;
  uint32_t crc = 0;
  if (!ParseHex8(line.substr(space + 1), &crc)) return LineCheck::kMalformed;
  *body = line.substr(0, space);
  return Crc32(*body) == crc ? LineCheck::kOk : LineCheck::kChecksum;
}

// Text taken from a damaged file goes into a one-line message; keep it short and printable.
std::string Printable(std::string_view raw) {
  std::string escaped = EscapeKey(raw.substr(0, 24));
  if (raw.size() > 24) escaped += "...";
  return escaped;
}

}  // namespace

uint32_t Crc32(std::string_view bytes) {
  uint32_t c = 0xFFFFFFFFu;
  for (char ch : bytes) c = kCrcTable[(c ^ static_cast<unsigned char>(ch)) & 0xFFu] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::string EscapeKey(std::string_view key) {
  std::string out;
  out.reserve(key.size());
  for (char ch : key) {
    auto b = static_cast<unsigned char>(ch);
    if (b > 0x20 && b < 0x7F && b != '%') {
      out += ch;
    } else {
      out += '%';
      out += kUpperHex[b >> 4];
      out += kUpperHex[b & 0xFu];
    }
  }
  return out;
}

bool UnescapeKey(std::string_view text, std::string* key) {
  key->clear();
  for (size_t k = 0; k < text.size(); ++k) {
    auto b = static_cast<unsigned char>(text[k]);
    if (b == '%') {
      if (k + 2 >= text.size()) return false;
      int hi = HexDigit(text[k + 1]);
      int lo = HexDigit(text[k + 2]);
      if (hi < 0 || lo < 0) return false;
      *key += static_cast<char>(hi * 16 + lo);
      k += 2;
    } else if (b > 0x20 && b < 0x7F) {
      *key += text[k];
    } else {
      return false;
    }
  }
  return true;
}

std::string WithCrc(std::string_view text) {
  std::string line(text);
  line += ' ';
  line += Hex8(Crc32(text));
  return line;
}

std::string EncodeRecord(const std::string& key, const StoreTable::Value& value) {
  std::string body;
  if (value.isFloat) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value.f, sizeof bits);
    body = "f " + EscapeKey(key) + " " + Hex8(bits);
  } else {
    body = "i " + EscapeKey(key) + " " + std::to_string(value.i);
  }
  std::string line = WithCrc(body);
  line += '\n';
  return line;
}

std::string Encode(const StoreTable& table) {
  std::string out = WithCrc(std::string(kMagic) + " " + std::to_string(kVersion) + " " +
                            std::to_string(table.Size()));
  out += '\n';
  for (const Store::Entry& e : table.Entries()) {
    out += EncodeRecord(e.key, StoreTable::Value{e.isFloat, e.i, e.f});
  }
  return out;
}

Decoded Decode(std::string_view bytes) {
  Decoded d;
  if (bytes.empty()) {
    d.problems.push_back("the file is empty");
    return d;
  }

  // Lines end in "\n"; a "\r" before it is dropped, so a file saved by an editor that writes
  // CRLF reads the same.
  // Lines are taken one at a time, so a file of millions of empty lines costs no memory
  // beyond its bytes.
  const bool cutOff = bytes.back() != '\n';
  const size_t lineCount =
      static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + (cutOff ? 1 : 0);
  size_t cursor = 0;
  auto nextLine = [&]() {
    size_t end = bytes.find('\n', cursor);
    const bool complete = end != std::string_view::npos;
    if (!complete) end = bytes.size();
    std::string_view line = bytes.substr(cursor, end - cursor);
    if (complete && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    cursor = end + 1;
    return line;
  };
  const std::string_view headerLine = nextLine();

  // The header: magic, version, record count. A newer game must keep this shape.
  bool haveCount = false;
  uint64_t expected = 0;
  {
    std::string_view body;
    std::array<std::string_view, 3> f;
    const bool sound = CheckCrc(headerLine, &body) == LineCheck::kOk && SplitFields(body, &f) &&
                       f[0] == kMagic;
    const bool known = sound && (f[1] == "1" || f[1] == "2");
    // Only a newer version is refused (a newer game keeps the header's shape and writes a
    // larger number there); a version that is no number we know is damage like any other,
    // and the records that check out are read as a log.
    const bool newer = sound && !known && AllDigits(f[1]) && f[1].size() < 10 &&
                       std::stoi(std::string(f[1])) > kVersion;
    if (newer) {
      d.refused = true;
      d.newer = true;
      d.problems.push_back("it was written by a newer Sprayfair (store format version " +
                           std::string(f[1]) + ", this one reads version " +
                           std::to_string(kVersion) + ")");
      return d;
    }
    if (sound && !known) {
      d.problems.push_back("it has an unknown store format version '" + Printable(f[1]) + "'");
    } else if (sound && AllDigits(f[2]) && f[2].size() < 10) {
      haveCount = true;
      d.version = f[1] == "1" ? 1 : 2;
      expected = std::stoull(std::string(f[2]));
    } else if (headerLine.substr(0, std::strlen(kMagic)) == kMagic) {
      d.problems.push_back("the header line is damaged");
    } else {
      d.problems.push_back("it has no store header");
    }
  }
  // Past the snapshot of a version 2 file comes the log: later records replace earlier ones.
  // Under a damaged header the version is unknown; reading it as a log keeps the latest value.
  const bool log = d.version != 1;

  size_t badLines = 0;
  std::string firstBad;
  // The snapshot ends at the header's count, or earlier at the first record that is not in
  // key order: when damage has cost lines, log records must not be read as snapshot records
  // (the latest value of a key would lose to an older one).
  bool inSnapshot = expected > 0;
  size_t snapshotEnd = 0;  // the first line past a snapshot cut short by order, else 0
  std::string previousKey;
  bool havePrevious = false;
  for (size_t n = 1; n < lineCount; ++n) {
    const std::string_view line = nextLine();
    const bool last = n + 1 == lineCount;
    if (n > expected) inSnapshot = false;
    if (last && cutOff && d.version == 2 && !inSnapshot) {
      d.tornTail = true;
      break;
    }
    std::string_view body;
    std::array<std::string_view, 3> f;
    std::string key;
    StoreTable::Value value;
    const char* fault = nullptr;
    LineCheck check = CheckCrc(line, &body);
    if (line.empty()) {
      fault = "is empty";
    } else if (check == LineCheck::kChecksum) {
      fault = last && cutOff ? "is cut off" : "fails its checksum";
    } else if (check != LineCheck::kOk || !SplitFields(body, &f) || !UnescapeKey(f[1], &key)) {
      fault = last && cutOff ? "is cut off" : "is malformed";
    } else if (f[0] == "i" && ParseInt32(f[2], &value.i)) {
      value.isFloat = false;
    } else if (uint32_t bits = 0; f[0] == "f" && ParseHex8(f[2], &bits)) {
      value.isFloat = true;
      std::memcpy(&value.f, &bits, sizeof bits);
    } else {
      fault = "has an unreadable value";
    }
    if (fault == nullptr && log && inSnapshot && havePrevious && !(previousKey < key)) {
      inSnapshot = false;
      snapshotEnd = n;
    }
    // A key appears once in a snapshot; only the log may repeat it.
    if (fault == nullptr && !log && n <= expected && d.table.Has(key)) {
      fault = "repeats an earlier key";
    }
    if (fault == nullptr && inSnapshot) {
      previousKey = key;
      havePrevious = true;
    }
    if (fault != nullptr) {
      if (badLines++ == 0) firstBad = "line " + std::to_string(n + 1) + " " + fault;
      continue;
    }
    d.table.Put(key, value);
  }
  if (badLines == 1) {
    d.problems.push_back(firstBad);
  } else if (badLines > 1) {
    d.problems.push_back(std::to_string(badLines) + " damaged lines, the first: " + firstBad);
  }
  if (cutOff && badLines == 0 && !d.tornTail) d.problems.push_back("the last line has no line end");

  const uint64_t recordLines = lineCount - 1 - (d.tornTail ? 1 : 0);
  if (snapshotEnd != 0 && badLines == 0) {
    d.problems.push_back("the snapshot ends at line " + std::to_string(snapshotEnd + 1) + " after " +
                         std::to_string(snapshotEnd - 1) + " of its " + std::to_string(expected) + " records");
  } else if (haveCount && expected > recordLines) {
    d.problems.push_back(std::to_string(expected - recordLines) +
                         " records are missing at the end (the file was cut short)");
  } else if (haveCount && !log && expected < recordLines) {
    d.problems.push_back("it holds " + std::to_string(recordLines - expected) +
                         " more lines than its header lists");
  }
  return d;
}

}  // namespace sf::store_file
