// The level selector: its starting page, lock marks, paging and the taps on
// level buttons.
#include "frontend/level_selector.h"
#include "frontend_support.h"

namespace {

using namespace frontendtest;

struct FrontendSelector : FrontendFixture {
  void OpenSelector(int32_t lockLevel) {
    engine->prefs().SetInt("StartGame", 1);
    engine->prefs().SetInt("Life", 3);
    engine->prefs().SetInt("Coin", 200);
    engine->prefs().SetInt("LockLevel", lockLevel);
    OpenHome();
    Click("HomePanel/PlayButton");
    engine->Step();
    ASSERT_TRUE(Active("LevelSelector"));
  }
  pinfall::LevelSelector& selector() { return *Ui("LevelSelector")->GetComponent<pinfall::LevelSelector>(); }
  std::string Button(int k) { return "LevelSelector/Holder/Level " + std::to_string(k); }
  // The numbers shown on the page (buttons past the last level are hidden),
  // and which of them look unlocked.
  std::vector<int> Labels() {
    std::vector<int> out;
    for (int k = 1; k <= 20; ++k)
      if (Active(Button(k))) out.push_back(std::stoi(TextOf(Button(k) + "/LevelText")));
    return out;
  }
  std::vector<int> Unlocked() {
    std::vector<int> out;
    for (int k = 1; k <= 20; ++k) {
      if (!Active(Button(k))) continue;
      std::string s = SpriteOf(Button(k) + "/Panel");
      EXPECT_TRUE(s == "ui/btn_level_unlocked" || s == "ui/btn_level_locked") << s;
      if (s == "ui/btn_level_unlocked") out.push_back(std::stoi(TextOf(Button(k) + "/LevelText")));
    }
    return out;
  }
};

std::vector<int> Range(int from, int to) {
  std::vector<int> v;
  for (int i = from; i <= to; ++i) v.push_back(i);
  return v;
}

TEST_F(FrontendSelector, SceneHoldsTwentyBoundButtonsAndFourPages) {
  OpenSelector(1);
  pf::GameObject* holder = Ui("LevelSelector/Holder");
  ASSERT_EQ(holder->childCount(), 20);
  for (int k = 0; k < 20; ++k) {
    pf::GameObject* b = holder->GetChild(k);
    SCOPED_TRACE(b->name());
    ASSERT_TRUE(b->FindChild("LevelText") && b->FindChild("LevelText")->GetComponent<pf::Text>());
    ASSERT_TRUE(b->FindChild("Panel") && b->FindChild("Panel")->GetComponent<pf::Image>());
    auto* button = b->GetComponent<pf::Button>();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->target.get(), Ui("LevelSelector"));
    EXPECT_EQ(button->component, "LevelSelector");
    EXPECT_EQ(button->operation, "LoadLevel");
    EXPECT_EQ(button->argument, Json(k + 1)) << "the place on the page, not a level number";
    EXPECT_EQ(selector().levelItemLst[size_t(k)].get(), b);
  }
  EXPECT_EQ(selector().totalPage, 4);
}

TEST_F(FrontendSelector, StartingPageAndLockMarks) {
  struct Case {
    int32_t lock;
    const char* page;
    std::vector<int> labels, unlocked;
  };
  const Case cases[] = {
      {1, "PAGE 1", Range(1, 20), {1}},
      {25, "PAGE 2", Range(21, 40), Range(21, 25)},
      // The page's last level opens its own page, never a page of locks.
      {20, "PAGE 1", Range(1, 20), Range(1, 20)},
      {21, "PAGE 2", Range(21, 40), {21}},
      {40, "PAGE 2", Range(21, 40), Range(21, 40)},
      {60, "PAGE 3", Range(41, 60), Range(41, 60)},
      {19, "PAGE 1", Range(1, 20), Range(1, 19)},
      // Every level cleared: all open, and no button past the last level.
      {76, "PAGE 4", Range(61, 75), Range(61, 75)},
      {75, "PAGE 4", Range(61, 75), Range(61, 75)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("LockLevel " + std::to_string(c.lock));
    OpenSelector(c.lock);
    EXPECT_EQ(TextOf("LevelSelector/PageText"), c.page);
    EXPECT_EQ(Labels(), c.labels);
    EXPECT_EQ(Unlocked(), c.unlocked);
  }
}

// The arrows are dimmed and take no tap where there is no page to go to.
TEST_F(FrontendSelector, PagingStopsAtBothEnds) {
  auto arrows = [&] {
    auto live = [&](const char* b) { return Ui(std::string("LevelSelector/") + b)->GetComponent<pf::Button>()->interactable; };
    return std::pair{live("PrevButton"), live("NextButton")};
  };
  OpenSelector(70);
  EXPECT_EQ(TextOf("LevelSelector/PageText"), "PAGE 4");
  EXPECT_EQ(arrows(), std::pair(true, false));
  Click("LevelSelector/NextButton");
  EXPECT_EQ(selector().currentPage, 3);
  EXPECT_EQ(TextOf("LevelSelector/PageText"), "PAGE 4");
  EXPECT_EQ(Labels(), Range(61, 75));
  for (int page = 3; page >= 1; --page) {
    Click("LevelSelector/PrevButton");
    EXPECT_EQ(TextOf("LevelSelector/PageText"), "PAGE " + std::to_string(page));
    EXPECT_EQ(arrows(), std::pair(page > 1, true));
  }
  Click("LevelSelector/PrevButton");
  EXPECT_EQ(selector().currentPage, 0);
  EXPECT_EQ(Labels(), Range(1, 20));
  EXPECT_LT(Ui("LevelSelector/PrevButton")->GetComponent<pf::Image>()->color.a, 1.0f) << "an inert arrow looks it";
  Click("LevelSelector/NextButton");
  EXPECT_EQ(Labels(), Range(21, 40));
  EXPECT_EQ(arrows(), std::pair(true, true));
  EXPECT_EQ(Ui("LevelSelector/PrevButton")->GetComponent<pf::Image>()->color.a, 1.0f);
}

TEST_F(FrontendSelector, PageIsKeptWhenTheSelectorOpensAgain) {
  OpenSelector(30);
  Click("LevelSelector/PrevButton");
  Click("LevelSelector/CloseButton");
  engine->RunFor(0.5);
  ASSERT_FALSE(Active("LevelSelector"));
  Click("HomePanel/PlayButton");
  engine->Step();
  EXPECT_EQ(TextOf("LevelSelector/PageText"), "PAGE 1");
}

// Every tap asks the mediated manager and then the second controller; only
// an unlocked level goes on to the game.
// A tap on an unlocked level shows one interstitial (the mediated one when it
// is ready, else the second controller's) and starts the level; a tap on a
// locked one starts nothing and shows nothing.
TEST_F(FrontendSelector, TapsOnLevelButtons) {
  struct Case {
    int32_t lock;
    int prevPages;  // PrePage taps from the starting page
    int button;
    int32_t starts;  // 0: nothing starts
    bool mediatedReady;
  };
  const Case cases[] = {
      {5, -1, 5, 0, true},   // page 2 (one NextPage), level 25 is locked
      {25, 0, 5, 25, true},  // page 2, level 25
      {25, 1, 5, 5, true},   // page 1, level 5
      {1, 0, 2, 0, true},
      {1, 0, 1, 1, true},
      {1, 0, 1, 1, false},   // only the second controller has an ad
      {76, 0, 15, 75, true},  // every level cleared: page 4, level 75 plays again
      {76, 0, 16, 0, true},   // the hidden place past the last level starts nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("LockLevel " + std::to_string(c.lock) + ", button " + std::to_string(c.button));
    OpenSelector(c.lock);
    for (int i = 0; i < c.prevPages; ++i) Click("LevelSelector/PrevButton");
    if (c.prevPages < 0) Click("LevelSelector/NextButton");
    if (c.mediatedReady && !ads.mediation().IsInterstitialReady("test-interstitial")) {
      ASSERT_TRUE(ads.FillInterstitial("test-interstitial"));
    }
    if (!ads.interstitials().FirstShowing() && ads.interstitials().FirstLoading()) ads.FillSecond();
    engine->Step();
    trace.events.clear();
    Click(Button(c.button));
    bool mediated = c.starts != 0 && c.mediatedReady;
    bool second = c.starts != 0 && !c.mediatedReady;
    EXPECT_EQ(CountLog("Show Inters AppLovin"), mediated ? 1 : 0);
    EXPECT_EQ(ads.mediation().IsShowing(pf::AdKind::Interstitial, "test-interstitial"), mediated);
    EXPECT_EQ(ads.interstitials().FirstShowing() != nullptr, second) << "never two cards at once";
    // Close the ads, then let the level start.
    ads.CloseInterstitial("test-interstitial");
    ads.CloseSecond();
    engine->RunFor(1.0);
    if (c.starts == 0) {
      EXPECT_TRUE(PrefWrites().empty());
      EXPECT_EQ(engine->sceneName(), "MainHome");
      EXPECT_TRUE(Active("LevelSelector"));
    } else {
      EXPECT_EQ(PrefWrites(), std::vector<std::string>{"CurrentLevel=" + std::to_string(c.starts)});
      EXPECT_EQ(engine->sceneName(), "MainGame");
    }
  }
}

TEST_F(FrontendSelector, TapWithoutAdControllersStillStartsTheLevel) {
  OpenSelector(3);
  for (auto* o : engine->RootObjects())
    if (o->name() == "AdsControl" || o->name() == "AdsManagerApplovin") engine->Destroy(o);
  engine->Step();
  Click(Button(3));
  EXPECT_EQ(engine->prefs().GetInt("CurrentLevel"), 3);
}

// A "Holder" with too few buttons is reported; the buttons it has still work.
TEST_F(FrontendSelector, ShortHolderIsReportedNotFatal) {
  engine->prefs().SetInt("LockLevel", 2);
  std::string err;
  auto t = engine->templates().LoadFile(std::string(PINFALL_FIXTURE_DIR) + "/frontend/short_holder.json", &err);
  ASSERT_TRUE(t) << err;
  pf::GameObject* o = engine->Instantiate(t, nullptr);
  engine->Step();
  auto* sel = o->GetComponent<pinfall::LevelSelector>();
  ASSERT_TRUE(sel);
  EXPECT_EQ(CountLog("LevelSelector on \"Short Selector\": \"Holder\" has 3 buttons, needs 20"), 1);
  EXPECT_EQ(o->FindPath("Holder/B3/LevelText")->GetComponent<pf::Text>()->text, "3");
  EXPECT_EQ(o->FindPath("Holder/B2/Panel")->GetComponent<pf::Image>()->sprite, "open");
  EXPECT_EQ(o->FindPath("Holder/B3/Panel")->GetComponent<pf::Image>()->sprite, "shut");
  sel->NextPage();
  EXPECT_EQ(o->FindPath("Holder/B1/LevelText")->GetComponent<pf::Text>()->text, "21");
  EXPECT_EQ(sel->GetChildByName("B2"), o->FindPath("Holder/B2"));
  EXPECT_EQ(sel->GetChildByName("Hidden"), nullptr) << "inactive objects are not searched";
  EXPECT_EQ(sel->GetChildByName("Twin"), o->FindPath("Holder/B3/Twin")) << "the last match wins";
}

// From launch to a round by taps, as a player would. The test ad shown at
// the end of the start scene (about 4.1 s) closes by itself 3 s later, with
// the game waiting under it, so the home screen opens at about 9.1 s of real
// time (6.1 s of game time); the script's times are real time.
TEST(FrontendSelectorSim, TapsFromTheHomeScreen) {
  struct Case {
    const char* level;
    bool starts;
  };
  for (Case c : {Case{"Level 1", true}, Case{"Level 2", false}}) {
    SCOPED_TRACE(c.level);
    pf::SimOptions o;
    o.scene = "Start";
    o.scriptText = std::string("at 10 tap \"PlayButton\"\nat 11 tap \"") + c.level + "\"\n";
    o.timeLimit = 16;
    auto trace = Simulate(o);
    EXPECT_TRUE(Events(trace, "script").empty()) << Events(trace, "script")[0].dump();
    double game = SceneTime(trace, "MainGame");
    bool stored = false;
    for (auto& e : trace) {
      if (e["ev"] == "pref" && e["key"] == "CurrentLevel") {
        stored = true;
        EXPECT_EQ(e["value"], 1);
        EXPECT_TRUE(game < 0 || e["t"].get<double>() < game);
      }
    }
    EXPECT_EQ(stored, c.starts);
    if (c.starts) {
      // Game time: the tap at 8 s of it, then 0.5 s of fade (the level's
      // ad in between stops the clock).
      EXPECT_NEAR(game, 8.5, 0.05);
    } else {
      EXPECT_LT(game, 0);
    }
    // An unlocked level's tap showed the mediated ad alone; a locked one none.
    int asked = 0, mediation = 0, second = 0;
    for (auto& e : trace) {
      if (e["frame"].get<double>() / 60.0 < 10.9) continue;
      if (e["ev"] == "log" && e["msg"] == "Show Inters AppLovin") ++asked;
      if (e["ev"] == "ad" && e["event"] == "displayed" && e["sdk"] == "mediation") ++mediation;
      if (e["ev"] == "ad" && e["event"] == "opening" && e["sdk"] == "interstitial") ++second;
    }
    EXPECT_EQ(asked, c.starts ? 1 : 0);
    EXPECT_EQ(mediation, c.starts ? 1 : 0);
    EXPECT_EQ(second, 0);
  }
}

}  // namespace
