// The in-game screen: HUD, opening fade, both end sequences and the result
// panel controls.
#pragma once
#include <array>
#include "platform/core/routine.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/ui/ui.h"
#include "rounds/level_manager.h"

namespace pinfall {

class UIManager : public pf::Component {
 public:
  pf::ObjRef gameUIPanel;
  pf::ObjRef loadingPanel;
  pf::ObjRef resultPanel;
  pf::ObjRef failResultPanel;
  pf::ObjRef replayBtn;
  pf::ObjRef skipBtn;
  pf::Ref<pf::SpriteRenderer> loadingMask;
  static pf::Ref<UIManager> _instance;
  pf::Ref<pf::Text> levelTextInGame;
  pf::Ref<pf::Text> levelTextInResult;
  pf::Ref<pf::Text> coinGamePlayText;
  pf::Ref<pf::Text> coinGameOverText;
  pf::Ref<pf::Text> coinBonusText;
  std::array<pf::Ref<pf::Image>, 5> iconLst;
  std::array<pf::Ref<pf::Image>, 5> doneLst;
  std::array<pf::Sprite, 4> spriteLst;
  std::array<pf::Ref<pf::Image>, 5> iconResultLst;
  std::array<pf::Ref<pf::Image>, 5> doneResultLst;
  pf::ObjRef frontLife1, frontLife2, frontLife3;
  pf::ObjRef frontLifeInGame1, frontLifeInGame2, frontLifeInGame3;
  // Shown instead of a level when there is none to play: after the last
  // level the end of the game ("ALL LEVELS DONE", with the extras: the
  // message, the goals, the balance), or, when a level could not be loaded,
  // "LEVEL N IS MISSING" alone. Carries a home control; the HUD is hidden.
  pf::ObjRef allLevelsDonePanel;
  pf::Ref<pf::Text> allLevelsDoneText;
  pf::ObjRef allLevelsDoneExtras;
  pf::Ref<pf::Text> allLevelsDoneCoinText;
  // The wait for the next life on the fail panel, shown while no life is
  // left; when one comes back, replay and skip show again.
  pf::Ref<pf::Text> nextLifeTextInResult;
  // The fail panel's buy-a-life control: dimmed and inert while the
  // purchase would be refused (too few coins, or lives full).
  pf::ObjRef buyLifeBtn;
  // The clear panel's double-coin control, hidden once it has paid.
  pf::ObjRef doubleCoinBtn;
  // The next-level control's label: "FINISH" on the last level, whose next
  // step is the end of the game.
  pf::Ref<pf::Text> nextBtnLabel;
  // Says so when skip or double-coin is pressed with no ad to show.
  pf::ObjRef noVideoNotice;

  void Awake() override;
  void Start() override;
  void Update() override;

  // HUD
  void ShowCoinText(pf::Text* label, int32_t coin);
  void UpdateLife(int32_t life);
  void SetIconFromLevelType(LevelManager::LEVEL_TYPE type, pf::Image* image);
  void SetIconInLevel();
  void SetIconResultInLevel();
  void ShowLevelPanel();
  void HideLevelPanel();
  // End sequences
  pf::Routine ShowGameClearIE();
  pf::Routine ShowGameOverIE();
  void ShowGameClear();
  void ShowGameOver();
  // Fades
  pf::Routine Fading();
  void LoadLevel(int32_t level);
  // Result controls
  void NextLevel();
  void ReplayGame();
  void BackHomeFromGamePlay();
  void BuyMoreLife();
  void SkipLevel();
  void DoubleCoin();

 private:
  void RecentreCamera();
  void ShowFailLifeTimer();
  void LayOutFailControls();
  void SkipRewarded();
  void DoubleRewarded();
  bool doubled_ = false;
  // Where the scene puts the wait and the buy control (the layout with
  // replay and skip shown).
  pf::Vec3 nextLifeAt_{}, buyLifeAt_{};
  void ShowNoLevelPanel();
};

}  // namespace pinfall
