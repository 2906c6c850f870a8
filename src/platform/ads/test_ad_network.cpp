/*
 * Stands in for both ad SDKs by simulating loads and showing full-screen cards inside the engine's
 * own scene. The two nested SDK subclasses turn load and show hooks into entries in two shared
 * lists, one of waiting loads and one of open cards. Update works through both lists once a frame:
 * it settles due loads, advances countdowns, closes finished cards, then delivers the events this
 * queued. A tap on a card goes through TestAdCard's callbacks to CloseCard, which removes the card
 * before telling the owning SDK. Entries hold second-SDK ads weakly, so the lists never keep an ad
 * alive.
 */
#include "platform/ads/test_ad_network.h"
#include <algorithm>
#include <cmath>
#include "platform/content/template.h"
#include "platform/scene/engine.h"
#include "platform/ui/ui.h"

namespace pf {

// Shares closed_ with CloseNow, so whichever runs first decides the outcome and a second tap on
// either button does nothing.
void TestAdCard::Close() {
  if (closed_) return;
  closed_ = true;
  if (onClose) onClose();
}

void TestAdCard::CloseNow() {
  if (closed_) return;
  closed_ = true;
  if (onCloseNow) onCloseNow();
}

class TestAdNetwork::Mediation : public MediationSdk {
 public:
  explicit Mediation(TestAdNetwork& n) : MediationSdk("mediation"), net_(n) {}

 protected:
  void OnLoadRequested(AdKind kind, const std::string& unit) override { net_.RequestLoad(false, kind, unit, nullptr); }
  // Checks the switch again at show time, because an ad may have filled while test ads were on and
  // be shown after they were turned off. Failing the display means the caller still gets an
  // answer.
  void OnShowRequested(AdKind kind, const std::string& unit) override {
    if (!net_.enabled()) {
      FailDisplay(kind, unit, ad_error::kNoFill, "test ads are off");
      return;
    }
    net_.ShowCard(false, kind, unit, nullptr);
  }

 private:
  TestAdNetwork& net_;
};

class TestAdNetwork::Second : public InterstitialSdk {
 public:
  explicit Second(TestAdNetwork& n) : InterstitialSdk("interstitial"), net_(n) {}

 protected:
  void OnLoadRequested(InterstitialAd& ad) override {
    // shared_from_this needs the ad to be owned by a shared_ptr already.
    net_.RequestLoad(true, AdKind::Interstitial, ad.adUnitId(), ad.shared_from_this());
  }
  void OnShowRequested(InterstitialAd& ad) override {
    if (!net_.enabled()) {
      Close(ad);  // gone before it was seen
      return;
    }
    net_.ShowCard(true, AdKind::Interstitial, ad.adUnitId(), ad.shared_from_this());
  }
  void OnDestroyed(InterstitialAd& ad) override { net_.DropCardsOf(ad); }

 private:
  TestAdNetwork& net_;
};

// Both backends receive *this while pending_ and cards_ are not yet constructed. This works
// because their constructors only store the reference.
TestAdNetwork::TestAdNetwork(Engine& engine)
    : engine_(engine), mediation_(std::make_unique<Mediation>(*this)), second_(std::make_unique<Second>(*this)) {}

// Defined here because the header only forward-declares Mediation and Second, and unique_ptr needs
// the complete types to delete them.
TestAdNetwork::~TestAdNetwork() = default;

MediationSdk& TestAdNetwork::mediation() { return *mediation_; }
InterstitialSdk& TestAdNetwork::interstitials() { return *second_; }

// The flag wins when it is off. Otherwise a missing setting counts as on, and only a stored 0
// turns ads off.
bool TestAdNetwork::enabled() const {
  if (!enabled_) return false;
  const PrefStore& p = engine_.prefs();
  return !(p.HasKey(kSettingKey) && p.GetInt(kSettingKey) == 0);
}

// Skips entries whose object is already gone; those stay in cards_ until the next Update closes
// them.
int TestAdNetwork::cardsShown() const {
  int n = 0;
  for (auto& c : cards_)
    if (c.object) ++n;
  return n;
}

// Fails at once for an empty unit or when ads are off; otherwise it only records a due time for
// Update. A load requested at real time 10.0 is due at 11.5. `ad` is null for mediation loads, so
// `second` must be tested before using it.
void TestAdNetwork::RequestLoad(bool second, AdKind kind, const std::string& unit,
                                std::shared_ptr<InterstitialAd> ad) {
  auto fail = [&](int code, const char* msg) {
    if (second) second_->FailLoad(*ad, code, msg);
    else mediation_->FailLoad(kind, unit, code, msg);
  };
  if (unit.empty()) return fail(ad_error::kInvalidAdUnit, "no ad unit id");
  if (!enabled()) return fail(ad_error::kNoFill, "no fill: test ads are off");
  pending_.push_back({second, kind, unit, ad, engine_.realTime() + kLoadSeconds});
}

void TestAdNetwork::ShowCard(bool second, AdKind kind, const std::string& unit, std::shared_ptr<InterstitialAd> ad) {
  Card card;
  card.id = ++nextCard_;
  card.shownAt = engine_.realTime();
  card.second = second;
  card.kind = kind;
  card.unit = unit;
  card.ad = ad;

  // Full screen, above every canvas of the game, kept across scene loads.
  GameObject* root = engine_.CreateObject("Test Ad");
  Canvas* canvas = root->AddComponent<Canvas>();
  canvas->sortingOrder = 30000;
  canvas->modal = true;
  TestAdCard* behaviour = root->AddComponent<TestAdCard>();
  behaviour->sdk = second ? "interstitial" : "mediation";
  behaviour->kind = AdKindName(kind);
  behaviour->adUnitId = unit;
  // The callbacks capture the id, not a pointer to the Card, since cards_ moves its elements as it
  // grows or shrinks. An id that is no longer listed is simply ignored by CloseCard.
  int id = card.id;
  behaviour->onClose = [this, id] { CloseCard(id, true); };
  behaviour->onCloseNow = [this, id] { CloseCard(id, false); };
  engine_.DontDestroyOnLoad(root);

  Vec2 ref = canvas->referenceResolution;
  GameObject* bg = engine_.CreateObject("Test Ad Background", root);
  bg->SetLocalPosition({ref.x * 0.5f, ref.y * 0.5f, 0});
  Image* bgImage = bg->AddComponent<Image>();
  bgImage->color = {0.08f, 0.08f, 0.1f, 1};
  bgImage->size = ref;

  GameObject* label = engine_.CreateObject("Test Ad Label", root);
  label->SetLocalPosition({ref.x * 0.5f, ref.y * 0.6f, 0});
  Text* text = label->AddComponent<Text>();
  text->text = "TEST AD";
  text->fontSize = 96;
  text->color = {1, 0.85f, 0.2f, 1};

  GameObject* info = engine_.CreateObject("Test Ad Info", root);
  info->SetLocalPosition({ref.x * 0.5f, ref.y * 0.5f, 0});
  Text* infoText = info->AddComponent<Text>();
  infoText->text = std::string(kind == AdKind::Rewarded ? "Rewarded" : "Interstitial") + " ad for " + unit +
                   "\nNo real ad was requested.";
  infoText->fontSize = 32;

  GameObject* close = engine_.CreateObject("Test Ad Close", root);
  close->SetLocalPosition({ref.x - 70, ref.y - 70, 0});
  Image* closeImage = close->AddComponent<Image>();
  closeImage->sprite = "ui/close";
  closeImage->size = {100, 100};
  Button* button = close->AddComponent<Button>();
  button->size = {100, 100};
  button->target = root;
  button->component = "TestAdCard";
  button->operation = "Close";

  if (kind == AdKind::Rewarded) {
    close->SetActive(false);  // not before the countdown ends
    GameObject* count = engine_.CreateObject("Test Ad Countdown", root);
    count->SetLocalPosition({ref.x * 0.5f, ref.y * 0.38f, 0});
    Text* countText = count->AddComponent<Text>();
    countText->text = "REWARD IN 5";
    countText->fontSize = 48;
    GameObject* now = engine_.CreateObject("Test Ad Close Now", root);
    now->SetLocalPosition({ref.x * 0.5f, ref.y * 0.16f, 0});
    Image* nowImage = now->AddComponent<Image>();
    nowImage->color = {0.3f, 0.3f, 0.36f, 1};
    nowImage->size = {420, 96};
    Button* nowButton = now->AddComponent<Button>();
    nowButton->size = {420, 96};
    nowButton->target = root;
    nowButton->component = "TestAdCard";
    nowButton->operation = "CloseNow";
    GameObject* nowLabel = engine_.CreateObject("Test Ad Close Now Label", now);
    Text* nowText = nowLabel->AddComponent<Text>();
    nowText->text = "CLOSE NOW: NO REWARD";
    nowText->fontSize = 30;
    // Update reaches the label and the close button through these handles; they stay empty for
    // interstitials.
    card.countdown = ObjRef(count);
    card.closeButton = ObjRef(close);
  }

  card.object = root;
  cards_.push_back(card);
}

void TestAdNetwork::CloseCard(int id, bool rewarded) {
  auto it = std::find_if(cards_.begin(), cards_.end(), [id](const Card& c) { return c.id == id; });
  if (it == cards_.end()) return;
  // Copied because erase invalidates the iterator. The entry goes before the SDK is told, so a
  // repeated close of the same id finds nothing.
  Card c = *it;
  cards_.erase(it);
  if (GameObject* o = c.object.get()) engine_.Destroy(o);
  if (c.second) {
    if (auto ad = c.ad.lock()) second_->Close(*ad);
  } else {
    mediation_->Close(c.kind, c.unit, rewarded);
  }
}

// Runs when a second-SDK ad is destroyed. It removes the ad's cards and waiting loads without
// calling Close, so nothing is reported back to the SDK from here. Mediation entries are left
// alone.
void TestAdNetwork::DropCardsOf(const InterstitialAd& ad) {
  for (auto it = cards_.begin(); it != cards_.end();) {
    auto a = it->ad.lock();
    if (it->second && a.get() == &ad) {
      if (GameObject* o = it->object.get()) engine_.Destroy(o);
      it = cards_.erase(it);
    } else {
      ++it;
    }
  }
  pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                [&](const PendingLoad& p) { return p.second && p.ad.lock().get() == &ad; }),
                 pending_.end());
}

void TestAdNetwork::Update(Engine& engine) {
  // Real time: the game's clock stands still while a card covers it.
  double now = engine.realTime();
  // Loads that are due, in the order they were asked for.
  std::vector<PendingLoad> due;
  // Due loads are moved out first, so pending_ is not being iterated while the SDKs are called
  // below.
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->due <= now + 1e-9) {
      due.push_back(*it);
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& p : due) {
    // Read when the load falls due, so turning ads off during the wait makes it fail instead of
    // fill.
    bool on = enabled();
    if (p.second) {
      auto ad = p.ad.lock();
      if (!ad) continue;
      if (on) second_->Fill(*ad);
      else second_->FailLoad(*ad, ad_error::kNoFill, "no fill: test ads are off");
    } else {
      if (on) mediation_->Fill(p.kind, p.unit);
      else mediation_->FailLoad(p.kind, p.unit, ad_error::kNoFill, "no fill: test ads are off");
    }
  }
  // Rewarded cards count down to their reward.
  for (auto& c : cards_) {
    if (c.kind != AdKind::Rewarded || !c.object) continue;
    // For a card shown at 10.0, at 12.3 there are 2.7 seconds left and the label reads "REWARD IN
    // 3"; at 15.0 it reads "REWARD EARNED" and the close button appears. The small tolerance keeps
    // rounding noise just above 3 from showing as 4.
    double left = kRewardSeconds - (now - c.shownAt);
    if (auto* o = c.countdown.get())
      if (auto* t = o->GetComponent<Text>())
        t->text = left > 1e-9 ? "REWARD IN " + std::to_string(int(std::ceil(left - 1e-9))) : "REWARD EARNED";
    if (auto* o = c.closeButton.get())
      if (left <= 1e-9 && !o->activeSelf()) o->SetActive(true);
  }
  // A card whose object went away some other way counts as closed; headless
  // runs close cards by themselves, a rewarded one once it has paid.
  std::vector<std::pair<int, bool>> closing;  // card, rewarded
  // Ids are collected first because CloseCard erases from cards_, which would break this loop.
  for (auto& c : cards_) {
    // A rewarded card never closes itself before its countdown ends: with an auto-close of 2
    // seconds it stays 5, with 8 it stays 8. An interstitial uses the auto-close time as it is.
    double stay = c.kind == AdKind::Rewarded ? std::max(autoClose_, kRewardSeconds) : autoClose_;
    if (!c.object) closing.push_back({c.id, false});
    else if (autoClose_ > 0 && now + 1e-9 >= c.shownAt + stay) closing.push_back({c.id, true});
  }
  for (auto [id, rewarded] : closing) CloseCard(id, rewarded);

  // Delivery comes last, so events queued by the fills and closings above go out in this same
  // frame.
  mediation_->Deliver(engine);
  second_->Deliver(engine);
}

// These strings must match the component and operation names ShowCard gives the buttons, which are
// bound by name and not checked by the compiler.
void RegisterAdTypes() {
  TypeRegistry::Get()
      .Register<TestAdCard>("TestAdCard")
      .Field("sdk", &TestAdCard::sdk)
      .Field("kind", &TestAdCard::kind)
      .Field("adUnitId", &TestAdCard::adUnitId)
      .Operation("Close", &TestAdCard::Close)
      .Operation("CloseNow", &TestAdCard::CloseNow);
}

}  // namespace pf
