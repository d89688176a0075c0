#pragma once
// The one table of persistent store keys. Every key the game reads or writes is named here,
// so two components can never disagree on a spelling or give one key two meanings.
// Integers are 32-bit signed, floats 32-bit; booleans are stored as the integers 1 and 0.
#include <cstdint>
#include <string>

namespace sf::keys {

// integer: saved coins. Created with 0 by the wallet's Start.
inline constexpr const char* coin = "Coin";
// integer: build index of the level scene to load at the next start. Created by the boot.
inline constexpr const char* levelId = "LevelId";
// integer: the build index that followed the boot scene at the first start. Created by the boot.
inline constexpr const char* firstLevel = "FirstLevel";
// integer: 1 while all audio plays, 0 while it is paused (1 means sound on, not muted).
inline constexpr const char* soundMute = "SoundMute";
// integer: 1 when the player asked for reduced motion (short transitions, less confetti),
// else 0. Missing reads 0: full motion. A front end may set it from the system's preference.
inline constexpr const char* reducedMotion = "ReducedMotion";
// integer: 1 once the player has made a first stroke with the spray can: the first level's
// finger hint is not shown again. Missing reads 0: the hint shows.
inline constexpr const char* fingerHint = "FingerHint";
// integer: 1 when the tuning scene's feedback switch is set, else 0.
inline constexpr const char* isFeedbackScene = "isFeedbackScene";
// float: spray radius and hardness chosen in the tuning scene.
inline constexpr const char* radius = "Radius";
inline constexpr const char* hard = "Hard";

// integer: 1 when the level button with this id is open. "Level" + id, no space: Level3.
inline std::string Level(int32_t id) { return "Level" + std::to_string(id); }
// integer: 1 when the shop product with this asset name is bought: sellRed.
inline std::string Sell(const std::string& productName) { return "sell" + productName; }

}  // namespace sf::keys
