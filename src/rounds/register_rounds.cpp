// Registers this subsystem's behaviours with the content loader.
#include "characters/hero.h"
#include "platform/content/template.h"
#include "rounds/game_manager.h"
#include "rounds/level.h"
#include "rounds/level_manager.h"
#include "rounds/level_pool.h"
#include "rounds/pause_menu.h"
#include "rounds/stall_watch.h"
#include "rounds/tutorial_hand.h"
#include "rounds/ui_manager.h"

// Ties quoted names to the members of seven round behaviours, and names the level types for text
// lookup. Each behaviour gets one chain: Field takes a member pointer, ReadOnly a function that
// only reads, Operation a method to be called by name. The quoted names are plain strings the
// compiler doesn't check against the members, so renaming a member leaves its published name as it
// was. No behaviour object is created or changed here.
template <> struct pf::EnumNames<pinfall::LevelManager::LEVEL_TYPE> {
  // The array holds no enumerator values, so only position ties a name to its level type.
  // UIManager also turns the type into an index, into its four sprites, so a reordering must reach
  // that list too.
  static constexpr const char* const names[] = {"COIN", "BIG_COIN", "GOBLIN", "PRINCESS"};
  // Must equal the number of names above. A fifth type also needs a fifth sprite, or its icon
  // keeps the old one, and its own case in ClearBonus, or it pays 0.
  static constexpr int count = 4;
};

namespace pinfall {

void RegisterRoundsTypes() {
  // Held by reference, so the entries go into the registry itself and not into a local copy.
  auto& r = pf::TypeRegistry::Get();
  // The two times are read-only because Update works them out. With the defaults, a last press at
  // 10 s and last movement seen at 12 s give a stall at 20 s.
  r.Register<StallWatch>("StallWatch")
      .Field("stillFor", &StallWatch::stillFor)
      .Field("checkEvery", &StallWatch::checkEvery)
      .Field("restSpeed", &StallWatch::restSpeed)
      .Field("newGround", &StallWatch::newGround)
      .ReadOnly("lastMove", [](const StallWatch& w) { return w.lastMove; })
      .ReadOnly("stillSince", [](const StallWatch& w) { return w.stillSince; });
  // UIManager saves currentCoin and _life to the preferences when a round ends, so values set here
  // can outlive it. A _life outside 0 to 3 leaves the life markers unchanged.
  r.Register<GameManager>("GameManager")
      .Field("isGameOver", &GameManager::isGameOver)
      .Field("isGameWin", &GameManager::isGameWin)
      .Field("currentCoin", &GameManager::currentCoin)
      .Field("bonusCoin", &GameManager::bonusCoin)
      .Field("_life", &GameManager::_life)
      .Field("_totalGoblin", &GameManager::_totalGoblin)
      .Field("_totalGoblinKilled", &GameManager::_totalGoblinKilled)
      .Field("isStalled", &GameManager::isStalled)
      .Operation("GameOver", &GameManager::GameOver)
      .Operation("GameWin", &GameManager::GameWin)
      .Operation("AddCoin", &GameManager::AddCoin)
      .Operation("ResetPara", &GameManager::ResetPara)
      .Operation("ResetCollision", &GameManager::ResetCollision);
  // The clear bonus follows currentLevel, but the result label and icons follow the "CurrentLevel"
  // preference; setting this field alone moves only the bonus. UIManager reads noLevel once, in
  // Start.
  r.Register<LevelManager>("LevelManager")
      .Field("currentLevelObj", &LevelManager::currentLevelObj)
      .Field("currentLevel", &LevelManager::currentLevel)
      .Field("bg1", &LevelManager::bg1)
      .Field("bg2", &LevelManager::bg2)
      .Field("bg3", &LevelManager::bg3)
      .Field("levelTypeLst", &LevelManager::levelTypeLst)
      .ReadOnly("noLevel", [](const LevelManager& m) { return m.noLevel; })
      .Operation("LoadLevel", &LevelManager::LoadLevel)
      .Operation("CleanLevel", &LevelManager::CleanLevel);
  // isLoadedHero has no field behind it: each read calls loadedHero().
  r.Register<Level>("Level")
      .Field("_hero", &Level::_hero)
      .ReadOnly("isLoadedHero", [](const Level& l) { return l.loadedHero(); });
  r.Register<LevelPool>("LevelPool")
      .Field("pooledObjects", &LevelPool::pooledObjects)
      .Operation("CleanAlllObjects", &LevelPool::CleanAlllObjects);
  // The icon and done arrays hold one group of five levels: level 7 is slot 1 of the group 6 to
  // 10. SkipRewarded and DoubleRewarded are left out because they belong to the ad's reward event,
  // not to a button.
  r.Register<UIManager>("UIManager")
      .Field("gameUIPanel", &UIManager::gameUIPanel)
      .Field("loadingPanel", &UIManager::loadingPanel)
      .Field("resultPanel", &UIManager::resultPanel)
      .Field("failResultPanel", &UIManager::failResultPanel)
      .Field("replayBtn", &UIManager::replayBtn)
      .Field("skipBtn", &UIManager::skipBtn)
      .Field("loadingMask", &UIManager::loadingMask)
      .Field("levelTextInGame", &UIManager::levelTextInGame)
      .Field("levelTextInResult", &UIManager::levelTextInResult)
      .Field("coinGamePlayText", &UIManager::coinGamePlayText)
      .Field("coinGameOverText", &UIManager::coinGameOverText)
      .Field("coinBonusText", &UIManager::coinBonusText)
      .Field("iconLst", &UIManager::iconLst)
      .Field("doneLst", &UIManager::doneLst)
      .Field("spriteLst", &UIManager::spriteLst)
      .Field("iconResultLst", &UIManager::iconResultLst)
      .Field("doneResultLst", &UIManager::doneResultLst)
      .Field("frontLife1", &UIManager::frontLife1)
      .Field("frontLife2", &UIManager::frontLife2)
      .Field("frontLife3", &UIManager::frontLife3)
      .Field("frontLifeInGame1", &UIManager::frontLifeInGame1)
      .Field("frontLifeInGame2", &UIManager::frontLifeInGame2)
      .Field("frontLifeInGame3", &UIManager::frontLifeInGame3)
      .Field("allLevelsDonePanel", &UIManager::allLevelsDonePanel)
      .Field("allLevelsDoneText", &UIManager::allLevelsDoneText)
      .Field("allLevelsDoneExtras", &UIManager::allLevelsDoneExtras)
      .Field("allLevelsDoneCoinText", &UIManager::allLevelsDoneCoinText)
      .Field("nextLifeTextInResult", &UIManager::nextLifeTextInResult)
      .Field("buyLifeBtn", &UIManager::buyLifeBtn)
      .Field("doubleCoinBtn", &UIManager::doubleCoinBtn)
      .Field("noVideoNotice", &UIManager::noVideoNotice)
      .Field("nextBtnLabel", &UIManager::nextBtnLabel)
      .Operation("LoadLevel", &UIManager::LoadLevel)
      .Operation("NextLevel", &UIManager::NextLevel)
      .Operation("ReplayGame", &UIManager::ReplayGame)
      .Operation("BackHomeFromGamePlay", &UIManager::BackHomeFromGamePlay)
      .Operation("BuyMoreLife", &UIManager::BuyMoreLife)
      .Operation("SkipLevel", &UIManager::SkipLevel)
      .Operation("DoubleCoin", &UIManager::DoubleCoin)
      .Operation("ShowLevelPanel", &UIManager::ShowLevelPanel)
      .Operation("HideLevelPanel", &UIManager::HideLevelPanel)
      .Operation("ShowGameClear", &UIManager::ShowGameClear)
      .Operation("ShowGameOver", &UIManager::ShowGameOver);
  r.Register<PauseMenu>("PauseMenu")
      .Field("pauseButton", &PauseMenu::pauseButton)
      .Field("pausePanel", &PauseMenu::pausePanel)
      .Field("musicImg", &PauseMenu::musicImg)
      .Field("soundImg", &PauseMenu::soundImg)
      .Field("onBtn", &PauseMenu::onBtn)
      .Field("offBtn", &PauseMenu::offBtn)
      .ReadOnly("isPaused", [](const PauseMenu& m) { return m.isPaused; })
      .Operation("PauseGame", &PauseMenu::PauseGame)
      .Operation("ResumeGame", &PauseMenu::ResumeGame)
      .Operation("RestartLevel", &PauseMenu::RestartLevel)
      .Operation("BackHome", &PauseMenu::BackHome)
      .Operation("ToggleMusic", &PauseMenu::ToggleMusic)
      .Operation("ToggleSound", &PauseMenu::ToggleSound);
  // An empty swipePin turns the swipe lesson off. showing can be false while a lesson is still
  // open: a touch hides the hand, yet Update goes on watching for the move.
  r.Register<TutorialHand>("TutorialHand")
      .Field("hand", &TutorialHand::hand)
      .Field("swipeLevel", &TutorialHand::swipeLevel)
      .Field("swipePin", &TutorialHand::swipePin)
      .Field("handSize", &TutorialHand::handSize)
      .ReadOnly("showing", [](const TutorialHand& t) { return t.showing(); });
}

}  // namespace pinfall
