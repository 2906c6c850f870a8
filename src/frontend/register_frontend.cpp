// Registers this subsystem's behaviours with the content loader.
#include "frontend/de_actice_panel.h"
#include "frontend/home_manager.h"
#include "frontend/home_ui_manager.h"
#include "frontend/level_selector.h"
#include "frontend/loading.h"
#include "frontend/next_script.h"
#include "frontend/ovu_scene_control.h"
#include "frontend/ovu_scene_control1a.h"
#include "frontend/ovu_splash_scene.h"
#include "frontend/purchase.h"
#include "platform/content/template.h"

namespace pinfall {

namespace {
// Statics show in snapshots as the name of the object they point to.
template <class T> pf::Json RefName(const pf::Ref<T>& r) {
  // The reference is followed only after the test, so a static that points to nothing is written
  // as no object.
  return pf::WriteObjectName(r ? &r->gameObject() : nullptr);
}
}  // namespace

// Each chain binds a type name to its class, then its members: Field for a member content may
// fill, ReadOnly for a value only written out through a getter, Operation for a method reached by
// name. The quoted names are plain strings the compiler does not match against the members, so
// renaming a member leaves its string, and the content that uses it, as they were.
void RegisterFrontendTypes() {
  auto& r = pf::TypeRegistry::Get();
  // Start overwrites appStartedNumber, progressBar and sceneToLoad, so values given to them
  // earlier do not last. myProgress is not reset: LoadSceneIE counts on from it to 4 in steps of
  // 0.05, so starting at 2 takes about 40 steps, or 2 seconds, in place of about 4.
  r.Register<ovuSplashScene>("ovuSplashScene")
      .Field("appStartedNumber", &ovuSplashScene::appStartedNumber)
      .ReadOnly("progress", [](const ovuSplashScene& s) { return s.progress; })
      .Field("progressBar", &ovuSplashScene::progressBar)
      .Field("myProgress", &ovuSplashScene::myProgress)
      .Field("sceneToLoad", &ovuSplashScene::sceneToLoad);
  // The getter ignores the object passed in: instance is static, so the answer is the same for
  // each NextScript.
  r.Register<NextScript>("NextScript")
      .ReadOnly("instance", [](const NextScript&) { return RefName(NextScript::instance); })
      .Field("appStartedNumber", &NextScript::appStartedNumber)
      .Field("sceneToLoad", &NextScript::sceneToLoad)
      .Operation("nextscene", &NextScript::nextscene);
  r.Register<Loading>("Loading");
  r.Register<ovuSceneControl>("ovuSceneControl").Operation("SceneLoad", &ovuSceneControl::SceneLoad);
  // The operation has the same name as ovuSceneControl's, so a control calls either type alike;
  // the type chosen decides whether an interstitial is requested.
  r.Register<ovuSceneControl1a>("ovuSceneControl1a").Operation("SceneLoad", &ovuSceneControl1a::SceneLoad);
  // LevelSelector::LoadLevel reaches this object through _instance, a static that content cannot
  // set here. LoadLevel takes the level's own number, unlike the selector's operation of the same
  // name: button 3 on currentPage 1 arrives as 3 + 1 * 20 = 23.
  r.Register<HomeManager>("HomeManager")
      .Field("levelSelector", &HomeManager::levelSelector)
      .Field("homePanel", &HomeManager::homePanel)
      .Field("loadingPanel", &HomeManager::loadingPanel)
      .Field("settingPanel", &HomeManager::settingPanel)
      .Field("outLifePanel", &HomeManager::outLifePanel)
      .Field("moreCoinPanel", &HomeManager::moreCoinPanel)
      .Field("frontLife1", &HomeManager::frontLife1)
      .Field("frontLife2", &HomeManager::frontLife2)
      .Field("frontLife3", &HomeManager::frontLife3)
      .Field("loadingMask", &HomeManager::loadingMask)
      .Field("musicImg", &HomeManager::musicImg)
      .Field("soundImg", &HomeManager::soundImg)
      .Field("virImg", &HomeManager::virImg)
      .Field("onBtn", &HomeManager::onBtn)
      .Field("offBtn", &HomeManager::offBtn)
      .ReadOnly("_instance", [](const HomeManager&) { return RefName(HomeManager::_instance); })
      .Field("coinText", &HomeManager::coinText)
      .Field("lockLevelText", &HomeManager::lockLevelText)
      .Field("outLifeTitle", &HomeManager::outLifeTitle)
      .Field("nextLifeText", &HomeManager::nextLifeText)
      .Field("lifeTimerText", &HomeManager::lifeTimerText)
      .Field("freeLifeBtn", &HomeManager::freeLifeBtn)
      .Field("freeCoinsBtn", &HomeManager::freeCoinsBtn)
      .Field("noVideoNotice", &HomeManager::noVideoNotice)
      .Operation("FreeLife", &HomeManager::FreeLife)
      .Operation("FreeCoins", &HomeManager::FreeCoins)
      .Operation("UpdateCoinText", &HomeManager::UpdateCoinText)
      .Operation("UpdateLive", &HomeManager::UpdateLive)
      .Operation("UpdateSetting", &HomeManager::UpdateSetting)
      .Operation("ToggleMusic", &HomeManager::ToggleMusic)
      .Operation("ToggleSound", &HomeManager::ToggleSound)
      .Operation("ToggleVir", &HomeManager::ToggleVir)
      .Operation("ShowLevelPanel", &HomeManager::ShowLevelPanel)
      .Operation("ShowOutOfLife", &HomeManager::ShowOutOfLife)
      .Operation("ShowSettingPanel", &HomeManager::ShowSettingPanel)
      .Operation("ShowMoreCoin", &HomeManager::ShowMoreCoin)
      .Operation("CloseSettingPanel", &HomeManager::CloseSettingPanel)
      .Operation("HideOutOfLife", &HomeManager::HideOutOfLife)
      .Operation("HideMoreCoin", &HomeManager::HideMoreCoin)
      .Operation("HideLevelPanel", &HomeManager::HideLevelPanel)
      .Operation("MoreLive", &HomeManager::MoreLive)
      .Operation("MoreCoin", &HomeManager::MoreCoin)
      .Operation("Restore", &HomeManager::Restore)
      .Operation("LoadLevel", &HomeManager::LoadLevel);
  r.Register<DeActicePanel>("DeActicePanel").Operation("Hide", &DeActicePanel::Hide);
  // No LevelSelector method sets totalPage, so its value has to come in through this field: at the
  // default 0 NextPage never advances, at 4 currentPage can run from 0 to 3. Awake works out
  // currentPage from "LockLevel".
  r.Register<LevelSelector>("LevelSelector")
      // Always 20 entries, filled from "Holder": not set by content.
      .ReadOnly("levelItemLst",
                [](const LevelSelector& l) { return pf::Codec<std::vector<pf::ObjRef>>::Write(l.levelItemLst); })
      .Field("currentPage", &LevelSelector::currentPage)
      .Field("totalPage", &LevelSelector::totalPage)
      .Field("pageText", &LevelSelector::pageText)
      .Field("unlockLevel", &LevelSelector::unlockLevel)
      .Field("lockLevel", &LevelSelector::lockLevel)
      .Field("prevBtn", &LevelSelector::prevBtn)
      .Field("nextBtn", &LevelSelector::nextBtn)
      .Operation("ShowLevelItemInfo", &LevelSelector::ShowLevelItemInfo)
      .Operation("NextPage", &LevelSelector::NextPage)
      .Operation("PrePage", &LevelSelector::PrePage)
      .Operation("LoadLevel", &LevelSelector::LoadLevel);
  // With no members to bind, the name alone lets content attach the empty class.
  r.Register<Purchase>("Purchase");
  r.Register<HomeUIManager>("HomeUIManager");
}

}  // namespace pinfall
