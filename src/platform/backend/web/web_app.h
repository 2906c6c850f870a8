// The game in a browser tab: an SDL2 canvas with a WebGL context, touch and
// mouse through SDL, OpenAL on Web Audio, saves in IndexedDB, and one frame
// per display refresh from the browser's own loop instead of a blocking one.
#pragma once
#include <cstdint>
#include <string>
#include "platform/backend/game_entry.h"

namespace pf {

struct WebOptions {
  std::string contentDir = "/content";  // packaged with the page
  std::string saveDir = "/save";        // kept in IndexedDB
  std::string shotsDir = "/shots";      // screenshots, handed over as downloads
  GameEntry game;                       // the game's scene and level names
  std::string scene;                    // the first scene; empty: game.startScene
  uint64_t seed = 1;
};

// Mounts the saves, then starts the frame loop and returns; the browser
// calls the game from then on.
void StartWebApp(const WebOptions& options);

}  // namespace pf
