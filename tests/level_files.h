// The level files shipped in content/levels, by number, so the level checks
// cover every level present without a list to keep up to date.
#pragma once
#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

// The HUD's band in the game scene (coins, lives, objective icons) starts
// this far above the centre of a 720 x 1280 screen, in world units.
constexpr float kHudBottom = 5.5f;

inline std::vector<int> LevelFilesPresent() {
  std::vector<int> levels;
  const std::regex name(R"(Level (\d+)\.json)");
  for (auto& entry : std::filesystem::directory_iterator(std::string(PINFALL_CONTENT_DIR) + "/levels")) {
    std::smatch m;
    const std::string file = entry.path().filename().string();
    if (std::regex_match(file, m, name)) levels.push_back(std::stoi(m[1]));
  }
  std::sort(levels.begin(), levels.end());
  return levels;
}
