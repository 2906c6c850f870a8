#include "rounds/ui_manager.h"
#include <string>
#include "ads/ad_notice.h"
#include "ads/ads_manager_applovin.h"
#include "audio/sound_manager.h"
#include "platform/ads/ads.h"
#include "platform/scene/camera.h"
#include "platform/scene/engine.h"
#include "platform/ui/control_look.h"
#include "rounds/game_manager.h"
#include "rounds/life_timer.h"
#include "rounds/progress.h"

namespace pinfall {

pf::Ref<UIManager> UIManager::_instance;

namespace {

constexpr double kEndPause = 2.0;
constexpr float kResultCameraSize = 3.0f;
constexpr float kFadeRate = 0.35f;  // alpha per second
const pf::Color kIconPlaying{1, 1, 1, 1};
const pf::Color kIconLater{0.25f, 0.25f, 0.25f, 1};

void SetActive(const pf::ObjRef& o, bool on) {
  if (auto* g = o.get()) g->SetActive(on);
}

template <class T> void SetActive(const pf::Ref<T>& c, bool on) {
  if (auto* t = c.get()) t->gameObject().SetActive(on);
}

void SetText(const pf::Ref<pf::Text>& label, const std::string& s) {
  if (auto* t = label.get()) t->text = s;
}

int32_t ClearBonus(LevelManager::LEVEL_TYPE type) {
  switch (type) {
    case LevelManager::LEVEL_TYPE::COIN: return 0;
    case LevelManager::LEVEL_TYPE::BIG_COIN: return 60;
    case LevelManager::LEVEL_TYPE::GOBLIN: return 30;
    case LevelManager::LEVEL_TYPE::PRINCESS: return 80;
  }
  return 0;
}

// Group and slot of level n within its group of five (C++ division, as for
// any int: level 0 gives slot -1, so nothing is marked as passed).
struct GroupSlot {
  int32_t group;
  int32_t slot;
};
GroupSlot GroupOf(int32_t n) { return {(n - 1) / 5, (n - 1) % 5}; }

}  // namespace

void UIManager::Awake() {
  _instance = this;
  StartCoroutine(Fading());
}

void UIManager::Start() {
  SetIconInLevel();
  auto* lm = LevelManager::_instance.get();
  if (lm && lm->noLevel) ShowNoLevelPanel();
  SetActive(nextLifeTextInResult, false);
  if (auto* t = nextLifeTextInResult.get()) nextLifeAt_ = t->gameObject().localPosition();
  if (auto* b = buyLifeBtn.get()) buyLifeAt_ = b->localPosition();
}

void UIManager::Update() {
  pf::GameObject* fail = failResultPanel.get();
  pf::GameObject* clear = resultPanel.get();
  bool failShown = fail && fail->activeSelf();
  bool clearShown = clear && clear->activeSelf();
  if (failShown) ShowFailLifeTimer();
  if (!failShown && !clearShown) return;
  auto* ads = AdsManagerApplovin::instance.get();
  bool ready = ads && ads->IsRewardReady();
  // Without an ad to show they look unavailable but still answer a press,
  // with the notice.
  if (failShown) pf::ShowAvailable(skipBtn.get(), ready, true);
  if (clearShown) pf::ShowAvailable(doubleCoinBtn.get(), ready && !doubled_, !doubled_);
}

void UIManager::ShowFailLifeTimer() {
  auto* gm = GameManager::instance.get();
  if (!gm) return;
  if (gm->_life == 0) {
    int32_t wait = RefillLives(engine());
    int32_t stored = engine().prefs().GetInt("Life");
    if (stored > 0) {
      // A life came back while the panel was open: the player may go on.
      gm->_life = stored;
      UpdateLife(gm->_life);
      SetActive(replayBtn, true);
      SetActive(skipBtn, true);
    } else {
      SetText(nextLifeTextInResult, NextLifeLabel(wait));
    }
  }
  SetActive(nextLifeTextInResult, gm->_life == 0);
  LayOutFailControls();
}

// With replay and skip hidden, the wait and the buy control close up into
// the middle of the column the three buttons fill (each half a slot lower
// than the one it replaces), so no gap is left where replay and skip were.
void UIManager::LayOutFailControls() {
  auto* gm = GameManager::instance.get();
  pf::GameObject* replay = replayBtn.get();
  pf::GameObject* skip = skipBtn.get();
  pf::GameObject* buy = buyLifeBtn.get();
  if (!gm || !buy) return;
  bool closeUp = replay && skip && !replay->activeSelf() && !skip->activeSelf();
  if (closeUp) {
    auto mid = [](pf::Vec3 a, pf::Vec3 b) { return pf::Vec3{(a.x + b.x) / 2, (a.y + b.y) / 2, a.z}; };
    pf::Vec3 r = replay->localPosition(), s = skip->localPosition();
    if (auto* t = nextLifeTextInResult.get()) t->gameObject().SetLocalPosition(mid(r, s));
    buy->SetLocalPosition(mid(s, buyLifeAt_));
  } else {
    if (auto* t = nextLifeTextInResult.get()) t->gameObject().SetLocalPosition(nextLifeAt_);
    buy->SetLocalPosition(buyLifeAt_);
  }
  // A refused purchase says so by its look, as other unavailable controls do.
  pf::ShowAvailable(buy, gm->currentCoin >= kLifePrice && gm->_life < kMaxLives);
}

// ---------------------------------------------------------------------------
// HUD

void UIManager::ShowCoinText(pf::Text* label, int32_t coin) {
  if (label) label->text = std::to_string(coin);
}

void UIManager::UpdateLife(int32_t life) {
  if (life < 0 || life > 3) return;  // out of range: the markers stay as they are
  bool m1 = life >= 1, m2 = life >= 2, m3 = life >= 3;
  SetActive(frontLife1, m1);
  SetActive(frontLife2, m2);
  SetActive(frontLife3, m3);
  SetActive(frontLifeInGame1, m1);
  SetActive(frontLifeInGame2, m2);
  SetActive(frontLifeInGame3, m3);
}

void UIManager::SetIconFromLevelType(LevelManager::LEVEL_TYPE type, pf::Image* image) {
  int t = int(type);
  if (!image || t < 0 || t >= int(spriteLst.size())) return;
  image->sprite = spriteLst[size_t(t)];
}

namespace {

void LayOutRow(UIManager& ui, int32_t n, std::array<pf::Ref<pf::Image>, 5>& icons,
               std::array<pf::Ref<pf::Image>, 5>& done) {
  GroupSlot gs = GroupOf(n);
  auto* lm = LevelManager::_instance.get();
  for (int k = 0; k < 5; ++k) {
    LevelManager::LEVEL_TYPE type{};
    // Past the table (level 76 and on) an icon keeps its sprite.
    if (lm && lm->TypeOfLevel(5 * gs.group + k + 1, type)) ui.SetIconFromLevelType(type, icons[size_t(k)].get());
  }
  for (int k = 0; k < 5; ++k) {
    pf::Image* icon = icons[size_t(k)].get();
    if (k < gs.slot) {
      SetActive(done[size_t(k)], true);
    } else if (k == gs.slot) {
      SetActive(done[size_t(k)], false);
      if (icon) icon->color = kIconPlaying;
    } else {
      SetActive(done[size_t(k)], false);
      if (icon) icon->color = kIconLater;
    }
  }
}

}  // namespace

void UIManager::SetIconInLevel() {
  LayOutRow(*this, engine().prefs().GetInt("CurrentLevel"), iconLst, doneLst);
}

void UIManager::SetIconResultInLevel() {
  int32_t n = engine().prefs().GetInt("CurrentLevel");
  engine().log().Write("INDEX " + std::to_string(GroupOf(n).group));
  LayOutRow(*this, n, iconResultLst, doneResultLst);
}

void UIManager::ShowLevelPanel() {}
void UIManager::HideLevelPanel() {}

// ---------------------------------------------------------------------------
// End sequences

pf::Routine UIManager::ShowGameClearIE() {
  auto& prefs = engine().prefs();
  {
    auto* gm = GameManager::instance.get();
    auto* lm = LevelManager::_instance.get();
    LevelManager::LEVEL_TYPE type{};
    int32_t bonus = lm && lm->TypeOfLevel(lm->currentLevel, type) ? ClearBonus(type) : 0;
    if (gm) {
      // The panel's "+ N" is what the round earned, and the balance rises by
      // exactly that: the coins collected (credited when touched) plus the
      // level type's bonus, credited here.
      gm->bonusCoin += bonus;
      gm->AddCoin(bonus);
      SetText(coinBonusText, "+ " + std::to_string(gm->bonusCoin));
      prefs.SetInt("Coin", gm->currentCoin);
      prefs.SetInt("Life", gm->_life);
    }
  }
  co_await pf::WaitForSeconds(kEndPause);

  PlaySound(&SoundManager::_levelPass);
  SetActive(resultPanel, true);
  int32_t n = prefs.GetInt("CurrentLevel");
  if (n == prefs.GetInt("LockLevel")) prefs.SetInt("LockLevel", n + 1);
  SetIconResultInLevel();
  int32_t slot = (n - 1) % 5;
  if (slot < 0) slot += 5;
  SetActive(doneResultLst[size_t(slot)], true);
  SetText(levelTextInResult, "LEVEL " + std::to_string(n));
  if (n >= kLastLevel) SetText(nextBtnLabel, "FINISH");
  RecentreCamera();
}

pf::Routine UIManager::ShowGameOverIE() {
  co_await pf::WaitForSeconds(kEndPause);

  auto* gm = GameManager::instance.get();
  if (!gm) co_return;
  ShowCoinText(coinGameOverText.get(), gm->currentCoin);
  UpdateLife(gm->_life);
  if (gm->_life == 0) {
    SetActive(replayBtn, false);
    SetActive(skipBtn, false);
  }
  auto& prefs = engine().prefs();
  prefs.SetInt("Coin", gm->currentCoin);
  prefs.SetInt("Life", gm->_life);
  RefillLives(engine());  // a lost life starts the wait for the next
  ShowFailLifeTimer();
  PlaySound(&SoundManager::_levelFail);
  SetActive(failResultPanel, true);
  RecentreCamera();
}

void UIManager::ShowGameClear() { StartCoroutine(ShowGameClearIE()); }
void UIManager::ShowGameOver() { StartCoroutine(ShowGameOverIE()); }

void UIManager::RecentreCamera() {
  pf::GameObject* hero = engine().FindWithTag("Hero");
  pf::Camera* cam = engine().mainCamera();
  if (!hero || !cam) return;  // no hero left to look at: the view stays
  pf::GameObject& c = cam->gameObject();
  pf::Vec3 h = hero->localPosition();
  pf::Vec3 p = c.localPosition();
  c.SetLocalPosition({h.x, h.y, p.z});
  cam->orthographicSize = kResultCameraSize;
}

// ---------------------------------------------------------------------------
// Fades

pf::Routine UIManager::Fading() {
  SetActive(loadingPanel, true);
  int32_t n = engine().prefs().GetInt("CurrentLevel");
  // Past the last level the overlay opens on the end of the game.
  SetText(levelTextInGame, n > kLastLevel ? "THE END" : "LEVEL " + std::to_string(n));
  float alpha = 1;
  if (auto* m = loadingMask.get()) m->color = {0, 0, 0, alpha};
  co_await pf::NextFrame();
  while (true) {
    // A screen transition, not game time: a round paused at once still
    // comes out of black behind the pause panel. Under a full-screen ad it
    // waits, so the player still sees "LEVEL N" when the ad goes.
    float dt = pf::AdCoversGame(engine()) ? 0.0f : engine().unscaledDeltaTime();
    alpha -= kFadeRate * dt;
    if (alpha < 0) {
      SetActive(loadingPanel, false);
      co_return;
    }
    if (auto* m = loadingMask.get()) m->color = {0, 0, 0, alpha};
    co_await pf::NextFrame();
  }
}

void UIManager::LoadLevel(int32_t level) {
  engine().prefs().SetInt("CurrentLevel", level);
  StartCoroutine(Fading());
}

void UIManager::ShowNoLevelPanel() {
  auto* lm = LevelManager::_instance.get();
  int32_t n = lm ? lm->currentLevel : 0;
  bool end = n > kLastLevel;
  SetText(allLevelsDoneText, end ? "ALL LEVELS DONE" : "LEVEL " + std::to_string(n) + " IS MISSING");
  SetActive(allLevelsDoneExtras, end);
  if (end) ShowCoinText(allLevelsDoneCoinText.get(), engine().prefs().GetInt("Coin"));
  // Nothing to play: no pause, no objectives of a level that is not there.
  SetActive(gameUIPanel, false);
  SetActive(allLevelsDonePanel, true);
}

// ---------------------------------------------------------------------------
// Result controls

void UIManager::NextLevel() {
  if (auto* ads = AdsManagerApplovin::instance.get()) ads->ShowIntersLovin();
  auto& prefs = engine().prefs();
  prefs.SetInt("CurrentLevel", prefs.GetInt("CurrentLevel") + 1);
  engine().LoadScene("MainGame");
}

void UIManager::ReplayGame() { engine().LoadScene("MainGame"); }

void UIManager::BackHomeFromGamePlay() { engine().LoadScene("MainHome"); }

void UIManager::BuyMoreLife() {
  auto* gm = GameManager::instance.get();
  if (!gm) return;
  if (gm->currentCoin < kLifePrice || gm->_life > kMaxLives - 1) return;  // refused silently
  gm->currentCoin -= kLifePrice;
  gm->_life += 1;
  auto& prefs = engine().prefs();
  prefs.SetInt("Coin", gm->currentCoin);
  prefs.SetInt("Life", gm->_life);
  RefillLives(engine());
  ShowCoinText(coinGameOverText.get(), gm->currentCoin);
  UpdateLife(gm->_life);
  SetActive(replayBtn, true);
  SetActive(skipBtn, true);
  ShowFailLifeTimer();
}

// Both pay through a rewarded ad, and only on its reward event.
void UIManager::SkipLevel() {
  if (!ShowRewardedFor(this, &UIManager::SkipRewarded)) AdNotice::ShowOn(noVideoNotice);
}

void UIManager::SkipRewarded() {
  // The level counts as cleared (no bonus) and the next one starts.
  auto& prefs = engine().prefs();
  int32_t n = prefs.GetInt("CurrentLevel");
  if (n == prefs.GetInt("LockLevel")) prefs.SetInt("LockLevel", n + 1);
  prefs.SetInt("CurrentLevel", n + 1);
  engine().LoadScene("MainGame");
}

void UIManager::DoubleCoin() {
  if (!doubled_ && !ShowRewardedFor(this, &UIManager::DoubleRewarded)) AdNotice::ShowOn(noVideoNotice);
}

void UIManager::DoubleRewarded() {
  auto* gm = GameManager::instance.get();
  if (!gm || doubled_) return;
  doubled_ = true;
  // The round's earnings are credited a second time; the panel shows the
  // doubled sum, so it still tells what the balance gained.
  int32_t earned = gm->bonusCoin;
  gm->AddCoin(earned);
  gm->bonusCoin = AddCoins(gm->bonusCoin, earned);
  SetText(coinBonusText, "+ " + std::to_string(gm->bonusCoin));
  engine().prefs().SetInt("Coin", gm->currentCoin);
  SetActive(doubleCoinBtn, false);
}

}  // namespace pinfall
