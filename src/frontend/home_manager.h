// The home screen's controller: first-run values, the level and coin labels,
// the three settings, the panels, buying a life, and the hand-over to the
// game scene behind a black mask.
#pragma once
#include "platform/core/routine.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/ui/ui.h"

namespace pinfall {

class HomeManager : public pf::Component {
 public:
  pf::ObjRef levelSelector;
  pf::ObjRef homePanel;
  pf::ObjRef loadingPanel;
  pf::ObjRef settingPanel;
  pf::ObjRef outLifePanel;
  pf::ObjRef moreCoinPanel;
  pf::ObjRef frontLife1, frontLife2, frontLife3;
  pf::Ref<pf::Image> loadingMask;
  pf::Ref<pf::Image> musicImg, soundImg, virImg;
  pf::Sprite onBtn, offBtn;
  static pf::Ref<HomeManager> _instance;
  pf::Ref<pf::Text> coinText;
  pf::Ref<pf::Text> lockLevelText;
  // The life panel's title: what the panel offers ("LIVES", or "OUT OF
  // LIVES" when none is left).
  pf::Ref<pf::Text> outLifeTitle;
  // The wait for the next life: on the out-of-life panel and under the
  // life button ("NEXT LIFE 12:34", counting down).
  pf::Ref<pf::Text> nextLifeText;
  pf::Ref<pf::Text> lifeTimerText;
  // Rewarded controls: a life on the out-of-life panel, coins on the
  // more-coins panel.
  pf::ObjRef freeLifeBtn;
  pf::ObjRef freeCoinsBtn;
  // Says so when one is pressed with no ad to show.
  pf::ObjRef noVideoNotice;

  void Awake() override;
  void Start() override;
  void Update() override;

  // Display
  // Everything shown of the save, read again: another tab of the game
  // stored it while this one was in the background.
  void SaveReloaded();
  void UpdateCoinText();
  void UpdateLive(int32_t life);
  void UpdateSetting();
  // Settings
  void ToggleMusic();
  void ToggleSound();
  void ToggleVir();
  // Panels
  void ShowLevelPanel();
  void ShowOutOfLife();
  void ShowSettingPanel();
  void ShowMoreCoin();
  void CloseSettingPanel();
  void HideOutOfLife();
  void HideMoreCoin();
  void HideLevelPanel();
  // Lives and coins
  void MoreLive();
  void MoreCoin();
  void Restore();
  void FreeLife();
  void FreeCoins();
  // Starting a level
  void LoadLevel(int32_t _level);
  pf::Routine Fading();

 private:
  void Toggle(const char* key);
  void ShowLockLevel();
  // Gives back the lives that came due and shows the wait.
  void ShowLifeTimer();
  int32_t shownLife_ = -1;
  // What the rewarded ads pay.
  void FreeLifeRewarded();
  void FreeCoinsRewarded();
  static void Open(const pf::ObjRef& panel);
  static void Close(const pf::ObjRef& panel);
};

}  // namespace pinfall
