#pragma once
// Short vibrations. The game plays two patterns; headless, every pattern played is recorded
// so tests and dumps can see it. A device front end installs a player.
#include <functional>
#include <string>
#include <vector>

namespace sf {

enum class HapticPattern { LightImpact, HeavyImpact };

class Haptics {
 public:
  void Play(HapticPattern p) {
    played_.push_back(p);
    if (device_) device_(p);
  }
  const std::vector<HapticPattern>& played() const { return played_; }
  void SetDevice(std::function<void(HapticPattern)> device) { device_ = std::move(device); }
  static const char* Name(HapticPattern p) { return p == HapticPattern::LightImpact ? "light" : "heavy"; }

 private:
  std::vector<HapticPattern> played_;
  std::function<void(HapticPattern)> device_;
};

}  // namespace sf
