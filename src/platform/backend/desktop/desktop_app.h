// The game on a desktop: `play` in a window, and `shot`, a frame of a scene
// or a level rendered to a PNG without any visible screen.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "platform/backend/game_entry.h"

namespace pf {

class Engine;

struct PlayOptions {
  std::string contentDir = "content";
  GameEntry game;                 // the game's scene and level names
  std::string prefsPath;          // empty: the default preference file
  std::string scene;              // the first scene; empty: game.startScene
  std::string levelFile;          // instead: this level file, played in the game scene
  // Called once the preference file is open, before the first scene: the
  // app lays out a started game there when the run goes straight to a round.
  std::function<void(Engine&)> beforeStart;
  int width = 450, height = 800;  // window size, portrait
  uint64_t seed = 1;
  bool vsync = true;
  std::string fontPath;     // empty: the renderer's default (DejaVu Sans)
  bool noAds = false;       // the test-ad network fills nothing and shows nothing
  double adAutoClose = 0;   // > 0: a test ad closes itself after this many seconds
  // For tests and measurements.
  std::string scriptPath;   // an input script played into the window's input
  std::string untilScene;   // leave (code 0) once this scene has shown a frame
  double untilSceneAfter = 0;  // ... and this many seconds more
  double timeLimit = 0;     // > 0: leave (code 2) at this game time
  bool fixedStep = false;   // every frame advances 1/60 s, without pacing
  std::string shotAtEnd;    // the window's last frame as a PNG
  // Presses put into the window's event queue, as a mouse or a finger would,
  // `at` seconds after the --until-scene scene shows (or after the start);
  // window points from the top left. Each lifts 0.1 s later.
  struct Tap {
    double at = 0;
    float x = 0, y = 0;
    bool touch = false;
  };
  std::vector<Tap> taps;
  bool stats = false;       // frames per second and draw calls on the log every 5 s
};

// 0 when the player leaves, a test's goal is met or the time limit of a run
// without one passes; 2 when the time limit comes before the --until-scene
// scene; 3 when the game cannot start.
int RunPlay(const PlayOptions& options);

struct ShotOptions {
  std::string contentDir = "content";
  GameEntry game;          // the game's scene and level names
  std::string scene;       // a scene by name, or ...
  int level = 0;           // level N in the game scene, or ...
  std::string levelFile;   // a level file from any path
  bool bare = false;       // the level alone under a default camera
  std::string scriptPath;
  double time = 0;         // game time of the frame
  std::string out = "shot.png";
  int width = 720, height = 1280;
  uint64_t seed = 1;
  std::string prefsPath;   // empty: in memory
  std::map<std::string, int32_t> prefsSet;
  std::function<void(Engine&)> beforeSets;  // as SimOptions::beforeSets
  std::string fontPath;
  bool noAds = false;
  double adAutoClose = 3;  // as headless runs: scripted rounds go on past an ad
  int64_t clockStart = 1767225600;  // the wall clock at the start (it moves with the frames)
  bool stats = false;      // one JSON line about the frame on standard output
  bool quiet = false;      // no log lines
  bool planFill = true;    // false: every triangle drawn, all blended (to compare)
  bool pictures = true;    // false: small sprites seen many times drawn as shapes (to compare)
};

// 0 when the PNG was written, 3 on an error (said on standard error).
int RunShot(const ShotOptions& options);

}  // namespace pf
