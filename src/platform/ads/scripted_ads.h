// Ad SDKs for tests: nothing fills, fails or closes until the test says so.
// Declare it before the engine that uses it (it must outlive the engine).
#pragma once
#include "platform/ads/ads.h"

namespace pf {

class ScriptedAdServices : public AdServices {
 public:
  MediationSdk& mediation() override { return mediation_; }
  InterstitialSdk& interstitials() override { return interstitials_; }
  void Update(Engine& engine) override {
    mediation_.Deliver(engine);
    interstitials_.Deliver(engine);
  }

  // Mediation SDK commands; false when no such load or show is under way.
  bool FillInterstitial(const std::string& id) { return mediation_.Fill(AdKind::Interstitial, id); }
  bool FailInterstitial(const std::string& id, int code = ad_error::kNoFill) {
    return mediation_.FailLoad(AdKind::Interstitial, id, code, "scripted failure");
  }
  bool CloseInterstitial(const std::string& id) { return mediation_.Close(AdKind::Interstitial, id); }
  bool FillRewarded(const std::string& id) { return mediation_.Fill(AdKind::Rewarded, id); }
  bool FailRewarded(const std::string& id, int code = ad_error::kNoFill) {
    return mediation_.FailLoad(AdKind::Rewarded, id, code, "scripted failure");
  }
  // `reward` false: the player closed the ad before its reward.
  bool CloseRewarded(const std::string& id, bool reward = true) { return mediation_.Close(AdKind::Rewarded, id, reward); }

  // Second SDK commands, on the oldest ad that is loading or showing.
  bool FillSecond() {
    auto ad = interstitials_.FirstLoading();
    return ad && interstitials_.Fill(*ad);
  }
  bool FailSecond(int code = ad_error::kNoFill) {
    auto ad = interstitials_.FirstLoading();
    return ad && interstitials_.FailLoad(*ad, code, "scripted failure");
  }
  bool CloseSecond() {
    auto ad = interstitials_.FirstShowing();
    return ad && interstitials_.Close(*ad);
  }

 private:
  MediationSdk mediation_{"mediation"};
  InterstitialSdk interstitials_{"interstitial"};
};

}  // namespace pf
