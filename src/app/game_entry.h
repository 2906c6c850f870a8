// How the backends start Pinfall: its scenes, where its levels are and how
// the game scene is told which one to play.
#pragma once
#include <cstdint>
#include <limits>
#include "audio/sound_settings.h"
#include "frontend/home_manager.h"
#include "platform/backend/game_entry.h"
#include "platform/scene/engine.h"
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
  // A second tab or window saving later never locks a level again, nor
  // makes a started game look new.
  g.risingKeys = {{"LockLevel", kHighestLockLevel}, {"StartGame", 1},
                  {"appStartedNumber", std::numeric_limits<int32_t>::max()}};
  g.saveReloaded = [](pf::Engine& e) {
    ApplySoundSettings(e.prefs());
    if (auto* home = HomeManager::_instance.get()) home->SaveReloaded();
  };
  return g;
}

}  // namespace pinfall
