// Registers this subsystem's behaviours with the content loader.
#include "ads/ad_notice.h"
#include "ads/ads_control.h"
#include "ads/ads_manager_applovin.h"
#include "platform/content/template.h"

namespace pinfall {

// Each chain ties the strings that content and operations use to C++ members. Renaming a member
// here is free as long as its string stays; changing a string breaks whatever refers to the old
// name.
void RegisterAdsTypes() {
  auto& r = pf::TypeRegistry::Get();
  r.Register<AdsManagerApplovin>("AdsManagerApplovin")
      .Field("retryAttempt", &AdsManagerApplovin::retryAttempt)
      .Field("LovinBanner", &AdsManagerApplovin::LovinBanner)
      .Field("LovinMrec", &AdsManagerApplovin::LovinMrec)
      .Field("LovinInters", &AdsManagerApplovin::LovinInters)
      .Field("LovinReward", &AdsManagerApplovin::LovinReward)
      .Field("LovinSdk", &AdsManagerApplovin::LovinSdk)
      .Operation("ShowIntersLovin", &AdsManagerApplovin::ShowIntersLovin)
      .Operation("ShowRewardLovin", &AdsManagerApplovin::ShowRewardLovin)
      .Operation("ShowBannerLovin", &AdsManagerApplovin::ShowBannerLovin)
      .Operation("HideBannerLovin", &AdsManagerApplovin::HideBannerLovin);
  r.Register<AdsControl>("AdsControl")
      .ReadOnly("interstitial",
                [](const AdsControl& c) -> pf::Json {
                  // The handle may be empty, and the early null keeps the dereference on the next
                  // line from running then.
                  if (!c.interstitial) return nullptr;
                  const auto& a = *c.interstitial;
                  // The tests are in order of precedence: an ad that is on screen reads "showing"
                  // even if it also counts as loaded, and "idle" is what remains when none of the
                  // three holds.
                  return {{"adUnitId", a.adUnitId()},
                          {"state", a.showing() ? "showing" : a.IsLoaded() ? "loaded" : a.loading() ? "loading" : "idle"}};
                })
      .Field("AdmobID_Android", &AdsControl::AdmobID_Android)
      .Field("AdmobID_IOS", &AdsControl::AdmobID_IOS)
      .Operation("showAds", &AdsControl::showAds)
      .Operation("ShowBannerAds", &AdsControl::ShowBannerAds)
      .Operation("HideBannerAds", &AdsControl::HideBannerAds);
  r.Register<AdNotice>("AdNotice").Field("showFor", &AdNotice::showFor).Operation("Show", &AdNotice::Show);
}

}  // namespace pinfall
