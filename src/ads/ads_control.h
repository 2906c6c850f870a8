// Keeps one interstitial of the second ad SDK loaded for the whole run and
// shows it when asked. Created with the start scene; survives every scene
// change; a later copy removes itself.
#pragma once
#include <memory>
#include <string>
#include "platform/ads/ads.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace pinfall {

class AdsControl : public pf::Component {
 public:
  static pf::Ref<AdsControl> _instance;
  static pf::Ref<AdsControl>& Instance;  // the same controller
  std::shared_ptr<pf::InterstitialAd> interstitial;
  std::string AdmobID_Android;
  std::string AdmobID_IOS;
  // Load failures since the last successful load; a failed load is tried
  // again after 2^min(6, retryAttempt) seconds, as the mediated manager does.
  int32_t retryAttempt = 0;

  void Awake() override;

  void MakeNewInterstial();
  void HandleInterstialAdClosed(pf::InterstitialAd* sender, const pf::AdEventArgs& args);
  void showAds();
  bool GetRewardAvailable();
  void ShowBannerAds();
  void HideBannerAds();

 private:
  void RetryLoad();
};

}  // namespace pinfall
