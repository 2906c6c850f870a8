#include "frontend/home_manager.h"
#include <algorithm>
#include <string>
#include "ads/ad_notice.h"
#include "ads/ads_manager_applovin.h"
#include "audio/sound_manager.h"
#include "audio/sound_settings.h"
#include "frontend/level_selector.h"
#include "platform/scene/engine.h"
#include "platform/ui/animator.h"
#include "platform/ui/control_look.h"
#include "rounds/life_timer.h"
#include "rounds/progress.h"

namespace pinfall {

pf::Ref<HomeManager> HomeManager::_instance;

namespace {
constexpr float kFadeRate = 0.35f;  // alpha per second
}  // namespace

void HomeManager::Awake() {
  _instance = this;
  // Only a missing marker means a first run; damaged values are repaired
  // one by one and the rest of the save is kept.
  if (!FirstRunInit(engine())) SanitizeProgress(engine());
}

void HomeManager::Start() {
  ShowLockLevel();
  UpdateCoinText();
  UpdateSetting();
  ShowLifeTimer();
}

void HomeManager::ShowLockLevel() {
  int32_t lock = engine().prefs().GetInt("LockLevel");
  // Every level cleared: there is no "LEVEL 76" to go on to.
  if (auto* t = lockLevelText.get()) t->text = lock > kLastLevel ? "ALL CLEARED" : "LEVEL " + std::to_string(lock);
}

void HomeManager::SaveReloaded() {
  SanitizeProgress(engine());
  ShowLockLevel();
  UpdateCoinText();
  UpdateSetting();
  ShowLifeTimer();
  pf::GameObject* outLife = outLifePanel.get();
  if (outLife && outLife->activeSelf()) UpdateLive(engine().prefs().GetInt("Life"));
  pf::GameObject* selector = levelSelector.get();
  if (auto* ls = selector && selector->activeSelf() ? selector->GetComponent<LevelSelector>() : nullptr)
    ls->ShowLevelItemInfo();
}

void HomeManager::Update() {
  ShowLifeTimer();
  auto* ads = AdsManagerApplovin::instance.get();
  bool ready = ads && ads->IsRewardReady();
  // Without an ad to show they look unavailable but still answer a press,
  // with the notice; a free life with lives full is simply unavailable.
  bool lifeWanted = engine().prefs().GetInt("Life") < kMaxLives;
  pf::ShowAvailable(freeLifeBtn.get(), ready && lifeWanted, lifeWanted);
  pf::ShowAvailable(freeCoinsBtn.get(), ready, true);
}

void HomeManager::ShowLifeTimer() {
  int32_t wait = RefillLives(engine());
  std::string label = NextLifeLabel(wait);
  if (auto* t = nextLifeText.get()) t->text = label;
  // The out-of-life panel shows the wait itself; the copy under the life
  // button would read through the panel's shade as a second timer.
  pf::GameObject* panel = outLifePanel.get();
  bool panelOpen = panel && panel->activeSelf();
  if (auto* t = lifeTimerText.get()) t->text = wait > 0 && !panelOpen ? label : "";
  // A life that came back while the out-of-life panel is open shows at once.
  int32_t life = engine().prefs().GetInt("Life");
  if (life != shownLife_) {
    if (shownLife_ >= 0 && panelOpen) UpdateLive(life);
    shownLife_ = life;
  }
}

void HomeManager::UpdateCoinText() {
  if (auto* t = coinText.get()) t->text = std::to_string(engine().prefs().GetInt("Coin"));
}

void HomeManager::UpdateLive(int32_t life) {
  if (life < 0 || life > kMaxLives) return;  // an impossible count leaves the markers as they are
  // The title goes with the markers: a life bought or come back while the
  // panel is open turns "OUT OF LIVES" into "LIVES".
  if (auto* t = outLifeTitle.get()) t->text = life < 1 ? "OUT OF LIVES" : "LIVES";
  const pf::ObjRef* markers[] = {&frontLife1, &frontLife2, &frontLife3};
  for (int i = 0; i < kMaxLives; ++i)
    if (auto* m = markers[i]->get()) m->SetActive(i < life);
}

void HomeManager::UpdateSetting() {
  pf::PrefStore& prefs = engine().prefs();
  bool music = prefs.GetInt("Music") == 1;
  bool sound = prefs.GetInt("Sound") == 1;
  bool vir = prefs.GetInt("Vir") == 1;
  ApplySoundSettings(prefs);
  if (auto* img = musicImg.get()) img->sprite = music ? onBtn : offBtn;
  if (auto* img = soundImg.get()) img->sprite = sound ? onBtn : offBtn;
  if (auto* img = virImg.get()) img->sprite = vir ? onBtn : offBtn;
}

void HomeManager::Toggle(const char* key) {
  ToggleSetting(engine().prefs(), key);
  UpdateSetting();
}

void HomeManager::ToggleMusic() { Toggle("Music"); }
void HomeManager::ToggleSound() { Toggle("Sound"); }
void HomeManager::ToggleVir() { Toggle("Vir"); }

void HomeManager::Open(const pf::ObjRef& panel) {
  if (auto* p = panel.get()) p->SetActive(true);
}

void HomeManager::Close(const pf::ObjRef& panel) {
  // The panel's closing animation deactivates it when it ends.
  pf::GameObject* p = panel.get();
  if (!p) return;
  if (auto* a = p->GetComponent<pf::Animator>()) a->SetTrigger("Close");
  else p->engine().log().Write("HomeManager: panel \"" + p->PathName() + "\" has no Animator to close it");
}

void HomeManager::ShowLevelPanel() {
  RefillLives(engine());
  if (engine().prefs().GetInt("Life") < 1) {
    ShowOutOfLife();
    return;
  }
  Open(levelSelector);
}

void HomeManager::ShowOutOfLife() {
  Open(outLifePanel);
  UpdateLive(engine().prefs().GetInt("Life"));
  ShowLifeTimer();  // in this frame: one timer, the panel's
}

void HomeManager::ShowSettingPanel() { Open(settingPanel); }
void HomeManager::ShowMoreCoin() { Open(moreCoinPanel); }
void HomeManager::CloseSettingPanel() { Close(settingPanel); }
void HomeManager::HideOutOfLife() { Close(outLifePanel); }
void HomeManager::HideMoreCoin() { Close(moreCoinPanel); }
void HomeManager::HideLevelPanel() { Close(levelSelector); }

void HomeManager::MoreLive() {
  pf::PrefStore& prefs = engine().prefs();
  int32_t coin = prefs.GetInt("Coin");
  int32_t life = prefs.GetInt("Life");
  if (coin >= kLifePrice && life <= kMaxLives - 1) {
    prefs.SetInt("Coin", coin - kLifePrice);
    UpdateCoinText();
    prefs.SetInt("Life", life + 1);
    UpdateLive(life + 1);
    ShowLifeTimer();  // three lives stop the wait
  } else if (coin < kLifePrice) {
    ShowMoreCoin();
  }
  // Lives already full: nothing to buy.
}

namespace {
constexpr int32_t kFreeCoins = 100;
}  // namespace

void HomeManager::FreeLife() {
  if (engine().prefs().GetInt("Life") >= kMaxLives) return;
  if (!ShowRewardedFor(this, &HomeManager::FreeLifeRewarded)) AdNotice::ShowOn(noVideoNotice);
}

void HomeManager::FreeLifeRewarded() {
  pf::PrefStore& prefs = engine().prefs();
  int32_t life = std::min(kMaxLives, prefs.GetInt("Life") + 1);
  prefs.SetInt("Life", life);
  UpdateLive(life);
  ShowLifeTimer();
}

void HomeManager::FreeCoins() {
  if (!ShowRewardedFor(this, &HomeManager::FreeCoinsRewarded)) AdNotice::ShowOn(noVideoNotice);
}

void HomeManager::FreeCoinsRewarded() {
  pf::PrefStore& prefs = engine().prefs();
  prefs.SetInt("Coin", AddCoins(prefs.GetInt("Coin"), kFreeCoins));
  UpdateCoinText();
}

// There is no shop.
void HomeManager::MoreCoin() {}
void HomeManager::Restore() {}

void HomeManager::LoadLevel(int32_t _level) {
  engine().prefs().SetInt("CurrentLevel", _level);
  HideLevelPanel();
  if (auto* p = homePanel.get()) p->SetActive(false);
  StartCoroutine(Fading());
}

pf::Routine HomeManager::Fading() {
  co_await pf::WaitForSeconds(0.5);
  if (auto* p = loadingPanel.get()) p->SetActive(true);
  engine().LoadScene("MainGame");
  float alpha = 1;
  while (true) {
    if (auto* m = loadingMask.get()) m->color = {0, 0, 0, alpha};
    co_await pf::NextFrame();
    alpha -= kFadeRate * engine().deltaTime();
    if (alpha < 0) {
      if (auto* p = loadingPanel.get()) p->SetActive(false);
      co_return;
    }
  }
}

}  // namespace pinfall
