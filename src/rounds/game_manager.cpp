#include "rounds/game_manager.h"
#include "platform/physics/physics.h"
#include "platform/scene/engine.h"
#include "rounds/life_timer.h"
#include "rounds/progress.h"
#include "rounds/ui_manager.h"

namespace pinfall {

pf::Ref<GameManager> GameManager::instance;

void GameManager::Awake() {
  instance = this;
  bonusCoin = 0;
  isGameOver = false;
  isGameWin = false;
  // Collision switches outlive scenes; a new round starts with them on.
  ResetCollision();
  engine().SetTargetFrameRate(60);
}

void GameManager::Start() {
  auto& prefs = engine().prefs();
  RefillLives(engine());
  currentCoin = prefs.GetInt("Coin");
  _life = prefs.GetInt("Life");
  _totalGoblinKilled = 0;
  auto goblins = engine().FindGameObjectsWithTag("Goblin");
  if (!goblins.empty()) _totalGoblin = int32_t(goblins.size());
  if (auto* ui = UIManager::_instance.get()) {
    ui->ShowCoinText(ui->coinGamePlayText.get(), currentCoin);
    ui->UpdateLife(_life);
  }
}

void GameManager::AddCoin(int32_t add) {
  currentCoin = AddCoins(currentCoin, add);
  if (auto* ui = UIManager::_instance.get()) ui->ShowCoinText(ui->coinGamePlayText.get(), currentCoin);
}

void GameManager::GameOver() {
  if (isGameOver) return;
  isGameOver = true;
  engine().ReportOutcome("lost");
  if (auto* ui = UIManager::_instance.get()) ui->StartCoroutine(ui->ShowGameOverIE());
}

void GameManager::GameWin() {
  if (isGameWin) return;
  isGameWin = true;
  engine().ReportOutcome("won");
  if (auto* ui = UIManager::_instance.get()) ui->StartCoroutine(ui->ShowGameClearIE());
}

void GameManager::ResetPara() {
  isGameOver = false;
  isGameWin = false;
}

void GameManager::ResetCollision() {
  auto& physics = engine().physics();
  physics.IgnoreLayerCollision("Hero", "Goblin", false);
  physics.IgnoreLayerCollision("Hero", "Lava", false);
  // A cloud that a goblin died in is harmless for the rest of its round, but
  // not for every later level of the run.
  physics.IgnoreLayerCollision("Hero", "Air", false);
}

}  // namespace pinfall
