#pragma once
// What every way of running the game starts from unless told otherwise: the command line,
// the headless runner, the desktop window and the page.
namespace sf {

inline constexpr float kDefaultFrameTime = 1.0f / 60.0f;  // seconds: a 60 Hz display
inline constexpr int kDefaultScreenWidth = 540;           // pixels, portrait
inline constexpr int kDefaultScreenHeight = 960;
// The interface's tap sound (a content path), played by a front end when a tap presses a
// button, and its volume.
inline constexpr const char* kClickSound = "sounds/click.wav";
inline constexpr float kClickVolume = 0.8f;

}  // namespace sf
