/*
 * Starts the game scene on a chosen level, standing a level file in for the numbered one when a
 * path is given.
 */
#include "tools/analyzer/level_source.h"
#include "platform/scene/engine.h"

namespace pinfall::analyzer {

std::string LevelSource::Label() const {
  return levelFile.empty() ? "Level " + std::to_string(level) : levelFile;
}

bool LoadLevelScene(pf::Engine& engine, const LevelSource& source, std::string* error) {
  if (!source.levelFile.empty()) {
    pf::Template t = engine.templates().LoadFile(source.levelFile, error);
    if (!t) return false;
    // Has to precede the scene load, as does the preference below, for the scene to start on this
    // level.
    engine.templates().Put("levels/Level " + std::to_string(source.level), t);
  }
  engine.prefs().SetInt("CurrentLevel", source.level);
  return engine.LoadSceneNow("MainGame", error);
}

}  // namespace pinfall::analyzer
