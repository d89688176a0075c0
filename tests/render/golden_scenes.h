#pragma once
// The scripted moments of the shipped game whose frames are kept as golden PNGs in
// tests/render/goldens/. Each script runs from boot; the frame is taken at its end.
#include <string>
#include <vector>

namespace sfgolden {

struct Moment {
  const char* name;    // goldens/<name>.png
  std::string script;  // runner commands
};

// Into the painting level, started, the first can sweeping over the sheet.
inline const char* const kStarted =
    "frames 2\n"
    "call SceneControl SceneControl.OpenLevel Level3\n"
    "frames 2\n";
inline const std::string kSpraying = std::string(kStarted) +
                                     "click Canvas/Intro/Start\n"
                                     "frames 1\n"
                                     "call Tools/Spray/Nozzle Animator.Play Sweep\n";
// Every step after the first spray, up to the second can's sweep.
inline const std::string kToLastStep = kSpraying +
                                       "seconds 4\n"
                                       "click Tools/Hand/Done\n"
                                       "frames 1\n"
                                       "click Tools/Scrapper/Done\n"
                                       "frames 1\n"
                                       "click Tools/NewsPaper/Done\n"
                                       "frames 1\n"
                                       "click Tools/Bowl/Done\n"
                                       "frames 1\n"
                                       "seconds 2.1\n"
                                       "call Tools/Spray2/Nozzle Animator.Play Sweep\n";

inline std::vector<Moment> Moments() {
  return {
      {"level_start", kStarted},
      {"spray_stroke", kSpraying + "seconds 0.9\n"},
      {"step_preview", kSpraying + "seconds 4\n"},
      {"finished_picture", kToLastStep + "seconds 5.8\n"},
      {"win_panel", kToLastStep + "seconds 13.7\n"},
  };
}

}  // namespace sfgolden
