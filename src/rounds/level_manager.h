// Loads the current level into the game scene and holds the level types.
#pragma once
#include <vector>
#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "rounds/progress.h"

namespace pinfall {

class LevelManager : public pf::Component {
 public:
  enum class LEVEL_TYPE : int32_t { COIN = 0, BIG_COIN = 1, GOBLIN = 2, PRINCESS = 3 };

  static pf::Ref<LevelManager> _instance;
  pf::ObjRef currentLevelObj;
  int32_t currentLevel = 0;
  pf::ObjRef bg1, bg2, bg3;
  std::vector<LEVEL_TYPE> levelTypeLst;

  void Awake() override;
  void LoadLevel();
  void CleanLevel();

  // Entry `level` - 1 of levelTypeLst; false when the table has no such entry.
  bool TypeOfLevel(int32_t level, LEVEL_TYPE& type) const;

  // Set by LoadLevel when no level could be created: past the last level, or
  // a level whose template is missing or broken (logged).
  bool noLevel = false;
};

}  // namespace pinfall
