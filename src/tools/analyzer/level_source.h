// Which level an analysis plays: a shipped level by number, or a level file
// from any path played in its place.
#pragma once
#include <string>

namespace pf { class Engine; }

namespace pinfall::analyzer {

struct LevelSource {
  std::string contentDir = "content";
  int level = 0;          // the level number the game scene loads
  std::string levelFile;  // played as that level when set
  std::string Label() const;
};

// Puts the level file in place of its number (when given) and loads the
// game scene; false with a message naming the file.
bool LoadLevelScene(pf::Engine& engine, const LevelSource& source, std::string* error);

}  // namespace pinfall::analyzer
