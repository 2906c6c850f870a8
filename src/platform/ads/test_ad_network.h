// The test-ad network: what the game talks to by default, as real SDKs do in
// test mode. A load fills after kLoadSeconds of real time; a shown ad is a
// full-screen card marked "TEST AD" (a UI object tree above everything, kept
// across scene changes) that closes on a tap on its close button, or by
// itself after the auto-close time when one is set (headless runs).
//
// Off when SetEnabled(false) (the simulator's --no-ads) or when the player
// setting "TestAds" is stored as 0: loads then fail with "no fill" and
// nothing is shown.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "platform/ads/ads.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace pf {

// The card's own behaviour; its close button calls Close.
class TestAdCard : public Component {
 public:
  std::string sdk;       // which SDK showed it
  std::string kind;      // "interstitial" or "rewarded"
  std::string adUnitId;

  void Close();
  // A rewarded card's "close now": gone at once, without the reward.
  void CloseNow();
  std::function<void()> onClose;
  std::function<void()> onCloseNow;

 private:
  bool closed_ = false;
};

class TestAdNetwork : public AdServices {
 public:
  static constexpr double kLoadSeconds = 1.5;
  // A rewarded card counts down this long before its close button (and the
  // reward) comes; "close now" leaves earlier without it.
  static constexpr double kRewardSeconds = 5;
  static constexpr const char* kSettingKey = "TestAds";  // 0: test ads off

  explicit TestAdNetwork(Engine& engine);
  ~TestAdNetwork() override;

  MediationSdk& mediation() override;
  InterstitialSdk& interstitials() override;
  void Update(Engine& engine) override;

  void SetEnabled(bool on) { enabled_ = on; }
  // The flag and the player setting together.
  bool enabled() const;
  // 0: a card stays until its close button is tapped.
  void SetAutoClose(double seconds) { autoClose_ = seconds; }
  double autoClose() const { return autoClose_; }
  // Cards on screen now.
  int cardsShown() const;

 private:
  class Mediation;
  class Second;
  struct PendingLoad {
    bool second = false;
    AdKind kind = AdKind::Interstitial;
    std::string unit;
    std::weak_ptr<InterstitialAd> ad;
    double due = 0;
  };
  struct Card {
    int id = 0;
    ObjRef object;
    double shownAt = 0;
    bool second = false;
    AdKind kind = AdKind::Interstitial;
    std::string unit;
    std::weak_ptr<InterstitialAd> ad;
    ObjRef countdown;    // rewarded cards: the countdown label
    ObjRef closeButton;  // shown once the reward is earned
  };
  void RequestLoad(bool second, AdKind kind, const std::string& unit, std::shared_ptr<InterstitialAd> ad);
  void ShowCard(bool second, AdKind kind, const std::string& unit, std::shared_ptr<InterstitialAd> ad);
  void CloseCard(int id, bool rewarded = true);
  void DropCardsOf(const InterstitialAd& ad);

  Engine& engine_;
  std::unique_ptr<Mediation> mediation_;
  std::unique_ptr<Second> second_;
  std::vector<PendingLoad> pending_;
  std::vector<Card> cards_;
  bool enabled_ = true;
  double autoClose_ = 0;
  int nextCard_ = 0;
};

// Registers TestAdCard (its close button is bound to it by name).
void RegisterAdTypes();

}  // namespace pf
