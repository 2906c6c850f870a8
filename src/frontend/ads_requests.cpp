#include "frontend/ads_requests.h"
#include "ads/ads_control.h"
#include "ads/ads_manager_applovin.h"

namespace pinfall {

void ShowApplovinInterstitial() {
  if (auto* m = AdsManagerApplovin::instance.get()) m->ShowIntersLovin();
}

void ShowAdsControlInterstitial() {
  if (auto* c = AdsControl::Instance.get()) c->showAds();
}

void ShowAdsControlInterstitialDirect() {
  // The same effect as showAds: an ad that has not loaded does nothing.
  if (auto* c = AdsControl::Instance.get()) c->showAds();
}

void ShowOneInterstitial() {
  auto* m = AdsManagerApplovin::instance.get();
  if (m && m->IsInterstitialReady()) m->ShowIntersLovin();
  else ShowAdsControlInterstitial();
}

}  // namespace pinfall
