// The state of one round: the two once-only outcome flags, the coin balance
// and lives during the round, and the goblin counters.
#pragma once
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace pinfall {

class GameManager : public pf::Component {
 public:
  static pf::Ref<GameManager> instance;
  bool isGameOver = false;
  bool isGameWin = false;
  int32_t currentCoin = 0;
  int32_t bonusCoin = 0;
  int32_t _life = 0;
  int32_t _totalGoblin = 0;
  int32_t _totalGoblinKilled = 0;
  // Set by the stall watch while an undecided round has stood still since
  // the player's last move; the pause button offers a restart then.
  bool isStalled = false;

  void Awake() override;
  void Start() override;

  void AddCoin(int32_t add);
  void GameOver();
  void GameWin();
  void ResetPara();
  void ResetCollision();

  // True once either outcome flag is set.
  bool IsRoundOver() const { return isGameOver || isGameWin; }
  // The round of the loaded game scene has been won or lost: what the
  // characters, pins and pads test before they act. Without a round state
  // (a level run on its own) it never is.
  static bool RoundOver() {
    auto* gm = instance.get();
    return gm && gm->IsRoundOver();
  }
};

}  // namespace pinfall
