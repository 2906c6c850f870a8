// How the backends start Pinfall: its scenes, where its levels are and how
// the game scene is told which one to play.
#pragma once
#include "platform/backend/game_entry.h"
#include "platform/core/prefs.h"
#include "rounds/progress.h"

namespace pinfall {

inline pf::GameEntry PinfallEntry() {
  pf::GameEntry g;
  g.startScene = "Start";
  // Without the start scene, the nearest thing: home, else a round.
  g.standInScenes = {"MainHome", "MainGame"};
  g.gameScene = "MainGame";
  g.levelPath = "levels/Level ";
  g.levelKey = "CurrentLevel";
  g.startedAt = [](pf::PrefStore& prefs, int level) {
    for (auto [k, v] : {std::pair<const char*, int>{"StartGame", 1}, {"Coin", kFirstRunCoins}, {"Life", kMaxLives},
                        {"Sound", 1}, {"Music", 1}, {"Vir", 1}})
      prefs.SetInt(k, v);
    prefs.SetInt("LockLevel", level);
    prefs.SetInt("CurrentLevel", level);
  };
  return g;
}

}  // namespace pinfall
