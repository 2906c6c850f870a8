/*
 * Requests the ad in Awake, so it comes with the scene's creation, not with SceneLoad.
 */
#include "frontend/ovu_scene_control.h"
#include "frontend/ads_requests.h"
#include "platform/scene/engine.h"

namespace pinfall {

void ovuSceneControl::Awake() { ShowAdsControlInterstitial(); }

void ovuSceneControl::SceneLoad(const std::string& sceneName) { engine().LoadScene(sceneName); }

}  // namespace pinfall
