#include "rounds/level_manager.h"
#include <string>
#include "platform/scene/engine.h"
#include "rounds/level_pool.h"
#include "rounds/progress.h"

namespace pinfall {

pf::Ref<LevelManager> LevelManager::_instance;

void LevelManager::Awake() {
  _instance = this;
  LoadLevel();
}

void LevelManager::LoadLevel() {
  // The loader reads the save first in a round; every reader after it sees
  // values in range.
  SanitizeProgress(engine());
  auto& prefs = engine().prefs();
  currentLevel = prefs.GetInt("CurrentLevel");
  noLevel = false;
  currentLevelObj.reset();
  if (currentLevel < 1) {
    // No level chosen yet: start at the first one, and say so in the store
    // so the label, the icons and the unlock test all agree.
    currentLevel = 1;
    prefs.SetInt("CurrentLevel", currentLevel);
  }
  std::string path = "levels/Level " + std::to_string(currentLevel);
  std::string err;
  pf::Template t = engine().LoadTemplate(path, &err);
  if (t) {
    currentLevelObj = engine().Instantiate(t, nullptr);
  } else {
    noLevel = true;
    // Past the last level is the normal end of the game; anything else is
    // broken content.
    if (currentLevel <= kLastLevel)
      engine().log().Write("LevelManager: level " + std::to_string(currentLevel) + " could not be loaded: " + err);
  }

  pf::GameObject* b1 = bg1.get();
  pf::GameObject* b2 = bg2.get();
  pf::GameObject* b3 = bg3.get();
  auto show = [&](bool a, bool b, bool c) {
    if (b1) b1->SetActive(a);
    if (b2) b2->SetActive(b);
    if (b3) b3->SetActive(c);
  };
  if (currentLevel >= 1 && currentLevel <= 25) show(true, false, false);
  else if (currentLevel >= 26 && currentLevel <= 50) show(false, true, false);
  else if (currentLevel >= 51 && currentLevel <= 75) show(false, false, true);
}

void LevelManager::CleanLevel() {
  if (auto* o = currentLevelObj.get()) engine().Destroy(o);
  if (auto* pool = LevelPool::_instance.get()) pool->CleanAlllObjects();
}

bool LevelManager::TypeOfLevel(int32_t level, LEVEL_TYPE& type) const {
  if (level < 1 || size_t(level) > levelTypeLst.size()) return false;
  type = levelTypeLst[size_t(level) - 1];
  return true;
}

}  // namespace pinfall
