#include "ads/ads_control.h"
#include <algorithm>
#include <cmath>
#include "platform/scene/engine.h"

namespace pinfall {

pf::Ref<AdsControl> AdsControl::_instance;
pf::Ref<AdsControl>& AdsControl::Instance = AdsControl::_instance;

void AdsControl::Awake() {
  // The controller of the start scene lives for the whole run; a scene that
  // brings its own copy later finds two and the newcomer goes.
  if (engine().FindObjectsOfType<AdsControl>().size() > 1) {
    engine().Destroy(&gameObject());
    return;
  }
  _instance = this;
  MakeNewInterstial();
  engine().DontDestroyOnLoad(&gameObject());
}

void AdsControl::MakeNewInterstial() {
  interstitial = engine().ads().interstitials().CreateInterstitial(AdmobID_Android);
  pf::Ref<AdsControl> self(this);
  interstitial->OnAdClosed.Add([self](pf::InterstitialAd* sender, const pf::AdEventArgs& args) {
    if (auto* c = self.get()) c->HandleInterstialAdClosed(sender, args);
  });
  interstitial->OnAdLoaded.Add([self](pf::InterstitialAd*, const pf::AdEventArgs&) {
    if (auto* c = self.get()) c->retryAttempt = 0;
  });
  // Without a retry one failed load would leave nothing to show for the rest
  // of the run.
  interstitial->OnAdFailedToLoad.Add([self](pf::InterstitialAd*, const pf::AdErrorInfo&) {
    auto* c = self.get();
    if (!c) return;
    c->retryAttempt += 1;
    double delay = std::pow(2.0, double(std::min(6, c->retryAttempt)));
    c->Invoke("RetryLoad", float(delay), [c] { c->RetryLoad(); });
  });
  pf::AdRequest request;
  interstitial->LoadAd(request);
}

void AdsControl::HandleInterstialAdClosed(pf::InterstitialAd*, const pf::AdEventArgs&) {
  if (interstitial) interstitial->Destroy();
  MakeNewInterstial();
}

void AdsControl::RetryLoad() {
  // The ad may have been replaced meanwhile; load whichever is current.
  if (!interstitial || interstitial->destroyed() || interstitial->loading() || interstitial->IsLoaded()) return;
  pf::AdRequest request;
  interstitial->LoadAd(request);
}

void AdsControl::showAds() {
  // One full-screen ad at a time.
  if (engine().ads().FullScreenAdShowing()) return;
  if (interstitial) interstitial->Show();  // does nothing until it has loaded
}

bool AdsControl::GetRewardAvailable() { return false; }
void AdsControl::ShowBannerAds() {}
void AdsControl::HideBannerAds() {}

}  // namespace pinfall
