// The front end's interstitial requests. A scene without an ad controller
// (a test scene, a controller not created yet) simply shows no ad.
#pragma once

namespace pinfall {

// `ShowIntersLovin` of the mediated manager.
void ShowApplovinInterstitial();
// `showAds` of the second controller.
void ShowAdsControlInterstitial();
// The second controller's interstitial shown directly.
void ShowAdsControlInterstitialDirect();
// Where both controllers are asked at the same moment (the end of the start
// scene, a level button): one ad, the mediated one when it is ready, else the
// second controller's. Nothing while a full-screen ad is up.
void ShowOneInterstitial();

}  // namespace pinfall
