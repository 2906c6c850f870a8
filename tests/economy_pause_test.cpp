// The game waits under a full-screen ad: no game time passes (physics,
// routines, fades, scheduled calls) and the sound is silent; it goes on where
// it was when the ad closes.
#include "ads/ads_manager_applovin.h"
#include "platform/audio/audio_source.h"
#include "rounds_support.h"

using namespace roundstest;

namespace {

// Records what the engine asks of the sound device.
struct SuspendProbe : pf::AudioDevice {
  void Play(const pf::AudioSource&) override {}
  void Stop(const pf::AudioSource&) override {}
  void SetSuspended(bool s) override { calls.push_back(s); }
  std::vector<bool> calls;
};

TEST(EconomyPause, GameTimeStandsStillUnderAnInterstitial) {
  Round r({{"StartGame", 1}, {"Coin", 200}, {"Life", 3}, {"LockLevel", 1}, {"CurrentLevel", 1}},
          {{1, "coin_win_level.json"}});
  SuspendProbe audio;
  r.engine->SetAudioDevice(&audio);
  r.Load();
  r.Frames(30);
  ASSERT_TRUE(r.ads.FillInterstitial("test-interstitial"));
  r.Frames(1);
  auto* mask = r.ui()->loadingMask.get();
  ASSERT_TRUE(mask);
  auto* hero = r.engine->FindWithTag("Hero");
  ASSERT_TRUE(hero);

  pinfall::AdsManagerApplovin::instance->ShowIntersLovin();
  r.Frames(1);  // the frame that showed it still ran
  double t = r.engine->time();
  float alpha = mask->color.a;
  pf::Vec3 pos = hero->position();
  r.engine->RunFor(10);
  EXPECT_EQ(r.engine->time(), t) << "no game time under the card";
  EXPECT_EQ(mask->color.a, alpha) << "the opening fade waits";
  EXPECT_EQ(hero->position().x, pos.x);
  EXPECT_EQ(hero->position().y, pos.y);
  EXPECT_TRUE(r.engine->outcome().empty());
  EXPECT_EQ(audio.calls, std::vector<bool>{true});

  ASSERT_TRUE(r.ads.CloseInterstitial("test-interstitial"));
  r.Frames(2);
  EXPECT_EQ(audio.calls, (std::vector<bool>{true, false}));
  EXPECT_GT(r.engine->time(), t);
  EXPECT_LT(mask->color.a, alpha) << "the fade goes on where it was";
  auto audioEvents = r.Of("audio");
  ASSERT_EQ(audioEvents.size(), 2u);
  EXPECT_EQ(audioEvents[0]["suspended"], true);
  EXPECT_EQ(audioEvents[1]["suspended"], false);
}

// Through the simulator with the test-ad network: the card at the end of
// the start scene covers the studio splash, which waits its full 2 s after
// the card closes (3 s later, headless).
TEST(EconomyPause, TheSplashWaitsForTheStartScenesCard) {
  pf::SimOptions o;
  o.scene = "Start";
  o.timeLimit = 11;
  auto run = Simulate(o);
  double ovu = -1, home = -1, closed = -1;
  int cards = 0;
  for (auto& e : run.events) {
    if (e["ev"] == "scene" && e["name"] == "ovu 2") ovu = e["t"];
    if (e["ev"] == "scene" && e["name"] == "MainHome") home = e["t"];
    if (e["ev"] == "ad" && (e["event"] == "displayed" || e["event"] == "opening")) ++cards;
    if (e["ev"] == "ad" && e["event"] == "hidden" && closed < 0) closed = e["t"];
  }
  EXPECT_EQ(cards, 1) << "one card at the end of the start scene";
  ASSERT_GT(ovu, 0);
  ASSERT_GT(home, 0);
  EXPECT_NEAR(home - ovu, 2.0, 0.05) << "game time: the splash kept its 2 s";
  // In real time the home screen came 3 s (the card) + 2 s after the splash.
  double homeReal = -1;
  for (auto& e : run.events)
    if (e["ev"] == "scene" && e["name"] == "MainHome") homeReal = e["frame"].get<double>() / 60.0;
  double ovuReal = -1;
  for (auto& e : run.events)
    if (e["ev"] == "scene" && e["name"] == "ovu 2") ovuReal = e["frame"].get<double>() / 60.0;
  EXPECT_NEAR(homeReal - ovuReal, 5.0, 0.1);
}

}  // namespace
