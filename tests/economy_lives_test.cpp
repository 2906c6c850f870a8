// Lives that come back with time, on the platform's wall clock: the whole
// path of a player who lost every life, a clock set back, lives that came
// due while the game was closed, and the simulator's clock controls.
#include "frontend_support.h"
#include "platform/backend/headless/script_input.h"
#include "rounds/game_manager.h"
#include "rounds/life_timer.h"
#include "rounds/ui_manager.h"

namespace {

using namespace frontendtest;

struct EconomyLives : FrontendFixture {
  void SetUp() override {
    FrontendFixture::SetUp();
    engine->SetClock(&clock);
  }
  int32_t Pref(const char* k) { return engine->prefs().GetInt(k); }
  // The hero's own death, as his deadly contacts report it.
  void HeroDies() {
    auto* gm = pinfall::GameManager::instance.get();
    ASSERT_TRUE(gm);
    if (gm->_life > 0) gm->_life -= 1;
    pinfall::UIManager::_instance->UpdateLife(gm->_life);
    gm->GameOver();
  }
  void Tick(double seconds) {
    clock.Advance(seconds);
    engine->Step();
  }
  pf::ManualClock clock;
};

// Three losses leave no life; the home screen offers the out-of-life panel
// with the wait counting down; 20 minutes later a life is back and a level
// starts again.
TEST_F(EconomyLives, AStrandedPlayerPlaysAgainOnceALifeComesBack) {
  for (auto [k, v] : std::vector<std::pair<const char*, int>>{
           {"StartGame", 1}, {"Coin", 200}, {"Life", 3}, {"LockLevel", 3}, {"CurrentLevel", 3}})
    engine->prefs().SetInt(k, v);
  OpenHome();
  EXPECT_EQ(TextOf("HomePanel/LifeTimerText"), "") << "no wait with full lives";
  Load("MainGame");
  for (int loss = 1; loss <= 3; ++loss) {
    SCOPED_TRACE("loss " + std::to_string(loss));
    engine->Step();
    HeroDies();
    RunFor(2.1);
    ASSERT_TRUE(Active("Fail Panel"));
    EXPECT_EQ(Pref("Life"), 3 - loss);
    EXPECT_EQ(Active("Fail Panel/Replay Button"), loss < 3);
    EXPECT_EQ(Active("Fail Panel/Fail Next Life Text"), loss == 3);
    if (loss < 3) {
      Click("Fail Panel/Replay Button");
      engine->Step();
      clock.Advance(60);  // a minute a round
    }
  }
  EXPECT_EQ(TextOf("Fail Panel/Fail Next Life Text"), "NEXT LIFE 18:00") << "the wait began with the first loss";

  Click("Fail Panel/Fail Home Button");
  engine->Step();
  engine->Step();
  ASSERT_EQ(engine->sceneName(), "MainHome");
  Click("HomePanel/PlayButton");
  engine->Step();
  EXPECT_TRUE(Active("OutLifePanel"));
  EXPECT_FALSE(Active("LevelSelector"));
  EXPECT_EQ(TextOf("OutLifePanel/NextLifeText"), "NEXT LIFE 18:00");
  EXPECT_EQ(TextOf("HomePanel/LifeTimerText"), "") << "one timer: the panel's, not the home's through its shade";
  Tick(1079);
  EXPECT_EQ(TextOf("OutLifePanel/NextLifeText"), "NEXT LIFE 0:01");
  EXPECT_EQ(Pref("Life"), 0);
  EXPECT_FALSE(Active("OutLifePanel/Life1"));
  Tick(1);
  EXPECT_EQ(Pref("Life"), 1);
  EXPECT_TRUE(Active("OutLifePanel/Life1")) << "the panel shows the life that came back";
  EXPECT_EQ(TextOf("OutLifePanel/NextLifeText"), "NEXT LIFE 20:00");
  EXPECT_EQ(CountLog("lives: 1 life came back"), 1);

  Click("OutLifePanel/CloseButton");
  RunFor(0.5);
  EXPECT_EQ(TextOf("HomePanel/LifeTimerText"), "NEXT LIFE 20:00") << "the panel closed: the home shows the wait";
  Click("HomePanel/PlayButton");
  engine->Step();
  ASSERT_TRUE(Active("LevelSelector"));
  Click("LevelSelector/Holder/Level 3");
  RunFor(1.0);
  EXPECT_EQ(engine->sceneName(), "MainGame");
  EXPECT_EQ(Pref("CurrentLevel"), 3);
}

// On the fail panel with no life left, a life that comes back brings replay
// and skip back.
TEST_F(EconomyLives, TheFailPanelOffersReplayAgainWhenALifeReturns) {
  for (auto [k, v] : std::vector<std::pair<const char*, int>>{
           {"StartGame", 1}, {"Coin", 200}, {"Life", 1}, {"LockLevel", 1}, {"CurrentLevel", 1}})
    engine->prefs().SetInt(k, v);
  Load("MainGame");
  engine->Step();
  HeroDies();
  RunFor(2.1);
  EXPECT_FALSE(Active("Fail Panel/Replay Button"));
  EXPECT_EQ(TextOf("Fail Panel/Fail Next Life Text"), "NEXT LIFE 20:00");
  Tick(1200);
  EXPECT_TRUE(Active("Fail Panel/Replay Button"));
  EXPECT_TRUE(Active("Fail Panel/Skip Button"));
  EXPECT_FALSE(Active("Fail Panel/Fail Next Life Text"));
  EXPECT_TRUE(Active("Fail Panel/Fail Life 1"));
  EXPECT_EQ(pinfall::GameManager::instance->_life, 1);
}

// The fail panel's buy control: a tap buys only when the purchase would go
// through, and a refused one looks it (dimmed). With no life left, the wait
// and the buy control close up over where replay and skip were, and go back
// once a life is bought.
TEST_F(EconomyLives, TheFailPanelsBuyControlShowsWhetherItCanBuy) {
  struct Case {
    int32_t coin, life;  // before the hero's death
    bool canBuy;
  };
  const Case cases[] = {{200, 1, false}, {650, 1, true}, {200, 3, false}, {600, 3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.coin) + " coins, " + std::to_string(c.life) + " lives");
    for (auto [k, v] : std::vector<std::pair<const char*, int>>{
             {"StartGame", 1}, {"Coin", c.coin}, {"Life", c.life}, {"LockLevel", 1}, {"CurrentLevel", 1}})
      engine->prefs().SetInt(k, v);
    Load("MainGame");
    pf::GameObject* buy = Ui("Fail Panel/Buy Life Button");
    ASSERT_TRUE(buy);
    const pf::Vec3 buyHome = buy->localPosition();
    engine->Step();
    HeroDies();
    RunFor(2.1);
    ASSERT_TRUE(Active("Fail Panel"));
    const bool noLives = c.life == 1;
    EXPECT_EQ(Active("Fail Panel/Replay Button"), !noLives);

    const float buyTop = buy->localPosition().y + 50;  // the control is 100 high
    if (noLives) {
      float skipBottom = Ui("Fail Panel/Skip Button")->localPosition().y - 50;
      float waitBottom = Ui("Fail Panel/Fail Next Life Text")->localPosition().y - 20;
      EXPECT_GT(buyTop, skipBottom) << "the buy control closes the gap replay and skip leave";
      EXPECT_LT(buyTop, waitBottom) << "and stays clear of the wait above it";
    } else {
      EXPECT_EQ(buy->localPosition(), buyHome);
    }

    pf::Vec2 px;
    ASSERT_TRUE(pf::UiScreenPoint(*buy, px));
    pf::Button* hit = pf::UiButtonAt(*engine, px);
    auto* label = Ui("Fail Panel/Buy Life Button/Buy Life Button Label")->GetComponent<pf::Text>();
    if (!c.canBuy) {
      EXPECT_EQ(hit, nullptr) << "a refused purchase takes no tap";
      EXPECT_LT(label->color.a, 1.0f) << "and looks unavailable";
      EXPECT_EQ(Pref("Coin"), c.coin);
      EXPECT_EQ(Pref("Life"), c.life - 1);
      continue;
    }
    EXPECT_EQ(label->color.a, 1.0f);
    ASSERT_EQ(hit, buy->GetComponent<pf::Button>());
    ASSERT_TRUE(hit->Click());
    EXPECT_EQ(Pref("Coin"), c.coin - 500);
    EXPECT_EQ(Pref("Life"), c.life);
    EXPECT_TRUE(Active("Fail Panel/Replay Button"));
    EXPECT_EQ(buy->localPosition(), buyHome) << "replay and skip are back above it";
    // What is left does not buy another: dimmed again.
    engine->Step();
    EXPECT_LT(label->color.a, 1.0f);
  }
}

// What comes back, by how the clock moved since the wait began.
TEST_F(EconomyLives, LivesByTheClock) {
  struct Case {
    const char* what;
    int32_t life;
    double move;  // seconds the clock moves after the wait began
    int32_t expectLife;
    const char* label;
  };
  const Case cases[] = {
      {"nothing due yet", 1, 1199, 1, "NEXT LIFE 0:01"},
      {"one due", 1, 1200, 2, "NEXT LIFE 20:00"},
      {"two due while closed", 1, 2400 + 300, 3, "LIVES FULL"},
      {"a week closed", 0, 7 * 86400, 3, "LIVES FULL"},
      {"clock set back a day", 1, -86400, 1, "NEXT LIFE 20:00"},
      {"clock set back a minute", 2, -60, 2, "NEXT LIFE 20:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine->prefs().SetInt("StartGame", 1);
    engine->prefs().SetInt("Life", c.life);
    engine->prefs().SetInt("NextLifeTime", 0);
    EXPECT_EQ(pinfall::RefillLives(*engine), pinfall::kLifeSeconds) << "the wait begins";
    clock.Advance(c.move);
    OpenHome();
    EXPECT_EQ(Pref("Life"), c.expectLife);
    EXPECT_EQ(TextOf("HomePanel/LifeTimerText"), c.expectLife < 3 ? c.label : "");
    EXPECT_EQ(Pref("NextLifeTime") == 0, c.expectLife == 3);
  }
  // Buying the third life stops the wait.
  engine->prefs().SetInt("Life", 2);
  engine->prefs().SetInt("Coin", 600);
  pinfall::RefillLives(*engine);
  OpenHome();
  Click("HomePanel/LifeButton");
  Click("OutLifePanel/BuyLifeButton");
  EXPECT_EQ(Pref("Life"), 3);
  EXPECT_EQ(Pref("NextLifeTime"), 0);
  EXPECT_EQ(TextOf("OutLifePanel/NextLifeText"), "LIVES FULL");
}

// Headless runs: --clock sets where the wall clock starts, it moves with the
// frames, and a script line moves it on.
TEST(EconomyLivesSim, TheSimulatorsClockMovesByOptionFramesAndScript) {
  pf::SimOptions o;
  o.scene = "MainHome";
  o.clockStart = 1800000000;
  int32_t due = int32_t(1800000000 - pinfall::kLifeEpoch + 600);
  o.prefsSet = {{"StartGame", 1}, {"Life", 0}, {"LockLevel", 1}, {"NextLifeTime", due}};
  o.scriptText = "at 1 clock +599\nat 2 clock -86400\n";
  o.timeLimit = 3;
  auto trace = Simulate(o);
  double gotAt = -1;
  for (auto& e : Events(trace, "pref"))
    if (e["key"] == "Life" && e["value"] == 1 && gotAt < 0) gotAt = e["t"].get<double>();
  EXPECT_NEAR(gotAt, 1.0, 0.02) << "599 s by script and a second of frames";
  auto clocks = Events(trace, "clock");
  ASSERT_EQ(clocks.size(), 2u);
  EXPECT_NEAR(clocks[0]["now"].get<double>(), 1800000000.0 + 599 + 1, 1);
  // Set back a day: no life, the wait starts again.
  for (auto& e : Events(trace, "pref"))
    if (e["key"] == "Life") { EXPECT_LT(e["t"].get<double>(), 2.0); }

  std::string err;
  EXPECT_FALSE(pf::InputScript::Parse("at 1 clock soon\n", "s", &err));
  EXPECT_EQ(err, "s:1: expected \"clock <+seconds|-seconds>\"");
}

}  // namespace
