// The game's front to the ad mediation SDK: initialises it, creates the
// banner and keeps one interstitial and one rewarded ad loaded, retrying
// failed loads with an exponential back-off. One per scene that needs it; the
// one created last is `instance`.
#pragma once
#include <functional>
#include <string>
#include <vector>
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace pinfall {

class AdsManagerApplovin : public pf::Component {
 public:
  static pf::Ref<AdsManagerApplovin> instance;
  static pf::Ref<AdsManagerApplovin>& Instance;  // the same manager
  int32_t retryAttempt = 0;
  std::string LovinBanner;
  std::string LovinMrec;
  std::string LovinInters;
  std::string LovinReward;
  std::string LovinSdk;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void InitialMaxlovin();
  void InitializeBannerAds();
  void ShowBannerLovin();
  void HideBannerLovin();
  void InitializeInterstitialAds();
  void LoadInterstitial();
  void ShowIntersLovin();
  bool IsInterstitialReady();
  void InitializeRewardedAds();
  void LoadRewardedAd();
  void ShowRewardLovin();
  // A rewarded ad can be shown now: one has loaded and no full-screen ad is up.
  bool IsRewardReady();
  // Shows a rewarded ad; `onReward` runs once, on the SDK's reward event for
  // it, and never for an ad closed early, failed or not loaded. False when
  // none could be shown.
  bool ShowRewarded(std::function<void()> onReward);

 private:
  // Seconds before the next try after a failed load: 2^min(6, retryAttempt).
  float BackOff();
  // Handler tokens, removed when this manager goes so the SDK never calls a
  // manager that is gone.
  std::vector<std::function<void()>> unregister_;
  std::function<void()> pendingReward_;  // the ad on screen pays this
};

// Shows the live manager's rewarded ad and, on its reward, calls `pay` on
// `payee`, held by a weak handle: a screen left while the ad was up (the
// scene changed) is paid nothing. False when no ad could be shown.
template <class T>
bool ShowRewardedFor(T* payee, void (T::*pay)()) {
  auto* ads = AdsManagerApplovin::instance.get();
  if (!ads) return false;
  pf::Ref<T> self(payee);
  return ads->ShowRewarded([self, pay] {
    if (T* p = self.get()) (p->*pay)();
  });
}

}  // namespace pinfall
