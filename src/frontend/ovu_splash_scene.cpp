#include "frontend/ovu_splash_scene.h"
#include <algorithm>
#include "frontend/ads_requests.h"
#include "platform/scene/engine.h"

namespace pinfall {

void ovuSplashScene::Start() {
  sceneToLoad = "ovu 2";
  pf::GameObject* bar = engine().Find("ProgressBar");
  progressBar = bar ? bar->GetComponent<pf::Image>() : nullptr;
  if (!progressBar) engine().log().Write("ovuSplashScene: no \"ProgressBar\" with an Image in the scene");

  pf::PrefStore& prefs = engine().prefs();
  appStartedNumber = prefs.HasKey("appStartedNumber") ? prefs.GetInt("appStartedNumber") + 1 : 1;
  prefs.SetInt("appStartedNumber", appStartedNumber);

  StartCoroutine(LoadSceneIE());
}

pf::Routine ovuSplashScene::LoadSceneIE() {
  // Single-precision steps of 0.05: the 80th leaves the counter just under
  // 4, so the bar runs 81 steps, full after the 20th.
  while (myProgress < 4.0f) {
    myProgress += 0.05f;
    if (auto* bar = progressBar.get()) bar->fillAmount = std::min(myProgress, 1.0f);
    co_await pf::WaitForSeconds(0.05);
  }
  co_await pf::NextFrame();
  engine().LoadScene(sceneToLoad);
  ShowOneInterstitial();
}

}  // namespace pinfall
