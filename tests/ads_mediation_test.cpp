// The mediated ads manager against a scripted SDK: start-up, the back-off of
// failed loads, the shared reset, the reload after a close, and requests
// with nothing ready.
#include "ads/ads_manager_applovin.h"
#include "rounds_support.h"

using namespace roundstest;
using pinfall::AdsManagerApplovin;

namespace {

const char* kAdsManager = R"({"name": "Ads", "components": [{"type": "AdsManagerApplovin",
    "LovinBanner": "banner-id", "LovinMrec": "mrec-id", "LovinInters": "inters-id",
    "LovinReward": "reward-id", "LovinSdk": "sdk-key"}]})";

struct AdsMediationTest : ::testing::Test {
  void SetUp() override {
    RegisterTypes();
    pf::EngineConfig cfg;
    cfg.contentDir = PINFALL_CONTENT_DIR;
    engine = std::make_unique<pf::Engine>(cfg);
    engine->SetAdServices(&ads);
    std::string err;
    tmpl = engine->templates().Parse(kAdsManager, "ads.json", &err);
    ASSERT_TRUE(tmpl) << err;
    manager = engine->Instantiate(tmpl, nullptr)->GetComponent<AdsManagerApplovin>();
    engine->Step();  // Start: initialise, banner, both loads
  }
  size_t Loads(const std::string& kind) {
    size_t n = 0;
    for (auto& r : ads.mediation().loadRequests()) n += r == kind;
    return n;
  }
  // Seconds from now until the next load request of `kind` ("interstitial:inters-id").
  double UntilNextLoad(const std::string& kind, double limit = 100) {
    size_t before = Loads(kind);
    double start = engine->time();
    while (engine->time() - start < limit) {
      engine->Step();
      if (Loads(kind) > before) return engine->time() - start;
    }
    return -1;
  }
  // A load failure, delivered in the next frame; returns the wait until the retry.
  double FailAndTime(bool rewarded) {
    if (rewarded) EXPECT_TRUE(ads.FailRewarded("reward-id"));
    else EXPECT_TRUE(ads.FailInterstitial("inters-id"));
    engine->Step();  // delivered here
    return UntilNextLoad(rewarded ? "rewarded:reward-id" : "interstitial:inters-id");
  }
  pf::ScriptedAdServices ads;
  std::unique_ptr<pf::Engine> engine;
  pf::Template tmpl;
  AdsManagerApplovin* manager = nullptr;
};

}  // namespace

TEST_F(AdsMediationTest, StartUpInitialisesBannerAndLoadsBothKinds) {
  EXPECT_EQ(engine->log().lines(),
            (std::vector<std::string>{"Initial Max AppLovin", "Initial Inters AppLovin", "Load Inters AppLovin",
                                      "Initial Reward AppLovin", "Load Reward AppLovin"}));
  auto& sdk = ads.mediation();
  EXPECT_EQ(sdk.sdkKey(), "sdk-key");
  ASSERT_EQ(sdk.banners().count("banner-id"), 1u);
  EXPECT_EQ(sdk.banners().at("banner-id").position, pf::BannerPosition::BottomCenter);
  EXPECT_EQ(sdk.banners().at("banner-id").extras.at("adaptive_banner"), "false");
  EXPECT_FALSE(sdk.banners().at("banner-id").shown);
  EXPECT_EQ(sdk.loadRequests(), (std::vector<std::string>{"interstitial:inters-id", "rewarded:reward-id"}));
  EXPECT_EQ(AdsManagerApplovin::instance.get(), manager);
  EXPECT_EQ(AdsManagerApplovin::Instance.get(), manager);
  engine->Step();
  EXPECT_TRUE(sdk.IsInitialized());
  manager->ShowBannerLovin();
  EXPECT_TRUE(sdk.banners().at("banner-id").shown);
  manager->HideBannerLovin();
  EXPECT_FALSE(sdk.banners().at("banner-id").shown);
}

TEST_F(AdsMediationTest, BackOffDoublesUpTo64Seconds) {
  const double expected[] = {2, 4, 8, 16, 32, 64, 64, 64};
  for (double e : expected) {
    double waited = FailAndTime(false);
    EXPECT_NEAR(waited, e, 1e-6) << "after failure " << manager->retryAttempt;
  }
  EXPECT_EQ(manager->retryAttempt, 8);
  // A successful load resets it: the next failure waits 2 seconds again.
  ASSERT_TRUE(ads.FillInterstitial("inters-id"));
  engine->Step();
  EXPECT_EQ(manager->retryAttempt, 0);
  EXPECT_TRUE(ads.mediation().IsInterstitialReady("inters-id"));
}

TEST_F(AdsMediationTest, ALoadOfEitherKindResetsTheSharedCounter) {
  EXPECT_NEAR(FailAndTime(false), 2, 1e-6);
  EXPECT_NEAR(FailAndTime(false), 4, 1e-6);
  EXPECT_NEAR(FailAndTime(false), 8, 1e-6);
  // One counter for both kinds: the rewarded ad's first failure waits 16 s.
  EXPECT_NEAR(FailAndTime(true), 16, 1e-6);
  // The rewarded ad loads: the interstitial starts over at 2 seconds.
  ASSERT_TRUE(ads.FillRewarded("reward-id"));
  engine->Step();
  EXPECT_EQ(manager->retryAttempt, 0);
  EXPECT_NEAR(FailAndTime(false), 2, 1e-6);
  EXPECT_NEAR(FailAndTime(false), 4, 1e-6);
  // And an interstitial that loads resets it too.
  ASSERT_TRUE(ads.FillInterstitial("inters-id"));
  engine->Step();
  EXPECT_EQ(manager->retryAttempt, 0);
}

TEST_F(AdsMediationTest, AClosedAdIsReplacedByExactlyOneLoad) {
  ASSERT_TRUE(ads.FillInterstitial("inters-id"));
  ASSERT_TRUE(ads.FillRewarded("reward-id"));
  engine->Step();
  manager->retryAttempt = 3;  // a close does not touch it
  engine->log().Clear();
  manager->ShowIntersLovin();
  EXPECT_TRUE(ads.mediation().IsShowing(pf::AdKind::Interstitial, "inters-id"));
  engine->Step();
  size_t before = Loads("interstitial:inters-id");
  ASSERT_TRUE(ads.CloseInterstitial("inters-id"));
  engine->Step();
  EXPECT_EQ(Loads("interstitial:inters-id"), before + 1);
  engine->RunFor(70);  // nothing else follows
  EXPECT_EQ(Loads("interstitial:inters-id"), before + 1);
  EXPECT_EQ(engine->log().lines(), (std::vector<std::string>{"Show Inters AppLovin", "Load Inters AppLovin"}));
  EXPECT_EQ(manager->retryAttempt, 3);
  // The rewarded ad the same way (no flow shows it).
  manager->ShowRewardLovin();
  engine->Step();
  size_t rBefore = Loads("rewarded:reward-id");
  ASSERT_TRUE(ads.CloseRewarded("reward-id"));
  engine->Step();
  EXPECT_EQ(Loads("rewarded:reward-id"), rBefore + 1);
}

TEST_F(AdsMediationTest, DisplayFailureReloadsAtOnce) {
  ASSERT_TRUE(ads.FillInterstitial("inters-id"));
  engine->Step();
  manager->ShowIntersLovin();
  size_t before = Loads("interstitial:inters-id");
  ASSERT_TRUE(ads.mediation().FailDisplay(pf::AdKind::Interstitial, "inters-id", -1, "could not show"));
  engine->Step();
  EXPECT_EQ(Loads("interstitial:inters-id"), before + 1);
}

TEST_F(AdsMediationTest, NothingReadyOnlyLogs) {
  engine->log().Clear();
  size_t loads = ads.mediation().loadRequests().size();
  manager->ShowIntersLovin();
  engine->Step();
  EXPECT_EQ(engine->log().lines(), (std::vector<std::string>{"Show Inters AppLovin"}));
  EXPECT_FALSE(ads.mediation().IsShowing(pf::AdKind::Interstitial, "inters-id"));
  EXPECT_EQ(ads.mediation().loadRequests().size(), loads);  // showing never loads
}

TEST_F(AdsMediationTest, AManagerThatIsGoneHearsNothing) {
  // The scene's manager goes with its scene; the next scene's manager is
  // the only one the SDK calls.
  engine->Destroy(&manager->gameObject());
  engine->Step();
  auto* second = engine->Instantiate(tmpl, nullptr)->GetComponent<AdsManagerApplovin>();
  engine->Step();
  EXPECT_EQ(AdsManagerApplovin::instance.get(), second);
  EXPECT_EQ(ads.mediation().Interstitial.OnAdLoadFailedEvent.count(), 1u);
  EXPECT_EQ(ads.mediation().Interstitial.OnAdHiddenEvent.count(), 1u);
  size_t before = Loads("interstitial:inters-id");
  ASSERT_TRUE(ads.FailInterstitial("inters-id"));
  engine->Step();
  EXPECT_EQ(second->retryAttempt, 1);
  EXPECT_NEAR(UntilNextLoad("interstitial:inters-id"), 2, 1e-6);
  EXPECT_EQ(Loads("interstitial:inters-id"), before + 1);
}

TEST(AdsMediationScene, TheGameSceneAsksForAnInterstitialOnNextLevelAndShowsOneWhenReady) {
  Round r({{"CurrentLevel", 3}, {"LockLevel", 3}}, {{3, "plain_level.json"}, {4, "plain_level.json"}});
  r.Load();
  r.Frames(1);
  ASSERT_TRUE(r.ads.FillInterstitial("test-interstitial"));
  r.Frames(1);
  r.gm()->GameWin();
  r.Run(2.05);
  r.ui()->NextLevel();
  EXPECT_TRUE(r.ads.mediation().IsShowing(pf::AdKind::Interstitial, "test-interstitial"));
  EXPECT_EQ(r.Pref("CurrentLevel"), 4);
  r.Frames(1);
  // A fresh manager in the new scene, which loads again.
  EXPECT_EQ(r.lm()->currentLevel, 4);
  ASSERT_TRUE(AdsManagerApplovin::instance);
  EXPECT_EQ(AdsManagerApplovin::instance->LovinInters, "test-interstitial");
}
