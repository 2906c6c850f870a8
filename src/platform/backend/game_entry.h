// The names of the game a backend needs to start it, given by the app: the
// engine and its backends know no scene, template path or preference of the
// game's own.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace pf {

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

  std::string LevelTemplate(int level) const { return levelPath + std::to_string(level); }
};

}  // namespace pf
