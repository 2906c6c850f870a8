// Headless runs: a scene or a level, a fixed frame time, a seed, a
// preference file, an input script, and a trace of JSON lines.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>
#include "platform/backend/game_entry.h"

namespace pf {

class Engine;

struct SimOptions {
  std::string contentDir = "content";
  GameEntry game;         // the game's scene and level names
  std::string scene;      // a scene by name
  int level = 0;          // a level by number (played in the game scene)
  std::string levelFile;  // a level file from any path
  bool bare = false;      // the level alone, without the game scene
  uint64_t seed = 1;
  std::string prefsPath;  // empty: an in-memory store
  std::map<std::string, int32_t> prefsSet;  // written before the run
  // Called once the store is open, before prefsSet is written: the app lays
  // out a started game there, so the values given change it instead of
  // being overwritten by the game's first run.
  std::function<void(Engine&)> beforeSets;
  // Called after every frame (a benchmark times the frames with it).
  std::function<void(Engine&)> afterFrame;
  std::string scriptPath;
  std::string scriptText;  // used when no path is given
  double timeLimit = 60;
  bool untilDecided = false;
  double after = 0;       // seconds to keep running once decided
  std::vector<double> snapshots;
  std::vector<std::string> snapshotOf;  // names or tags; empty: every object
  bool snapshotAtEnd = false;
  bool noAds = false;     // the test-ad network fills nothing and shows nothing
  double adAutoClose = 3; // seconds a test ad stays up before it closes itself (0: until tapped)
  // The wall clock at the start, in seconds since 1970 UTC; it then moves
  // with the frames and the script's "clock" lines.
  int64_t clockStart = 1767225600;
};

struct SimResult {
  std::string outcome;  // "won", "lost" or "" (undecided)
  std::string error;    // set when the run could not start
  double endTime = 0;
  // 0 won, 1 lost, 2 undecided, 3 error (also: a preference write failed),
  // 128 + N when signal N stopped the run.
  int exitCode = 3;
  int stoppedBy = 0;    // the signal that stopped the run, or 0
  std::vector<std::string> prefsProblems;  // preference file lines, for stderr
};

SimResult RunSimulation(const SimOptions& options, std::ostream& trace);

}  // namespace pf
