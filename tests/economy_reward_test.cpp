// Rewarded ads pay, and only on the SDK's reward event, once per ad: SKIP on
// the fail panel, x2 COINS on the clear panel, FREE LIFE and FREE COINS on
// the home screen; the test-ad network's rewarded card counts down.
#include "ads/ads_manager_applovin.h"
#include "platform/ads/test_ad_network.h"
#include "rounds_support.h"

using namespace roundstest;
using LT = pinfall::LevelManager::LEVEL_TYPE;

namespace {

const char* kUnit = "test-rewarded";

struct RewardRound : Round {
  RewardRound(int32_t life = 2)
      : Round({{"StartGame", 1}, {"Coin", 200}, {"Life", life}, {"LockLevel", 1}, {"CurrentLevel", 1}},
              {{1, "plain_level.json"}, {2, "plain_level.json"}}) {}
  pf::Button* ButtonAt(const std::string& path) {
    auto* o = At(path);
    return o ? o->GetComponent<pf::Button>() : nullptr;
  }
  void LoseAndWait() {
    Load();
    Frames(1);
    engine->FindObjectOfType<RoundProbe>()->Lose();
    Run(2.1);
  }
  void WinAndWait(int coins) {
    std::vector<LT> types(75, LT::PRINCESS);
    Load(&types);
    Frames(1);
    gm()->AddCoin(coins);
    gm()->bonusCoin += coins;
    gm()->GameWin();
    Run(2.1);
  }
  void Fill() {
    ASSERT_TRUE(ads.FillRewarded(kUnit));
    Frames(1);
  }
};

TEST(EconomyReward, SkipPaysOnlyOnTheRewardEvent) {
  for (bool rewarded : {true, false}) {
    SCOPED_TRACE(rewarded ? "watched to the end" : "closed early");
    RewardRound r;
    r.LoseAndWait();
    pf::Button* skip = r.ButtonAt("Canvas/Fail Panel/Skip Button");
    ASSERT_TRUE(skip);
    // No rewarded ad ready yet: dimmed, and a press only says so.
    EXPECT_LT(skip->gameObject().GetComponent<pf::Image>()->color.a, 1.0f);
    ASSERT_TRUE(skip->Click());
    EXPECT_TRUE(r.Shown("Canvas/NoVideoNotice"));
    EXPECT_EQ(r.Pref("CurrentLevel"), 1);
    r.Fill();
    EXPECT_EQ(skip->gameObject().GetComponent<pf::Image>()->color.a, 1.0f);
    ASSERT_TRUE(skip->Click());
    EXPECT_TRUE(r.ads.mediation().IsShowing(pf::AdKind::Rewarded, kUnit));
    r.Frames(1);
    ASSERT_TRUE(r.ads.CloseRewarded(kUnit, rewarded));
    r.Frames(2);
    if (rewarded) {
      EXPECT_EQ(r.Pref("LockLevel"), 2) << "counts as cleared";
      EXPECT_EQ(r.Pref("CurrentLevel"), 2);
      EXPECT_EQ(r.Pref("Coin"), 200) << "no bonus";
      EXPECT_EQ(r.lm()->currentLevel, 2) << "the next level started";
    } else {
      EXPECT_EQ(r.Pref("LockLevel"), 1);
      EXPECT_EQ(r.Pref("CurrentLevel"), 1);
      EXPECT_TRUE(r.Shown("Canvas/Fail Panel"));
    }
  }
}

TEST(EconomyReward, DoubleCoinsCreditsTheRoundsEarningsOnce) {
  for (bool rewarded : {true, false}) {
    SCOPED_TRACE(rewarded ? "watched to the end" : "closed early");
    RewardRound r;
    r.WinAndWait(7);
    EXPECT_EQ(r.Pref("Coin"), 287);
    r.Fill();
    ASSERT_TRUE(r.ButtonAt("Canvas/Result Panel/Double Coin Button")->Click());
    r.Frames(1);
    ASSERT_TRUE(r.ads.CloseRewarded(kUnit, rewarded));
    r.Frames(1);
    EXPECT_EQ(r.Pref("Coin"), rewarded ? 374 : 287);
    EXPECT_EQ(r.gm()->currentCoin, rewarded ? 374 : 287);
    EXPECT_EQ(r.TextOf("Canvas/Result Panel/Coin Bonus Text"), rewarded ? "+ 174" : "+ 87");
    EXPECT_EQ(r.Shown("Canvas/Result Panel/Double Coin Button"), !rewarded);
    // A second ad does not pay again.
    if (rewarded) {
      ASSERT_TRUE(r.ads.FillRewarded(kUnit) || r.ads.mediation().IsRewardedAdReady(kUnit));
      r.Frames(1);
      r.ui()->DoubleCoin();
      EXPECT_FALSE(r.ads.mediation().IsShowing(pf::AdKind::Rewarded, kUnit));
      EXPECT_EQ(r.Pref("Coin"), 374);
    }
  }
}

// Not loaded, failed to show, or test ads off: nothing pays, nothing starts.
TEST(EconomyReward, UnavailableAdsPayNothing) {
  RewardRound r;
  r.LoseAndWait();
  r.ui()->SkipLevel();
  EXPECT_FALSE(r.ads.mediation().IsShowing(pf::AdKind::Rewarded, kUnit));
  // The player is told, for a moment, over the panel.
  EXPECT_TRUE(r.Shown("Canvas/NoVideoNotice"));
  EXPECT_EQ(r.TextOf("Canvas/NoVideoNotice/NoVideoText"), "NO VIDEO RIGHT NOW");
  r.Run(1.0);
  r.ui()->SkipLevel();  // pressed again: shown afresh, not cut short
  r.Run(1.2);
  EXPECT_TRUE(r.Shown("Canvas/NoVideoNotice"));
  r.Run(1.0);
  EXPECT_FALSE(r.Shown("Canvas/NoVideoNotice"));
  r.Fill();
  r.ui()->SkipLevel();
  ASSERT_TRUE(r.ads.mediation().FailDisplay(pf::AdKind::Rewarded, kUnit, pf::ad_error::kNoFill, "failed"));
  r.Frames(2);
  EXPECT_EQ(r.Pref("CurrentLevel"), 1);
  EXPECT_EQ(r.Pref("LockLevel"), 1);
  EXPECT_TRUE(r.Shown("Canvas/Fail Panel"));
}

// The test-ad network's rewarded card: 5 s before its close button and the
// reward; "close now" leaves earlier without the reward.
TEST(EconomyReward, TheTestRewardedCardCountsDownFiveSeconds) {
  for (bool wait : {true, false}) {
    SCOPED_TRACE(wait ? "waited" : "closed now");
    RegisterTypes();
    pf::EngineConfig cfg;
    cfg.contentDir = PINFALL_CONTENT_DIR;
    pf::Engine engine(cfg);
    CollectTrace trace;
    engine.SetTraceSink(&trace);
    auto& sdk = engine.ads().mediation();
    int rewards = 0;
    sdk.Rewarded.OnAdReceivedRewardEvent.Add([&](const std::string&, const pf::AdReward&, const pf::AdInfo&) { ++rewards; });
    sdk.LoadRewardedAd("u");
    engine.RunFor(2);
    ASSERT_TRUE(sdk.IsRewardedAdReady("u"));
    sdk.ShowRewardedAd("u");
    engine.RunFor(2);
    auto* count = engine.Find("Test Ad Countdown");
    ASSERT_TRUE(count);
    EXPECT_EQ(count->GetComponent<pf::Text>()->text, "REWARD IN 3");
    EXPECT_FALSE(engine.Find("Test Ad Close")) << "no close button before the reward";
    if (wait) {
      engine.RunFor(3.1);
      EXPECT_EQ(count->GetComponent<pf::Text>()->text, "REWARD EARNED");
      auto* close = engine.Find("Test Ad Close");
      ASSERT_TRUE(close);
      ASSERT_TRUE(close->GetComponent<pf::Button>()->Click());
    } else {
      ASSERT_TRUE(engine.Find("Test Ad Close Now")->GetComponent<pf::Button>()->Click());
    }
    engine.RunFor(0.1);
    EXPECT_EQ(rewards, wait ? 1 : 0);
    EXPECT_FALSE(sdk.IsShowing(pf::AdKind::Rewarded, "u"));
    EXPECT_FALSE(engine.Find("Test Ad"));
  }
}

}  // namespace
