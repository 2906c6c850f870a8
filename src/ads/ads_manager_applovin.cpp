/*
 * Runs the banner, interstitial and rewarded ads of the mediation SDK behind one shared component.
 * Start sets up the SDK, then each ad kind; the two full-screen kinds register their event
 * handlers first and then request a first ad. From there the events drive the cycle: a hidden or
 * undisplayable ad requests the next one, and a failed load retries after a growing delay. A
 * reward callback waits in pendingReward_ from ShowRewarded until the reward event pays it or the
 * ad ends without one. OnDestroy takes the handlers off the events again.
 */
#include "ads/ads_manager_applovin.h"
#include <algorithm>
#include <cmath>
#include "platform/ads/ads.h"
#include "platform/scene/engine.h"

namespace pinfall {

pf::Ref<AdsManagerApplovin> AdsManagerApplovin::instance;
// A second name for the same handle: what Awake stores in one is read through the other.
pf::Ref<AdsManagerApplovin>& AdsManagerApplovin::Instance = AdsManagerApplovin::instance;

namespace {

// Registers `fn` on `event` for `self`; the handler does nothing once the
// manager is gone, and `unregister` takes it off the event.
template <class Event, class Fn>
void On(Event& event, AdsManagerApplovin* self, std::vector<std::function<void()>>& unregister, Fn fn) {
  pf::Ref<AdsManagerApplovin> ref(self);
  // The handler holds the handle, not the bare pointer, so an event raised after the manager is
  // gone finds null and skips fn.
  int token = event.Add([ref, fn](auto&&... args) {
    if (auto* m = ref.get()) fn(*m, args...);
  });
  // The entry keeps a reference to the event itself, so the event has to outlive the entry.
  unregister.push_back([&event, token] { event.Remove(token); });
}

}  // namespace

void AdsManagerApplovin::Awake() { instance = this; }

void AdsManagerApplovin::Start() {
  InitialMaxlovin();
  InitializeBannerAds();
  InitializeInterstitialAds();
  InitializeRewardedAds();
}

void AdsManagerApplovin::OnDestroy() {
  // Runs while the SDK's events still exist, since each entry reaches into one; clearing the list
  // makes a repeated call harmless.
  for (auto& u : unregister_) u();
  unregister_.clear();
}

void AdsManagerApplovin::InitialMaxlovin() {
  engine().log().Write("Initial Max AppLovin");
  auto& sdk = engine().ads().mediation();
  // Registered ahead of InitializeSdk, so a notice raised during that call already has its
  // listener.
  On(sdk.OnSdkInitializedEvent, this, unregister_, [](AdsManagerApplovin&) {});
  sdk.SetSdkKey(LovinSdk);
  sdk.InitializeSdk();
}

void AdsManagerApplovin::InitializeBannerAds() {
  auto& sdk = engine().ads().mediation();
  sdk.CreateBanner(LovinBanner, pf::BannerPosition::BottomCenter);
  sdk.SetBannerExtraParameter(LovinBanner, "adaptive_banner", "false");
}

void AdsManagerApplovin::ShowBannerLovin() { engine().ads().mediation().ShowBanner(LovinBanner); }
void AdsManagerApplovin::HideBannerLovin() { engine().ads().mediation().HideBanner(LovinBanner); }

// Seconds to wait before the next load, doubling per failure up to a cap: the first failure gives
// 2, the third 8, the sixth and later 64. Interstitial and rewarded loads share retryAttempt, so
// failures of either lengthen the wait and a success of either resets it.
float AdsManagerApplovin::BackOff() {
  double delay = std::pow(2.0, double(std::min(6, retryAttempt)));
  return float(delay);
}

void AdsManagerApplovin::InitializeInterstitialAds() {
  engine().log().Write("Initial Inters AppLovin");
  auto& ev = engine().ads().mediation().Interstitial;
  On(ev.OnAdLoadedEvent, this, unregister_, [](AdsManagerApplovin& m, const std::string&, const pf::AdInfo&) {
    m.retryAttempt = 0;
  });
  On(ev.OnAdLoadFailedEvent, this, unregister_, [](AdsManagerApplovin& m, const std::string&, const pf::AdErrorInfo&) {
    // Counted before BackOff reads it, so the first retry waits 2 seconds and not 1.
    m.retryAttempt += 1;
    m.Invoke("LoadInterstitial", m.BackOff(), [&m] { m.LoadInterstitial(); });
  });
  On(ev.OnAdDisplayedEvent, this, unregister_, [](AdsManagerApplovin&, const std::string&, const pf::AdInfo&) {});
  On(ev.OnAdClickedEvent, this, unregister_, [](AdsManagerApplovin&, const std::string&, const pf::AdInfo&) {});
  On(ev.OnAdHiddenEvent, this, unregister_, [](AdsManagerApplovin& m, const std::string&, const pf::AdInfo&) {
    m.LoadInterstitial();
  });
  On(ev.OnAdDisplayFailedEvent, this, unregister_,
     [](AdsManagerApplovin& m, const std::string&, const pf::AdErrorInfo&, const pf::AdInfo&) { m.LoadInterstitial(); });
  // Comes after the registrations so that the outcome of this first load is heard.
  LoadInterstitial();
}

void AdsManagerApplovin::LoadInterstitial() {
  engine().log().Write("Load Inters AppLovin");
  engine().ads().mediation().LoadInterstitial(LovinInters);
}

void AdsManagerApplovin::ShowIntersLovin() {
  engine().log().Write("Show Inters AppLovin");
  if (engine().ads().FullScreenAdShowing()) return;  // one full-screen ad at a time
  auto& sdk = engine().ads().mediation();
  // With no ad loaded this shows nothing and requests nothing; loading is left to the event
  // handlers.
  if (sdk.IsInterstitialReady(LovinInters)) sdk.ShowInterstitial(LovinInters);
}

void AdsManagerApplovin::InitializeRewardedAds() {
  engine().log().Write("Initial Reward AppLovin");
  auto& ev = engine().ads().mediation().Rewarded;
  On(ev.OnAdLoadedEvent, this, unregister_, [](AdsManagerApplovin& m, const std::string&, const pf::AdInfo&) {
    m.retryAttempt = 0;
  });
  On(ev.OnAdLoadFailedEvent, this, unregister_, [](AdsManagerApplovin& m, const std::string&, const pf::AdErrorInfo&) {
    m.retryAttempt += 1;
    m.Invoke("LoadRewardedAd", m.BackOff(), [&m] { m.LoadRewardedAd(); });
  });
  On(ev.OnAdDisplayedEvent, this, unregister_, [](AdsManagerApplovin&, const std::string&, const pf::AdInfo&) {});
  On(ev.OnAdClickedEvent, this, unregister_, [](AdsManagerApplovin&, const std::string&, const pf::AdInfo&) {});
  On(ev.OnAdRevenuePaidEvent, this, unregister_, [](AdsManagerApplovin&, const std::string&, const pf::AdInfo&) {});
  // The reward event comes before the hidden one: an ad that hides without
  // it (closed early) pays nothing.
  On(ev.OnAdHiddenEvent, this, unregister_, [](AdsManagerApplovin& m, const std::string&, const pf::AdInfo&) {
    m.pendingReward_ = nullptr;
    m.LoadRewardedAd();
  });
  On(ev.OnAdDisplayFailedEvent, this, unregister_,
     [](AdsManagerApplovin& m, const std::string&, const pf::AdErrorInfo&, const pf::AdInfo&) {
       // Drops the unpaid callback, so a later ad cannot pay for this one.
       m.pendingReward_ = nullptr;
       m.LoadRewardedAd();
     });
  On(ev.OnAdReceivedRewardEvent, this, unregister_,
     [](AdsManagerApplovin& m, const std::string& unit, const pf::AdReward&, const pf::AdInfo&) {
       // A reward for another ad unit, or for an ad started through ShowRewardLovin directly with
       // no callback waiting, pays nothing.
       if (unit != m.LovinReward || !m.pendingReward_) return;
       // Moved to a local so the member is already empty when pay runs, whatever the callback
       // calls in turn.
       auto pay = std::move(m.pendingReward_);
       m.pendingReward_ = nullptr;  // once per ad
       m.engine().log().Write("Reward AppLovin");
       pay();
     });
  LoadRewardedAd();
}

void AdsManagerApplovin::LoadRewardedAd() {
  engine().log().Write("Load Reward AppLovin");
  engine().ads().mediation().LoadRewardedAd(LovinReward);
}

bool AdsManagerApplovin::IsInterstitialReady() {
  return engine().ads().mediation().IsInterstitialReady(LovinInters);
}

bool AdsManagerApplovin::IsRewardReady() {
  auto& ads = engine().ads();
  return !ads.FullScreenAdShowing() && ads.mediation().IsRewardedAdReady(LovinReward);
}

// Returns false, with onReward neither kept nor called, when no rewarded ad can be shown now; true
// means the ad was requested, not that the reward was earned.
bool AdsManagerApplovin::ShowRewarded(std::function<void()> onReward) {
  if (!IsRewardReady()) return false;
  // Stored before the show call, so events raised during it already find the callback.
  pendingReward_ = std::move(onReward);
  ShowRewardLovin();
  return true;
}

void AdsManagerApplovin::ShowRewardLovin() {
  engine().log().Write("Show Reward AppLovin");
  auto& sdk = engine().ads().mediation();
  if (sdk.IsRewardedAdReady(LovinReward)) sdk.ShowRewardedAd(LovinReward);
}

}  // namespace pinfall
