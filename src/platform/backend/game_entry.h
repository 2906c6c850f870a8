// The names of the game a backend needs to start it, given by the app: the
// engine and its backends know no scene, template path or preference of the
// game's own.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace pf {

class Engine;
class PrefStore;

struct GameEntry {
  std::string startScene;                   // the first scene of a launch
  std::vector<std::string> standInScenes;   // tried in order when it is missing (play)
  std::string gameScene;                    // the scene a level is played in
  std::string levelPath;                    // level N is the template levelPath + N
  std::string levelKey;                     // the preference naming the level the game scene plays
  // A save to play level N straight away in (the web page's ?level=N): a
  // started game with N open. Without it only levelKey is written.
  std::function<void(PrefStore&, int level)> startedAt;
  // Saved progress that only rises, each with its highest sound value: a
  // second copy of the game writing the save never takes it back.
  std::vector<std::pair<std::string, int32_t>> risingKeys;
  // The save was read again (another copy wrote it while this one was in
  // the background): what the screen shows of it is brought up to date.
  std::function<void(Engine&)> saveReloaded;

  std::string LevelTemplate(int level) const { return levelPath + std::to_string(level); }
};

}  // namespace pf
