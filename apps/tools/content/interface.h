#pragma once
// The interface's own part of the generated levels: its pictures (the first level's finger,
// the buyers on the bidding screen) and its placing on any screen (pinned to the screen's
// edges, and a landscape layout of its own). Called by make_content.cpp for every level.
#include <nlohmann/json.hpp>

#include <filesystem>

namespace sfcontent {

// Writes finger.png and buyer0.png ... into `ui` (textures/ui/).
void InterfacePictures(const std::filesystem::path& ui);

// Finishes a level scene's interface: the top row pinned to the top of the screen and the
// shelves to its bottom, the landscape layout, the buyers, and on the first level the finger
// hint. `firstLevel`: the scene is the first level of the road.
void FinishInterface(nlohmann::ordered_json& scene, bool firstLevel);

}  // namespace sfcontent
