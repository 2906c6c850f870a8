/*
 * Tracks the ads of two SDKs from load to close and reports each step as a queued event. A load
 * request marks the ad as loading, Fill or FailLoad answers it, Show uses up the loaded ad, and
 * Close ends the showing. State changes at once, but listeners hear of it only when Deliver runs
 * the queue, so the state may have moved on by then. While an ad shows, CoverGame holds the
 * engine's clock and suspends the sound for both SDKs.
 */
#include "platform/ads/ads.h"
#include <algorithm>
#include "platform/audio/audio_source.h"
#include "platform/scene/engine.h"

namespace pf {

const char* AdKindName(AdKind k) { return k == AdKind::Interstitial ? "interstitial" : "rewarded"; }

namespace {

// A full-screen ad covers the game as a phone's ad covers an app, which the
// phone pauses: no game time passes and the sound is silent until the ad
// goes. Each SDK holds the game clock under its own name.
const char* const kCoverReasons[] = {"mediation ad", "interstitial ad"};

// Takes or drops one SDK's hold on the game clock. The sound has a single switch for both, so it
// changes only when the first cover comes or the last one goes. If a mediation ad closes while an
// interstitial ad is still up, `before` and `after` are both true and the sound stays suspended.
void CoverGame(const char* reason, bool covered) {
  Engine* e = Engine::current();
  if (!e) return;
  auto anyCover = [e] {
    for (const char* r : kCoverReasons)
      if (e->gameTimeHeldBy(r)) return true;
    return false;
  };
  bool before = anyCover();
  if (covered) e->HoldGameTime(reason);
  else e->ReleaseGameTime(reason);
  bool after = anyCover();
  if (before == after) return;
  if (AudioDevice* d = e->audioDevice()) d->SetSuspended(after);
  e->Trace({{"ev", "audio"}, {"suspended", after}});
}

}  // namespace

bool AdCoversGame(const Engine& engine) {
  for (const char* r : kCoverReasons)
    if (engine.gameTimeHeldBy(r)) return true;
  return false;
}

// ---------------------------------------------------------------------------
// Mediation SDK

void AdEventQueue::Deliver(Engine& engine, const std::string& sdk) {
  // Swapping leaves `items_` empty while the callbacks run, so an event posted by a callback waits
  // for a later Deliver and does not disturb this loop.
  std::vector<Item> batch;
  batch.swap(items_);
  for (auto& q : batch) {
    if (engine.tracing())
      engine.Trace({{"ev", "ad"}, {"sdk", sdk}, {"event", q.what}, {"unit", q.unit}});
    q.fn();
  }
}

void MediationSdk::Post(std::string what, std::string unit, std::function<void()> fn) {
  queue_.Post(std::move(what), std::move(unit), std::move(fn));
}

void MediationSdk::Deliver(Engine& engine) { queue_.Deliver(engine, name_); }

// The SDK counts as initialized only once this event is delivered, not when the call returns. The
// flag is set before the listeners run, so they already see it.
void MediationSdk::InitializeSdk(const std::vector<std::string>&) {
  Post("initialized", "", [this] {
    initialized_ = true;
    OnSdkInitializedEvent.Invoke();
  });
}

void MediationSdk::CreateBanner(const std::string& id, BannerPosition position) {
  // Creating a banner again under the same id only moves it; its extras and shown state stay. The
  // other banner calls ignore an id that was never created.
  Banner& b = banners_[id];
  b.position = position;
}

void MediationSdk::SetBannerExtraParameter(const std::string& id, const std::string& key, const std::string& value) {
  auto it = banners_.find(id);
  if (it != banners_.end()) it->second.extras[key] = value;
}

void MediationSdk::ShowBanner(const std::string& id) {
  auto it = banners_.find(id);
  if (it != banners_.end()) it->second.shown = true;
}

void MediationSdk::HideBanner(const std::string& id) {
  auto it = banners_.find(id);
  if (it != banners_.end()) it->second.shown = false;
}

void MediationSdk::Load(AdKind kind, const std::string& id) {
  // Every request is logged, also one that starts no new load.
  loadRequests_.push_back(std::string(AdKindName(kind)) + ":" + id);
  Unit& u = units_[{kind, id}];
  if (u.loading) return;  // the load under way answers
  if (u.ready) {
    // Already loaded: say so again.
    AdInfo info = Info(id);
    if (kind == AdKind::Interstitial)
      Post("loaded", id, [this, id, info] { Interstitial.OnAdLoadedEvent.Invoke(id, info); });
    else
      Post("loaded", id, [this, id, info] { Rewarded.OnAdLoadedEvent.Invoke(id, info); });
    return;
  }
  // Set before OnLoadRequested, because Fill and FailLoad refuse a unit that is not loading; an
  // answer given from inside that call is then accepted.
  u.loading = true;
  OnLoadRequested(kind, id);
}

bool MediationSdk::Ready(AdKind kind, const std::string& id) const {
  auto it = units_.find({kind, id});
  return it != units_.end() && it->second.ready;
}

bool MediationSdk::Loading(AdKind kind, const std::string& id) const {
  auto it = units_.find({kind, id});
  return it != units_.end() && it->second.loading;
}

bool MediationSdk::IsShowing(AdKind kind, const std::string& id) const {
  auto it = units_.find({kind, id});
  return it != units_.end() && it->second.showing;
}

bool MediationSdk::AnyShowing() const {
  for (auto& [key, u] : units_)
    if (u.showing) return true;
  return false;
}

void MediationSdk::Show(AdKind kind, const std::string& id) {
  auto it = units_.find({kind, id});
  if (it == units_.end() || !it->second.ready) return;  // nothing to show
  AdInfo info = Info(id);
  // Only one ad of this SDK shows at a time, whatever its kind. A refused unit stays ready, since
  // its flags are changed only after this loop, and can be shown later without a new load.
  for (auto& [key, u] : units_) {
    if (!u.showing) continue;
    AdErrorInfo err{ad_error::kAlreadyShowing, "another ad is showing"};
    if (kind == AdKind::Interstitial)
      Post("display failed", id, [this, id, err, info] { Interstitial.OnAdDisplayFailedEvent.Invoke(id, err, info); });
    else
      Post("display failed", id, [this, id, err, info] { Rewarded.OnAdDisplayFailedEvent.Invoke(id, err, info); });
    return;
  }
  it->second.ready = false;
  it->second.showing = true;
  // The game is held here, before the "displayed" event is delivered, so no game time passes in
  // between.
  CoverGame(kCoverReasons[0], true);
  if (kind == AdKind::Interstitial)
    Post("displayed", id, [this, id, info] { Interstitial.OnAdDisplayedEvent.Invoke(id, info); });
  else
    Post("displayed", id, [this, id, info] { Rewarded.OnAdDisplayedEvent.Invoke(id, info); });
  OnShowRequested(kind, id);
}

// Answers a pending load with success. Returns false, and posts nothing, when no load is under way
// for this unit.
bool MediationSdk::Fill(AdKind kind, const std::string& id) {
  auto it = units_.find({kind, id});
  if (it == units_.end() || !it->second.loading) return false;
  it->second.loading = false;
  it->second.ready = true;
  AdInfo info = Info(id);
  if (kind == AdKind::Interstitial)
    Post("loaded", id, [this, id, info] { Interstitial.OnAdLoadedEvent.Invoke(id, info); });
  else
    Post("loaded", id, [this, id, info] { Rewarded.OnAdLoadedEvent.Invoke(id, info); });
  return true;
}

bool MediationSdk::FailLoad(AdKind kind, const std::string& id, int code, const std::string& message) {
  auto it = units_.find({kind, id});
  if (it == units_.end() || !it->second.loading) return false;
  // Leaves the unit neither loading nor ready, so the next Load makes a fresh request.
  it->second.loading = false;
  AdErrorInfo err{code, message};
  if (kind == AdKind::Interstitial)
    Post("load failed", id, [this, id, err] { Interstitial.OnAdLoadFailedEvent.Invoke(id, err); });
  else
    Post("load failed", id, [this, id, err] { Rewarded.OnAdLoadFailedEvent.Invoke(id, err); });
  return true;
}

bool MediationSdk::Close(AdKind kind, const std::string& id, bool rewarded) {
  auto it = units_.find({kind, id});
  if (it == units_.end() || !it->second.showing) return false;
  // Cleared before AnyShowing is asked, or the closing ad would count itself and the game would
  // stay held.
  it->second.showing = false;
  CoverGame(kCoverReasons[0], AnyShowing());
  AdInfo info = Info(id);
  if (kind == AdKind::Rewarded) {
    AdReward reward{"test reward", 1};
    // Posted ahead of "hidden", so a listener knows of the reward by the time the ad is reported
    // gone. `rewarded` has no effect on an interstitial.
    if (rewarded)
      Post("received reward", id, [this, id, reward, info] { Rewarded.OnAdReceivedRewardEvent.Invoke(id, reward, info); });
    Post("hidden", id, [this, id, info] { Rewarded.OnAdHiddenEvent.Invoke(id, info); });
  } else {
    Post("hidden", id, [this, id, info] { Interstitial.OnAdHiddenEvent.Invoke(id, info); });
  }
  OnClosed(kind, id);
  return true;
}

// Ends a showing that Show had already begun, so the cover has to be lifted as in Close. The ad
// that Show used up is not given back; another needs a new Load.
bool MediationSdk::FailDisplay(AdKind kind, const std::string& id, int code, const std::string& message) {
  auto it = units_.find({kind, id});
  if (it == units_.end() || !it->second.showing) return false;
  it->second.showing = false;
  CoverGame(kCoverReasons[0], AnyShowing());
  AdInfo info = Info(id);
  AdErrorInfo err{code, message};
  if (kind == AdKind::Interstitial)
    Post("display failed", id, [this, id, err, info] { Interstitial.OnAdDisplayFailedEvent.Invoke(id, err, info); });
  else
    Post("display failed", id, [this, id, err, info] { Rewarded.OnAdDisplayFailedEvent.Invoke(id, err, info); });
  OnClosed(kind, id);
  return true;
}

// ---------------------------------------------------------------------------
// Second SDK

void InterstitialAd::LoadAd(const AdRequest&) {
  // Unlike MediationSdk::Load, a repeated call on a loaded ad does nothing and posts no second
  // "loaded" event.
  if (destroyed_ || loading_ || loaded_ || showing_) return;
  loading_ = true;
  ++sdk_->loadRequests_;
  sdk_->OnLoadRequested(*this);
}

void InterstitialAd::Show() {
  if (destroyed_ || !loaded_ || showing_) return;  // not loaded: nothing happens
  loaded_ = false;
  showing_ = true;
  CoverGame(kCoverReasons[1], true);
  // The queued event holds a shared pointer, so the ad outlives its owner's last reference until
  // the event has been delivered. This needs an ad owned by a shared pointer, as
  // CreateInterstitial makes it.
  auto self = shared_from_this();
  sdk_->Post("opening", *this, [self] { self->OnAdOpening.Invoke(self.get(), AdEventArgs{self->adUnitId_}); });
  sdk_->OnShowRequested(*this);
}

void InterstitialAd::Destroy() {
  if (destroyed_) return;
  auto self = shared_from_this();  // keeps this alive while the SDK lets go
  // Set first, so a second Destroy returns at once and the "loaded", "load failed" and "closed"
  // events still in the queue are dropped on delivery.
  destroyed_ = true;
  loading_ = loaded_ = false;
  // Called while `showing_` is still set and the ad is still listed, so the SDK can tell whether
  // the ad was on screen.
  sdk_->OnDestroyed(*this);
  bool wasShowing = showing_;
  showing_ = false;
  auto& v = sdk_->ads_;
  v.erase(std::remove(v.begin(), v.end(), self), v.end());
  // The ad is off the list by now, so only the others decide whether the game stays covered. No
  // "closed" event is posted for a destroyed ad.
  if (wasShowing) CoverGame(kCoverReasons[1], sdk_->AnyShowing());
  ++sdk_->destroyed_;
}

std::shared_ptr<InterstitialAd> InterstitialSdk::CreateInterstitial(const std::string& adUnitId) {
  auto ad = std::make_shared<InterstitialAd>(*this, adUnitId);
  // The SDK shares ownership, so the ad stays alive if the caller drops its pointer; Destroy takes
  // it off this list.
  ads_.push_back(ad);
  ++created_;
  return ad;
}

// Returns a copy, so a caller can destroy ads while walking the result.
std::vector<std::shared_ptr<InterstitialAd>> InterstitialSdk::ads() const { return ads_; }

void InterstitialSdk::Post(std::string what, const InterstitialAd& ad, std::function<void()> fn) {
  queue_.Post(std::move(what), ad.adUnitId(), std::move(fn));
}

void InterstitialSdk::Deliver(Engine& engine) { queue_.Deliver(engine, name_); }

bool InterstitialSdk::Fill(InterstitialAd& ad) {
  if (ad.destroyed_ || !ad.loading_) return false;
  ad.loading_ = false;
  ad.loaded_ = true;
  auto self = ad.shared_from_this();
  // The destroyed flag is tested on delivery, not here, since the ad may be destroyed while the
  // event waits.
  Post("loaded", ad, [self] {
    if (!self->destroyed_) self->OnAdLoaded.Invoke(self.get(), AdEventArgs{self->adUnitId_});
  });
  return true;
}

bool InterstitialSdk::FailLoad(InterstitialAd& ad, int code, const std::string& message) {
  if (ad.destroyed_ || !ad.loading_) return false;
  ad.loading_ = false;
  auto self = ad.shared_from_this();
  AdErrorInfo err{code, message};
  Post("load failed", ad, [self, err] {
    if (!self->destroyed_) self->OnAdFailedToLoad.Invoke(self.get(), err);
  });
  return true;
}

bool InterstitialSdk::Close(InterstitialAd& ad) {
  if (ad.destroyed_ || !ad.showing_) return false;
  ad.showing_ = false;
  // Several ads of this SDK can show at once, so the cover goes only with the last of them.
  CoverGame(kCoverReasons[1], AnyShowing());
  auto self = ad.shared_from_this();
  Post("closed", ad, [self] {
    if (!self->destroyed_) self->OnAdClosed.Invoke(self.get(), AdEventArgs{self->adUnitId_});
  });
  return true;
}

// Ads are listed in order of creation, so the oldest one still loading is returned, or null if
// there is none.
std::shared_ptr<InterstitialAd> InterstitialSdk::FirstLoading() const {
  for (auto& a : ads_)
    if (a->loading_) return a;
  return nullptr;
}

std::shared_ptr<InterstitialAd> InterstitialSdk::FirstShowing() const {
  for (auto& a : ads_)
    if (a->showing_) return a;
  return nullptr;
}

}  // namespace pf
