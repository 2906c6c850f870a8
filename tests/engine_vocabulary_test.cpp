// The engine speaks no game words: no tag, physics layer, scene or
// preference key of the game is written in src/platform/ outside comments.
// They belong to the game (src/game/layers.cpp, app/game_entry.h) and its
// content (content/art/style.json).
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The text of a C++ file with its comments blanked out (string literals kept).
std::string WithoutComments(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '"' || s[i] == '\'') {
      char q = s[i];
      out += s[i++];
      while (i < s.size() && s[i] != q) {
        if (s[i] == '\\' && i + 1 < s.size()) out += s[i++];
        out += s[i++];
      }
      if (i < s.size()) out += s[i];
    } else if (s.compare(i, 2, "//") == 0) {
      while (i < s.size() && s[i] != '\n') ++i;
      out += '\n';
    } else if (s.compare(i, 2, "/*") == 0) {
      size_t end = s.find("*/", i + 2);
      i = end == std::string::npos ? s.size() : end + 1;
    } else {
      out += s[i];
    }
  }
  return out;
}

TEST(EngineVocabulary, NoGameTagLayerSceneOrKeyInThePlatform) {
  const std::vector<std::string> words = {
      // tags
      "Hero", "Princess", "Goblin", "Coin", "Chest", "Sword", "Magma", "Water", "Rock", "Saw", "Weight",
      "ToxicCloud", "WayPoint", "Ground", "Pin",
      // physics layers (the engine keeps "Default")
      "Static", "Drag", "Ignore Raycast", "Rope", "Lava", "Air", "TransparentFX",
      // scenes
      "Start", "ovu 2", "Splash", "MainHome", "MainGame",
      // preference keys
      "StartGame", "Life", "Sound", "Music", "Vir", "LockLevel", "CurrentLevel", "appStartedNumber"};
  fs::path platform = fs::path(PINFALL_CONTENT_DIR).parent_path() / "src" / "platform";
  ASSERT_TRUE(fs::is_directory(platform)) << platform;
  std::vector<std::string> found;
  for (auto& entry : fs::recursive_directory_iterator(platform)) {
    auto ext = entry.path().extension();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    std::ifstream f(entry.path());
    std::stringstream ss;
    ss << f.rdbuf();
    std::string code = WithoutComments(ss.str());
    for (auto& w : words)
      if (code.find("\"" + w + "\"") != std::string::npos)
        found.push_back(fs::relative(entry.path(), platform).string() + ": \"" + w + "\"");
  }
  EXPECT_TRUE(found.empty()) << [&] {
    std::string all;
    for (auto& f : found) all += "\n  " + f;
    return all;
  }();
}

}  // namespace
