// The front end's interstitial requests. A scene without an ad controller
// (a test scene, a controller not created yet) simply shows no ad.
#pragma once

namespace pinfall {

// `ShowIntersLovin` of the mediated manager.
void ShowApplovinInterstitial();
// `showAds` of the second controller.
void ShowAdsControlInterstitial();
// The second controller's interstitial shown directly, as the level buttons do.
void ShowAdsControlInterstitialDirect();

}  // namespace pinfall
