/*
 * Turns a play into script text, writing only what changes. The constructor puts the starting
 * settings in head_; each Frame then adds lines to body_ for what differs from the reader's
 * expectation and counts itself in pending_. Line writes that count out before its own text, so a
 * change lands after the frames that preceded it. Drawn is called after Frame, so that its hash
 * follows the frame it describes.
 */
#include "frontends/record/recording.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if __has_include("build_version.h")
#include "build_version.h"  // written by the build (apps/version.cmake)
#endif
#ifndef SF_BUILD_VERSION
#define SF_BUILD_VERSION "unknown"
#endif

namespace sf {

const char* BuildVersion() { return SF_BUILD_VERSION; }

uint64_t FrameHash(const Texture& frame) {
  constexpr uint64_t kPrime = 0x100000001b3ull;
  uint64_t h = 0xcbf29ce484222325ull;
  auto mix = [&h](uint64_t word) {
    h ^= word;
    h *= kPrime;
  };
  // The size goes in first, so the same bytes in another shape give another hash.
  mix(static_cast<uint64_t>(frame.width()));
  mix(static_cast<uint64_t>(frame.height()));
  const uint8_t* p = frame.data();
  const size_t n = frame.sizeBytes();
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w = 0;
    // Built from the highest byte down, so the first byte ends up lowest on any machine: bytes 1,
    // 2 and six zeros give 0x201.
    for (int b = 7; b >= 0; --b) w = (w << 8) | p[i + static_cast<size_t>(b)];
    mix(w);
  }
  // Left-over bytes go in one at a time, each as a word of its own; an odd number of RGBA pixels
  // leaves four.
  for (; i < n; ++i) mix(p[i]);
  return h;
}

std::string HashText(uint64_t hash) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(hash));
  return buf;
}

std::string FloatText(float f) {
  char buf[32];
  // Whole pixels as they are ("270", not "2.7e+02").
  if (std::fabs(f) < 1e7f && f == std::floor(f)) {
    std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(f));
    if (std::strtof(buf, nullptr) == f) return std::string(buf) == "-0" ? "-0" : buf;
  }
  // Tries more digits until the text reads back equal: 0.25 fails as "0.2" and passes as "0.25".
  // Nine significant digits are enough for any float. NaN never equals itself, so it is accepted
  // by its own test.
  for (int precision = 1; precision <= 9; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(f));
    if (std::strtof(buf, nullptr) == f || std::isnan(f)) return buf;
  }
  return buf;
}

const char* TouchPhaseWord(TouchPhase p) {
  switch (p) {
    case TouchPhase::Began: return "began";
    case TouchPhase::Moved: return "moved";
    case TouchPhase::Stationary: return "stationary";
    case TouchPhase::Ended: return "ended";
    case TouchPhase::Cancelled: return "cancelled";
  }
  return "cancelled";
}

// Compares against TouchPhaseWord, so reading and writing share one spelling. An unknown word
// leaves `out` as it was.
bool ParseTouchPhase(const std::string& word, TouchPhase& out) {
  for (TouchPhase p :
       {TouchPhase::Began, TouchPhase::Moved, TouchPhase::Stationary, TouchPhase::Ended, TouchPhase::Cancelled})
    if (word == TouchPhaseWord(p)) {
      out = p;
      return true;
    }
  return false;
}

namespace {

// Compares just the fields a `touch` line carries; two absent touches are equal.
bool Same(const std::optional<Touch>& a, const std::optional<Touch>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  return a->phase == b->phase && a->position == b->position && a->deltaPosition == b->deltaPosition;
}

// JSON quoting keeps a key with spaces, quotes or line breaks on one line. Invalid UTF-8 is
// replaced, where the default handler would throw.
std::string Quoted(const std::string& s) {
  return nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

Recorder::Recorder(const RecordingStart& start, size_t maxBytes) : maxBytes_(maxBytes) {
  head_ =
      "# A play of Sprayfair. Watch it: sprayfair --replay FILE; check it: sprayfair --headless --script FILE\n";
  head_ += "recording " + std::to_string(kRecordingFormat) + " " + Quoted(BuildVersion()) + "\n";
  head_ += "seed " + std::to_string(start.seed) + "\n";
  head_ += "size " + std::to_string(start.width) + "x" + std::to_string(start.height) + "\n";
  for (const Store::Entry& e : start.store)
    head_ += "store " + std::string(e.isFloat ? "float " : "int ") + Quoted(e.key) + " " +
             (e.isFloat ? FloatText(e.f) : std::to_string(e.i)) + "\n";
  if (start.tuning) head_ += "tuning\n";
  // Finger 0 presses the interface's buttons as the player's finger did.
  head_ += "taps on\n";
}

void Recorder::Line(const std::string& line) {
  Flush();
  body_ += line;
  body_ += '\n';
}

void Recorder::Flush() {
  if (pending_ == 0) return;
  body_ += "frames " + std::to_string(pending_) + "\n";
  pending_ = 0;
}

void Recorder::Frame(float dt, const std::optional<Touch>& touch, int fingers) {
  if (full_) return;
  // The first frame writes its time even if it equals the initial dt_ of 0.
  if (frames_ == 0 || dt != dt_) {
    dt_ = dt;
    Line("dt " + FloatText(dt));
  }
  const int count = touch ? 1 : 0;
  // One finger with a record, or none without, is the automatic case, kept as -1. Two fingers with
  // a record give 2 and so need a line.
  const int wanted = fingers == count ? -1 : fingers;
  if (wanted != fingers_) {
    fingers_ = wanted;
    Line(wanted < 0 ? std::string("fingers auto") : "fingers " + std::to_string(wanted));
  }
  // A finger put down and held still for three frames writes one `began` line; the next two
  // records match next_, and all three become `frames 3`.
  if (!Same(touch, next_)) {
    if (touch)
      Line("touch " + std::string(TouchPhaseWord(touch->phase)) + " " + FloatText(touch->position.x) + " " +
           FloatText(touch->position.y) + " " + FloatText(touch->deltaPosition.x) + " " +
           FloatText(touch->deltaPosition.y));
    else
      Line("touch none");
  }
  // What the runner reports next without a new line: a finger down stays where it is, one
  // that lifted is gone.
  next_ = touch;
  if (next_) {
    if (next_->phase == TouchPhase::Ended || next_->phase == TouchPhase::Cancelled) {
      next_.reset();
    } else {
      next_->phase = TouchPhase::Stationary;
      next_->deltaPosition = {};
    }
  }
  ++pending_;
  ++frames_;
  time_ += static_cast<double>(dt);
  // Tested after the frame is recorded, so the text can pass the limit by that frame's lines. The
  // flush puts the idle count in body_ before recording stops.
  if (head_.size() + body_.size() > maxBytes_) {
    Flush();
    full_ = true;
  }
}

void Recorder::Drawn(double time, const Texture& frame) {
  if (full_) return;
  const auto second = static_cast<int64_t>(std::floor(time));
  // Seconds start at 0, so time 0.9 adds nothing and 1.02 adds the first hash. A jump from 1.9 to
  // 3.1 adds one hash, for second 3.
  if (second <= hashedSecond_) return;
  hashedSecond_ = second;
  Line("hash " + HashText(FrameHash(frame)) + "  # frame " + std::to_string(frames_) + ", second " +
       std::to_string(second));
}

std::string Recorder::Text() const {
  std::string text = head_ + body_;
  // The idle count goes into the copy only, so pending_ keeps growing and a later Text shows one
  // longer run.
  if (pending_ > 0) text += "frames " + std::to_string(pending_) + "\n";
  text += "end " + std::to_string(frames_) + "\n";
  return text;
}

}  // namespace sf
