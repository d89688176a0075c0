#pragma once
// Short vibrations. The game plays two patterns; headless, the patterns played are recorded
// (the newest kCapacity of them, with a count of the older ones dropped) so tests and dumps
// can see them. A device front end installs a player.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/bounded_log.h"

namespace sf {

enum class HapticPattern { LightImpact, HeavyImpact };

class Haptics {
 public:
  static constexpr size_t kCapacity = 1000;

  // A switched-off facility plays and records nothing (the sound switch turns taps off with
  // the sound).
  void Play(HapticPattern p) {
    if (!enabled_) return;
    played_.Push(p);
    if (device_) device_(p);
  }
  // The kept patterns, oldest first.
  std::vector<HapticPattern> played() const { return played_.Entries(); }
  // Patterns played since the engine was made that the record no longer holds.
  uint64_t dropped() const { return played_.dropped(); }
  void SetEnabled(bool on) { enabled_ = on; }
  bool enabled() const { return enabled_; }
  void SetDevice(std::function<void(HapticPattern)> device) { device_ = std::move(device); }
  static const char* Name(HapticPattern p) { return p == HapticPattern::LightImpact ? "light" : "heavy"; }

 private:
  BoundedLog<HapticPattern> played_{kCapacity};
  std::function<void(HapticPattern)> device_;
  bool enabled_ = true;
};

}  // namespace sf
