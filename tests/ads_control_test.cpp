// The second interstitial controller: one for the whole run, a later copy
// removes itself, and a closed ad is replaced by exactly one new load.
#include <cmath>
#include "ads/ads_control.h"
#include "rounds_support.h"

using namespace roundstest;
using pinfall::AdsControl;

namespace {

const char* kControl = R"({"name": "AdsControl", "components": [{"type": "AdsControl",
    "AdmobID_Android": "admob-test-interstitial", "AdmobID_IOS": "admob-test-ios"}]})";

struct AdsControlTest : ::testing::Test {
  void SetUp() override {
    RegisterTypes();
    pf::EngineConfig cfg;
    cfg.contentDir = PINFALL_CONTENT_DIR;
    engine = std::make_unique<pf::Engine>(cfg);
    engine->SetAdServices(&ads);
    std::string err;
    tmpl = engine->templates().Parse(kControl, "ads_control.json", &err);
    ASSERT_TRUE(tmpl) << err;
  }
  pf::InterstitialSdk& sdk() { return ads.interstitials(); }
  pf::ScriptedAdServices ads;
  std::unique_ptr<pf::Engine> engine;
  pf::Template tmpl;
};

}  // namespace

TEST_F(AdsControlTest, LaterCopiesRemoveThemselves) {
  auto* first = engine->Instantiate(tmpl, nullptr)->GetComponent<AdsControl>();
  ASSERT_TRUE(AdsControl::Instance);
  EXPECT_EQ(AdsControl::Instance.get(), first);
  EXPECT_EQ(AdsControl::_instance.get(), first);
  EXPECT_EQ(sdk().created(), 1);
  EXPECT_EQ(sdk().loadRequests(), 1);
  ASSERT_TRUE(first->interstitial);
  EXPECT_EQ(first->interstitial->adUnitId(), "admob-test-interstitial");
  // A copy in the same scene, and one in each later scene.
  engine->Instantiate(tmpl, nullptr);
  engine->Step();
  EXPECT_EQ(engine->FindObjectsOfType<AdsControl>().size(), 1u);
  for (int load = 0; load < 2; ++load) {
    std::string err;
    ASSERT_TRUE(engine->LoadSceneNow("MainGame", &err)) << err;
    engine->Instantiate(tmpl, nullptr);
    engine->Step();
    EXPECT_EQ(AdsControl::Instance.get(), first);
    EXPECT_EQ(engine->FindObjectsOfType<AdsControl>().size(), 1u);
  }
  EXPECT_EQ(sdk().created(), 1);  // copies made no ads
}

TEST_F(AdsControlTest, TwoInOneSceneWithNoneBeforeBothGo) {
  std::string err;
  auto two = engine->templates().Parse(R"({"name": "Start", "children": [
      {"name": "Ads 1", "components": [{"type": "AdsControl"}]},
      {"name": "Ads 2", "components": [{"type": "AdsControl"}]}]})", "two.json", &err);
  ASSERT_TRUE(two) << err;
  engine->Instantiate(two, nullptr);
  engine->Step();
  EXPECT_TRUE(engine->FindObjectsOfType<AdsControl>().empty());
  EXPECT_FALSE(AdsControl::Instance);
  EXPECT_EQ(sdk().created(), 0);
}

TEST_F(AdsControlTest, ShowsOnlyALoadedAdAndReplacesItWhenClosed) {
  auto* c = engine->Instantiate(tmpl, nullptr)->GetComponent<AdsControl>();
  engine->Step();
  // Not loaded yet: a show request does nothing.
  c->showAds();
  EXPECT_FALSE(c->interstitial->showing());
  EXPECT_FALSE(c->GetRewardAvailable());
  c->ShowBannerAds();
  c->HideBannerAds();
  ASSERT_TRUE(ads.FillSecond());
  engine->Step();
  EXPECT_TRUE(c->interstitial->IsLoaded());
  auto old = c->interstitial;
  c->showAds();
  EXPECT_TRUE(old->showing());
  c->showAds();  // a second request while it shows changes nothing
  engine->Step();
  ASSERT_TRUE(ads.CloseSecond());
  engine->Step();
  // The old ad is destroyed; exactly one new ad is created and loading.
  EXPECT_TRUE(old->destroyed());
  EXPECT_EQ(sdk().destroyedCount(), 1);
  EXPECT_EQ(sdk().created(), 2);
  EXPECT_EQ(sdk().loadRequests(), 2);
  EXPECT_NE(c->interstitial, old);
  EXPECT_TRUE(c->interstitial->loading());
  EXPECT_EQ(sdk().ads().size(), 1u);
  engine->RunFor(5);
  EXPECT_EQ(sdk().loadRequests(), 2);
}

// A failed load is tried again after 2, 4, ... 64 s; a successful load
// resets the wait.
TEST_F(AdsControlTest, AFailedLoadIsRetriedWithBackOff) {
  auto* c = engine->Instantiate(tmpl, nullptr)->GetComponent<AdsControl>();
  engine->Step();
  std::vector<double> waits;
  double failedAt = 0;
  auto failAndWait = [&] {
    ASSERT_TRUE(ads.FailSecond());
    engine->Step();
    failedAt = engine->time();
    int before = sdk().loadRequests();
    while (sdk().loadRequests() == before && engine->time() < failedAt + 100) engine->Step();
    waits.push_back(std::round(engine->time() - failedAt));
  };
  for (int i = 0; i < 7; ++i) failAndWait();
  EXPECT_EQ(waits, (std::vector<double>{2, 4, 8, 16, 32, 64, 64}));
  ASSERT_TRUE(ads.FillSecond());
  engine->Step();
  EXPECT_EQ(c->retryAttempt, 0);
  c->showAds();
  EXPECT_TRUE(c->interstitial->showing());
  ASSERT_TRUE(ads.CloseSecond());
  engine->Step();
  waits.clear();
  failAndWait();
  EXPECT_EQ(waits, (std::vector<double>{2}));
  EXPECT_EQ(sdk().created(), 2) << "retries load the same ad";
}

// Asked while the mediated manager's ad is up, this controller shows nothing:
// one full-screen ad at a time.
TEST_F(AdsControlTest, NeverShowsOverAnotherFullScreenAd) {
  auto* c = engine->Instantiate(tmpl, nullptr)->GetComponent<AdsControl>();
  engine->Step();
  ads.mediation().LoadInterstitial("m");
  ASSERT_TRUE(ads.FillInterstitial("m"));
  ASSERT_TRUE(ads.FillSecond());
  engine->Step();
  ads.mediation().ShowInterstitial("m");
  c->showAds();
  EXPECT_FALSE(c->interstitial->showing());
  ASSERT_TRUE(ads.CloseInterstitial("m"));
  engine->Step();
  c->showAds();
  EXPECT_TRUE(c->interstitial->showing());
}
