// The test-ad network the game uses by default: timed fills, the "TEST AD"
// card and its close button, auto-close, and the two ways to turn it off.
#include "ads/ads_control.h"
#include "ads/ads_manager_applovin.h"
#include "platform/ads/test_ad_network.h"
#include "platform/backend/headless/script_input.h"
#include "rounds_support.h"

using namespace roundstest;

namespace {

const char* kMediated = R"({"name": "Mediated", "components": [{"type": "AdsManagerApplovin",
    "LovinInters": "test-interstitial", "LovinReward": "test-rewarded", "LovinBanner": "test-banner",
    "LovinSdk": "test-key"}]})";
const char* kSecond = R"({"name": "Second", "components": [{"type": "AdsControl", "AdmobID_Android": "test-admob"}]})";

struct AdsTestNetworkTest : ::testing::Test {
  void Make(const Prefs& prefs = {}, bool enabled = true) {
    RegisterTypes();
    engine.reset();
    pf::EngineConfig cfg;
    cfg.contentDir = PINFALL_CONTENT_DIR;
    engine = std::make_unique<pf::Engine>(cfg);
    engine->SetTraceSink(&trace);
    for (auto& [k, v] : prefs) engine->prefs().SetInt(k, v);
    net = dynamic_cast<pf::TestAdNetwork*>(&engine->ads());
    ASSERT_TRUE(net);
    net->SetEnabled(enabled);
    for (const char* text : {kMediated, kSecond}) {
      std::string err;
      auto t = engine->templates().Parse(text, "ads.json", &err);
      ASSERT_TRUE(t) << err;
      engine->Instantiate(t, nullptr);
    }
    manager = pinfall::AdsManagerApplovin::instance.get();
    control = pinfall::AdsControl::Instance.get();
  }
  std::vector<std::string> AdEvents() const {
    std::vector<std::string> out;
    for (auto& e : Events(trace.events, "ad"))
      out.push_back(e["sdk"].get<std::string>() + " " + e["event"].get<std::string>() + " " + e["unit"].get<std::string>());
    return out;
  }
  CollectTrace trace;
  std::unique_ptr<pf::Engine> engine;
  pf::TestAdNetwork* net = nullptr;
  pinfall::AdsManagerApplovin* manager = nullptr;
  pinfall::AdsControl* control = nullptr;
};

}  // namespace

TEST_F(AdsTestNetworkTest, FillsAfterItsLoadTimeAndShowsAMarkedCard) {
  Make();
  engine->Step();
  auto& sdk = engine->ads().mediation();
  engine->RunFor(pf::TestAdNetwork::kLoadSeconds - 0.1);
  EXPECT_FALSE(sdk.IsInterstitialReady("test-interstitial"));
  EXPECT_FALSE(control->interstitial->IsLoaded());
  engine->RunFor(0.2);
  EXPECT_TRUE(sdk.IsInterstitialReady("test-interstitial"));
  EXPECT_TRUE(sdk.IsRewardedAdReady("test-rewarded"));
  EXPECT_TRUE(control->interstitial->IsLoaded());

  manager->ShowIntersLovin();
  EXPECT_EQ(net->cardsShown(), 1);
  pf::GameObject* card = engine->Find("Test Ad");
  ASSERT_TRUE(card);
  EXPECT_TRUE(card->GetComponent<pf::Canvas>()->modal);
  EXPECT_EQ(card->FindChild("Test Ad Label")->GetComponent<pf::Text>()->text, "TEST AD");
  ASSERT_TRUE(card->FindChild("Test Ad Close")->GetComponent<pf::Button>());
  // It stays up until closed (no auto-close set) and across a scene change.
  std::string err;
  ASSERT_TRUE(engine->LoadSceneNow("MainGame", &err)) << err;
  engine->RunFor(10);
  EXPECT_TRUE(engine->Find("Test Ad"));
  // The close button closes it; the SDK reports it hidden and the scene's
  // manager (a new one) loads again.
  auto* close = engine->Find("Test Ad Close")->GetComponent<pf::Button>();
  EXPECT_TRUE(close->Click());
  engine->Step();
  EXPECT_FALSE(engine->Find("Test Ad"));
  EXPECT_EQ(net->cardsShown(), 0);
  auto ev = AdEvents();
  EXPECT_NE(std::find(ev.begin(), ev.end(), "mediation displayed test-interstitial"), ev.end());
  EXPECT_NE(std::find(ev.begin(), ev.end(), "mediation hidden test-interstitial"), ev.end());
}

TEST_F(AdsTestNetworkTest, CardClosesOnATapOrByItself) {
  Make();
  net->SetAutoClose(3);
  std::string err;
  auto script = pf::InputScript::Parse("at 2.5 tap \"Test Ad Close\"\n", "s", &err);
  ASSERT_TRUE(script) << err;
  pf::ScriptInput input(*engine, *script);
  engine->SetInputSource(&input);
  engine->RunFor(2);  // loaded
  control->showAds();
  engine->Step();
  ASSERT_TRUE(engine->Find("Test Ad"));
  engine->RunFor(0.6);
  EXPECT_TRUE(input.problems().empty());
  EXPECT_FALSE(engine->Find("Test Ad"));  // tapped
  // The second SDK's close: the old ad destroyed, a new one loading.
  EXPECT_EQ(engine->ads().interstitials().created(), 2);
  EXPECT_TRUE(control->interstitial->loading());
  // The rewarded ad is left up until auto-close takes it, with its reward,
  // once its 5 s countdown is over.
  manager->ShowRewardLovin();
  engine->RunFor(4.9);
  EXPECT_TRUE(engine->Find("Test Ad"));
  engine->RunFor(0.2);
  EXPECT_FALSE(engine->Find("Test Ad"));
  auto ev = AdEvents();
  EXPECT_NE(std::find(ev.begin(), ev.end(), "mediation received reward test-rewarded"), ev.end());
}

TEST_F(AdsTestNetworkTest, TurnedOffFillsNothing) {
  struct Case {
    Prefs prefs;
    bool enabled;
    bool fills;
  };
  const Case cases[] = {{{}, true, true},
                        {{{"TestAds", 1}}, true, true},
                        {{{"TestAds", 0}}, true, false},
                        {{}, false, false}};
  for (auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.prefs.size()) + (c.enabled ? " on" : " off"));
    trace.events.clear();
    Make(c.prefs, c.enabled);
    engine->RunFor(3);
    EXPECT_EQ(engine->ads().mediation().IsInterstitialReady("test-interstitial"), c.fills);
    EXPECT_EQ(control->interstitial->IsLoaded(), c.fills);
    manager->ShowIntersLovin();
    control->showAds();
    engine->Step();
    EXPECT_EQ(net->cardsShown() > 0, c.fills);
    if (!c.fills) {
      // Failed loads go through the manager's back-off (2 s, then 4 s, ...).
      EXPECT_GE(manager->retryAttempt, 1);
      auto ev = AdEvents();
      EXPECT_NE(std::find(ev.begin(), ev.end(), "mediation load failed test-interstitial"), ev.end());
    }
  }
}

TEST(AdsTestNetwork, AnEmptyAdUnitIdFailsToLoad) {
  RegisterTypes();
  pf::EngineConfig cfg;
  cfg.contentDir = PINFALL_CONTENT_DIR;
  pf::Engine e(cfg);
  std::string err;
  auto t = e.templates().Parse(R"({"name": "Ads", "components": [{"type": "AdsManagerApplovin"}]})", "a.json", &err);
  ASSERT_TRUE(t) << err;
  auto* m = e.Instantiate(t, nullptr)->GetComponent<pinfall::AdsManagerApplovin>();
  e.RunFor(1);
  EXPECT_EQ(m->retryAttempt, 2);  // both kinds failed once
}

// The whole path in the simulator: a won round, a tap on next level, the
// test ad over the next scene, closed by itself after 3 s, and a new load.
TEST(AdsTestNetwork, NextLevelInTheSimulatorShowsATestAdThatClosesByItself) {
  std::string dir = SceneOnlyContent();
  for (bool noAds : {false, true}) {
    SCOPED_TRACE(noAds ? "--no-ads" : "test ads");
    pf::SimOptions o;
    o.contentDir = dir;
    o.levelFile = Fixture("coin_win_level.json");
    o.prefsSet = {{"Coin", 200}, {"Life", 3}, {"LockLevel", 1}};
    o.scriptText = "at 3.5 tap \"Next Button\"\n";
    o.timeLimit = 8;
    o.noAds = noAds;
    SimRun r = Simulate(o);
    ASSERT_TRUE(r.result.error.empty()) << r.result.error;
    std::vector<std::string> ads;
    double shownAt = -1, hiddenAt = -1;
    for (auto& e : r.Of("ad")) {
      std::string s = e["sdk"].get<std::string>() + " " + e["event"].get<std::string>();
      ads.push_back(s);
      // Real time (frames): the game's clock stands still under the card.
      if (s == "mediation displayed") shownAt = e["frame"].get<double>() / 60.0;
      if (s == "mediation hidden") hiddenAt = e["frame"].get<double>() / 60.0;
    }
    bool pressed = false;
    for (auto& e : r.Of("pref")) pressed |= e["key"] == "CurrentLevel" && e["value"] == 2;
    EXPECT_TRUE(pressed);
    EXPECT_EQ(r.Of("scene").size(), 2u);
    if (noAds) {
      EXPECT_LT(shownAt, 0);
      EXPECT_NE(std::find(ads.begin(), ads.end(), "mediation load failed"), ads.end());
      EXPECT_EQ(std::find(ads.begin(), ads.end(), "mediation loaded"), ads.end());
    } else {
      EXPECT_NEAR(shownAt, 3.517, 0.02);
      EXPECT_NEAR(hiddenAt - shownAt, 3.0, 0.02);
    }
  }
}
