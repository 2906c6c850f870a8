// The two advertising SDKs as the game sees them: a mediation SDK (banner,
// interstitial and rewarded ads by ad unit id) and a second SDK with
// interstitial objects. Every event is queued and delivered from the engine's
// frame (AdServices::Update), never from inside an SDK call, so handlers may
// schedule calls, load again or switch scenes.
//
// Backends: ScriptedAdServices (scripted_ads.h) for tests, TestAdNetwork
// (test_ad_network.h), the game's default, which fills after a short load and
// shows a full-screen card marked "TEST AD".
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pf {

class Engine;

// A list of handlers. Add returns a token for Remove.
template <class... A> class AdEvent {
 public:
  using Handler = std::function<void(A...)>;
  int Add(Handler h) {
    handlers_.emplace_back(++last_, std::move(h));
    return last_;
  }
  void Remove(int token) {
    for (auto it = handlers_.begin(); it != handlers_.end(); ++it)
      if (it->first == token) { handlers_.erase(it); return; }
  }
  void Invoke(A... args) const {
    auto copy = handlers_;  // a handler may add or remove handlers
    for (auto& [token, h] : copy) h(args...);
  }
  size_t count() const { return handlers_.size(); }

 private:
  std::vector<std::pair<int, Handler>> handlers_;
  int last_ = 0;
};

struct AdInfo {
  std::string adUnitId;
  std::string networkName;
  double revenue = 0;
};

struct AdErrorInfo {
  int code = 0;
  std::string message;
};

struct AdReward {
  std::string label;
  int amount = 0;
};

enum class AdKind { Interstitial, Rewarded };
const char* AdKindName(AdKind k);

// A full-screen ad covers the game now. The engine's game clock is held and
// the sound silent meanwhile (see ads.cpp); screen transitions that go on
// behind a pause panel wait under an ad, which nobody can see through.
bool AdCoversGame(const Engine& engine);

enum class BannerPosition {
  TopLeft, TopCenter, TopRight, Centered, CenterLeft, CenterRight, BottomLeft, BottomCenter, BottomRight
};

// Error codes the SDKs report.
namespace ad_error {
constexpr int kNoFill = 204;
constexpr int kInvalidAdUnit = -5;
constexpr int kNotReady = -24;
constexpr int kAlreadyShowing = -23;
}  // namespace ad_error

// SDK events waiting for the engine's frame. Each is traced as it is
// delivered; events that handlers post wait for the next frame.
class AdEventQueue {
 public:
  void Post(std::string what, std::string unit, std::function<void()> fn) {
    items_.push_back({std::move(what), std::move(unit), std::move(fn)});
  }
  void Deliver(Engine& engine, const std::string& sdk);
  size_t size() const { return items_.size(); }

 private:
  struct Item {
    std::string what;
    std::string unit;
    std::function<void()> fn;
  };
  std::vector<Item> items_;
};

// ---------------------------------------------------------------------------
// The mediation SDK.

class MediationSdk {
 public:
  explicit MediationSdk(std::string name = "mediation") : name_(std::move(name)) {}
  virtual ~MediationSdk() = default;
  MediationSdk(const MediationSdk&) = delete;
  MediationSdk& operator=(const MediationSdk&) = delete;

  // Events, each naming the ad unit.
  AdEvent<> OnSdkInitializedEvent;
  struct InterstitialEvents {
    AdEvent<const std::string&, const AdInfo&> OnAdLoadedEvent;
    AdEvent<const std::string&, const AdErrorInfo&> OnAdLoadFailedEvent;
    AdEvent<const std::string&, const AdInfo&> OnAdDisplayedEvent;
    AdEvent<const std::string&, const AdInfo&> OnAdClickedEvent;
    AdEvent<const std::string&, const AdInfo&> OnAdHiddenEvent;
    AdEvent<const std::string&, const AdErrorInfo&, const AdInfo&> OnAdDisplayFailedEvent;
  } Interstitial;
  struct RewardedEvents {
    AdEvent<const std::string&, const AdInfo&> OnAdLoadedEvent;
    AdEvent<const std::string&, const AdErrorInfo&> OnAdLoadFailedEvent;
    AdEvent<const std::string&, const AdInfo&> OnAdDisplayedEvent;
    AdEvent<const std::string&, const AdInfo&> OnAdClickedEvent;
    AdEvent<const std::string&, const AdInfo&> OnAdRevenuePaidEvent;
    AdEvent<const std::string&, const AdInfo&> OnAdHiddenEvent;
    AdEvent<const std::string&, const AdErrorInfo&, const AdInfo&> OnAdDisplayFailedEvent;
    AdEvent<const std::string&, const AdReward&, const AdInfo&> OnAdReceivedRewardEvent;
  } Rewarded;

  void SetSdkKey(const std::string& key) { sdkKey_ = key; }
  const std::string& sdkKey() const { return sdkKey_; }
  // Starts the initialisation; OnSdkInitializedEvent follows.
  void InitializeSdk(const std::vector<std::string>& adUnitIds = {});
  bool IsInitialized() const { return initialized_; }

  void CreateBanner(const std::string& adUnitId, BannerPosition position);
  void SetBannerExtraParameter(const std::string& adUnitId, const std::string& key, const std::string& value);
  void ShowBanner(const std::string& adUnitId);
  void HideBanner(const std::string& adUnitId);

  void LoadInterstitial(const std::string& adUnitId) { Load(AdKind::Interstitial, adUnitId); }
  bool IsInterstitialReady(const std::string& adUnitId) const { return Ready(AdKind::Interstitial, adUnitId); }
  void ShowInterstitial(const std::string& adUnitId) { Show(AdKind::Interstitial, adUnitId); }
  void LoadRewardedAd(const std::string& adUnitId) { Load(AdKind::Rewarded, adUnitId); }
  bool IsRewardedAdReady(const std::string& adUnitId) const { return Ready(AdKind::Rewarded, adUnitId); }
  void ShowRewardedAd(const std::string& adUnitId) { Show(AdKind::Rewarded, adUnitId); }

  // What a test or a trace may read.
  struct Banner {
    BannerPosition position = BannerPosition::BottomCenter;
    std::map<std::string, std::string> extras;
    bool shown = false;
  };
  const std::map<std::string, Banner>& banners() const { return banners_; }
  // Every load request, in order ("interstitial:<id>" / "rewarded:<id>").
  const std::vector<std::string>& loadRequests() const { return loadRequests_; }
  bool IsShowing(AdKind kind, const std::string& adUnitId) const;
  // A full-screen ad of any unit is on screen.
  bool AnyShowing() const;

  // ---- the network's side ----
  // A requested ad arrives (ready) or fails; a shown ad is closed (a rewarded
  // ad grants its reward first) or fails to show. Each queues its events.
  bool Fill(AdKind kind, const std::string& adUnitId);
  bool FailLoad(AdKind kind, const std::string& adUnitId, int code, const std::string& message);
  // `rewarded`: a rewarded ad watched to its end grants its reward first;
  // one closed early grants nothing.
  bool Close(AdKind kind, const std::string& adUnitId, bool rewarded = true);
  bool FailDisplay(AdKind kind, const std::string& adUnitId, int code, const std::string& message);
  bool Loading(AdKind kind, const std::string& adUnitId) const;

  // Delivers queued events (called by the AdServices from the engine's frame).
  void Deliver(Engine& engine);
  size_t queued() const { return queue_.size(); }

 protected:
  // Hooks for backends.
  virtual void OnLoadRequested(AdKind, const std::string&) {}
  virtual void OnShowRequested(AdKind, const std::string&) {}
  virtual void OnClosed(AdKind, const std::string&) {}

 private:
  struct Unit {
    bool loading = false;
    bool ready = false;
    bool showing = false;
  };
  using Key = std::pair<AdKind, std::string>;
  void Load(AdKind kind, const std::string& id);
  bool Ready(AdKind kind, const std::string& id) const;
  void Show(AdKind kind, const std::string& id);
  void Post(std::string what, std::string unit, std::function<void()> fn);
  AdInfo Info(const std::string& id) const { return AdInfo{id, name_ + " test network", 0}; }

  std::string name_;
  std::string sdkKey_;
  bool initialized_ = false;
  std::map<std::string, Banner> banners_;
  std::map<Key, Unit> units_;
  std::vector<std::string> loadRequests_;
  AdEventQueue queue_;
};

// ---------------------------------------------------------------------------
// The second SDK: one interstitial object per ad unit id.

struct AdRequest {};  // no targeting, no options

struct AdEventArgs {
  std::string adUnitId;
};

class InterstitialSdk;

class InterstitialAd : public std::enable_shared_from_this<InterstitialAd> {
 public:
  InterstitialAd(InterstitialSdk& sdk, std::string adUnitId) : sdk_(&sdk), adUnitId_(std::move(adUnitId)) {}
  InterstitialAd(const InterstitialAd&) = delete;
  InterstitialAd& operator=(const InterstitialAd&) = delete;

  AdEvent<InterstitialAd*, const AdEventArgs&> OnAdLoaded;
  AdEvent<InterstitialAd*, const AdErrorInfo&> OnAdFailedToLoad;
  AdEvent<InterstitialAd*, const AdEventArgs&> OnAdOpening;
  AdEvent<InterstitialAd*, const AdEventArgs&> OnAdClosed;

  void LoadAd(const AdRequest& request);
  bool IsLoaded() const { return loaded_; }
  // Shows a loaded ad; one that has not loaded does nothing.
  void Show();
  // Releases the ad; a destroyed ad neither loads nor shows.
  void Destroy();
  bool destroyed() const { return destroyed_; }
  bool showing() const { return showing_; }
  bool loading() const { return loading_; }
  const std::string& adUnitId() const { return adUnitId_; }

 private:
  friend class InterstitialSdk;
  InterstitialSdk* sdk_;
  std::string adUnitId_;
  bool loading_ = false;
  bool loaded_ = false;
  bool showing_ = false;
  bool destroyed_ = false;
};

class InterstitialSdk {
 public:
  explicit InterstitialSdk(std::string name = "interstitial") : name_(std::move(name)) {}
  virtual ~InterstitialSdk() = default;
  InterstitialSdk(const InterstitialSdk&) = delete;
  InterstitialSdk& operator=(const InterstitialSdk&) = delete;

  std::shared_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnitId);

  // Live (not destroyed) ads, oldest first.
  std::vector<std::shared_ptr<InterstitialAd>> ads() const;
  int created() const { return created_; }
  int loadRequests() const { return loadRequests_; }
  int destroyedCount() const { return destroyed_; }
  // One of its interstitials is on screen.
  bool AnyShowing() const { return FirstShowing() != nullptr; }

  // ---- the network's side ----
  bool Fill(InterstitialAd& ad);
  bool FailLoad(InterstitialAd& ad, int code, const std::string& message);
  bool Close(InterstitialAd& ad);
  // The oldest live ad in the given state, if any.
  std::shared_ptr<InterstitialAd> FirstLoading() const;
  std::shared_ptr<InterstitialAd> FirstShowing() const;

  void Deliver(Engine& engine);

 protected:
  virtual void OnLoadRequested(InterstitialAd&) {}
  virtual void OnShowRequested(InterstitialAd&) {}
  virtual void OnDestroyed(InterstitialAd&) {}

 private:
  friend class InterstitialAd;
  void Post(std::string what, const InterstitialAd& ad, std::function<void()> fn);
  std::string name_;
  std::vector<std::shared_ptr<InterstitialAd>> ads_;
  AdEventQueue queue_;
  int created_ = 0;
  int loadRequests_ = 0;
  int destroyed_ = 0;
};

// ---------------------------------------------------------------------------
// Both SDKs, reached through Engine::ads().

class AdServices {
 public:
  virtual ~AdServices() = default;
  virtual MediationSdk& mediation() = 0;
  virtual InterstitialSdk& interstitials() = 0;
  // Once a frame, right after input: the network advances, then queued
  // events are delivered.
  virtual void Update(Engine& engine) = 0;
  // A full-screen ad of either SDK covers the screen.
  bool FullScreenAdShowing() { return mediation().AnyShowing() || interstitials().AnyShowing(); }
};

}  // namespace pf
