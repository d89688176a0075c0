#pragma once
// A play as it happened, written as a runner script (docs/runner.md, "Recordings"): the
// settings the game started with (seed, screen, the saved game's values), then per frame
// the frame time and finger 0's record, idle runs folded into `frames N`, a hash of the
// drawn frame every second of game time, and an `end` line. The window and the page write
// them; `sprayfair --headless --script FILE` and `sprayfair --replay FILE` play them back
// to the same frames, byte for byte.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/input.h"
#include "platform/paint/texture.h"
#include "platform/store/store.h"

namespace sf {

// The format a recording's first command names (`recording 1 BUILD`); a reader refuses
// others.
inline constexpr int kRecordingFormat = 1;

// The build that made a recording: the source's git description when it was built.
const char* BuildVersion();

// The hash a recording keeps of a drawn frame: FNV-1a over the width, the height and the
// RGBA bytes, eight at a time as little-endian words. The same on every build.
uint64_t FrameHash(const Texture& frame);
std::string HashText(uint64_t hash);  // 16 lower-case hex digits

// Floats as the shortest text that reads back as the same float ("0.1", "0.016666668").
std::string FloatText(float f);

// A touch phase as a recording's `touch` line spells it ("began", "moved", ...), and back.
const char* TouchPhaseWord(TouchPhase p);
bool ParseTouchPhase(const std::string& word, TouchPhase& out);

// The settings a play started with, written before its first frame.
struct RecordingStart {
  uint64_t seed = 0;
  int width = 540, height = 960;
  std::vector<Store::Entry> store;  // the saved game as the game booted on it
  bool tuning = false;              // the first boot opened the spray tuning scene
};

class Recorder {
 public:
  // `maxBytes` bounds what it keeps: past it the recorder stops taking frames and says so
  // (full()), so a forgotten recording never eats the memory of a long play.
  explicit Recorder(const RecordingStart& start, size_t maxBytes = 32u << 20);

  // One frame as the game took it: its frame time, finger 0's record (none when no finger
  // is down) and the number of fingers reported.
  void Frame(float dt, const std::optional<Touch>& touch, int fingers);
  // The frame just drawn for the game time `time` (after that frame): its hash goes in at
  // each whole second passed.
  void Drawn(double time, const Texture& frame);

  // Takes no more frames (the screen changed size, which a recording cannot say).
  void Close() {
    Flush();
    full_ = true;
  }
  // The whole recording so far, ended with its `end` line; the recorder goes on.
  std::string Text() const;
  uint64_t frames() const { return frames_; }
  double time() const { return time_; }
  bool full() const { return full_; }
  size_t bytes() const { return body_.size(); }

 private:
  void Line(const std::string& line);
  void Flush();

  std::string head_, body_;
  size_t maxBytes_;
  bool full_ = false;
  uint64_t frames_ = 0;
  uint64_t pending_ = 0;  // idle frames not yet written as `frames N`
  double time_ = 0;
  int64_t hashedSecond_ = 0;
  float dt_ = 0;
  // Finger 0 as the runner would report it next without a new `touch` line.
  std::optional<Touch> next_;
  int fingers_ = -1;  // -1: the count follows the record (1 or 0)
};

}  // namespace sf
