#include "ads/ads_control.h"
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
  pf::AdRequest request;
  interstitial->LoadAd(request);
}

void AdsControl::HandleInterstialAdClosed(pf::InterstitialAd*, const pf::AdEventArgs&) {
  if (interstitial) interstitial->Destroy();
  MakeNewInterstial();
}

void AdsControl::showAds() {
  if (interstitial) interstitial->Show();  // does nothing until it has loaded
}

bool AdsControl::GetRewardAvailable() { return false; }
void AdsControl::ShowBannerAds() {}
void AdsControl::HideBannerAds() {}

}  // namespace pinfall
