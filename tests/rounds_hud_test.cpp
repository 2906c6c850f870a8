// The in-game screen: the objective icon row and its done marks, the life
// markers, and the opening fade.
#include "rounds_support.h"

using namespace roundstest;
using LT = pinfall::LevelManager::LEVEL_TYPE;

namespace {

// Types that differ from one level to the next: level n has type (n * 3) mod 4,
// so a row shows which entries it read.
std::vector<LT> Distinct() {
  std::vector<LT> t;
  for (int n = 1; n <= 75; ++n) t.push_back(LT((n * 3) % 4));
  return t;
}

const char* const kSprites[] = {"ui/objective_coin", "ui/objective_big_coin", "ui/objective_goblin",
                                "ui/objective_princess"};

}  // namespace

TEST(RoundsHud, ObjectiveRowAndDoneMarksByLevel) {
  struct Case {
    int level;
    int firstLevelOfGroup;
    int slot;
  };
  const Case cases[] = {{1, 1, 0}, {5, 1, 4}, {6, 6, 0}, {12, 11, 1}, {75, 71, 4}};
  const pf::Color white{1, 1, 1, 1}, dim{0.25f, 0.25f, 0.25f, 1};
  for (auto& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    Round r({{"CurrentLevel", c.level}}, {{c.level, "plain_level.json"}});
    auto types = Distinct();
    r.Load(&types);
    r.Frames(1);
    for (int k = 0; k < 5; ++k) {
      SCOPED_TRACE("icon " + std::to_string(k));
      std::string icon = "Canvas/Game UI/Objectives/Objective " + std::to_string(k + 1);
      auto* img = r.At(icon)->GetComponent<pf::Image>();
      int typeOfIcon = ((c.firstLevelOfGroup + k) * 3) % 4;
      EXPECT_EQ(img->sprite, kSprites[typeOfIcon]);
      EXPECT_EQ(r.Shown(icon + "/Objective " + std::to_string(k + 1) + " Done"), k < c.slot);
      if (k == c.slot) {
        EXPECT_EQ(img->color, white);
      } else if (k > c.slot) {
        EXPECT_EQ(img->color, dim);
      } else {
        EXPECT_EQ(img->color, white);  // passed levels keep the colour they had
      }
    }
  }
}

TEST(RoundsHud, ResultRowLogsTheGroupAndAddsTheClearedLevelsMark) {
  struct Case {
    int level;
    const char* log;
    int marks;  // done marks shown on the result row
  };
  const Case cases[] = {{1, "INDEX 0", 1}, {5, "INDEX 0", 5}, {10, "INDEX 1", 5}, {12, "INDEX 2", 2}, {75, "INDEX 14", 5}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.level);
    Round r({{"CurrentLevel", c.level}, {"LockLevel", 1}}, {{c.level, "plain_level.json"}});
    r.Load();
    r.Frames(1);
    r.gm()->GameWin();
    r.Run(2.05);
    auto lines = r.LogLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.log), lines.end());
    for (int k = 1; k <= 5; ++k) {
      std::string done = "Canvas/Result Panel/Result Objectives/Result Objective " + std::to_string(k) +
                         "/Result Objective " + std::to_string(k) + " Done";
      EXPECT_EQ(r.Shown(done), k <= c.marks) << k;
    }
  }
}

TEST(RoundsHud, LifeMarkersInGameAndOnTheResultPanels) {
  struct Case {
    int life;
    int shown;  // markers 1..shown visible; -1: unchanged
  };
  const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, -1}, {-1, -1}, {2, 2}, {100, -1}};
  Round r({{"CurrentLevel", 1}, {"Life", 3}});
  r.Load();
  r.Frames(1);
  // The fail panel's markers are only seen when it is open.
  r.At("Canvas/Fail Panel")->SetActive(true);
  int last = 3;
  for (auto& c : cases) {
    SCOPED_TRACE(c.life);
    r.ui()->UpdateLife(c.life);
    int expect = c.shown < 0 ? last : c.shown;
    for (int m = 1; m <= 3; ++m) {
      EXPECT_EQ(r.Shown("Canvas/Game UI/Life " + std::to_string(m)), m <= expect) << m;
      EXPECT_EQ(r.Shown("Canvas/Fail Panel/Fail Life " + std::to_string(m)), m <= expect) << m;
      // A life used leaves its empty heart, so both rows always read as three.
      EXPECT_TRUE(r.Shown("Canvas/Game UI/Life Slot " + std::to_string(m))) << m;
      EXPECT_TRUE(r.Shown("Canvas/Fail Panel/Fail Life Slot " + std::to_string(m))) << m;
    }
    last = expect;
  }
  // A round that starts with no lives shows none.
  Round none({{"CurrentLevel", 1}, {"Life", 0}});
  none.Load();
  none.Frames(1);
  for (int m = 1; m <= 3; ++m) EXPECT_FALSE(none.Shown("Canvas/Game UI/Life " + std::to_string(m)));
}

TEST(RoundsFade, OverlayFadesOutOverAbout172FramesAt60PerSecond) {
  Round r({{"CurrentLevel", 9}}, {{9, "plain_level.json"}});
  r.Load();
  // Full black with the level's label before the first frame.
  EXPECT_TRUE(r.Shown("Canvas/Loading Panel"));
  EXPECT_EQ(r.TextOf("Canvas/Loading Panel/Loading Level Text"), "LEVEL 9");
  auto* mask = r.ui()->loadingMask.get();
  ASSERT_TRUE(mask);
  EXPECT_EQ(mask->color, (pf::Color{0, 0, 0, 1}));
  int goneAt = -1;
  float lastAlpha = 1;
  bool falling = true;
  for (int f = 0; f < 400 && goneAt < 0; ++f) {
    r.engine->Step();
    if (!r.Shown("Canvas/Loading Panel")) {
      goneAt = f;
      break;
    }
    falling &= mask->color.a <= lastAlpha;
    lastAlpha = mask->color.a;
  }
  EXPECT_TRUE(falling);
  EXPECT_EQ(goneAt, 172);
  // The mask keeps the last alpha it was given, just above 0.
  EXPECT_GE(mask->color.a, 0);
  EXPECT_LT(mask->color.a, 0.006f);
  EXPECT_EQ(mask->color.r, 0);
}

TEST(RoundsFade, VeryLongFirstFrameRemovesTheOverlayAtOnceAndLoadLevelFadesAgain) {
  Round r({{"CurrentLevel", 1}});
  r.Load();
  r.engine->Step();
  r.engine->SetNextFrameTime(3.0);
  r.engine->Step();
  EXPECT_FALSE(r.Shown("Canvas/Loading Panel"));
  // LoadLevel stores the number and fades again with the new label; the
  // level of the running round stays.
  pf::GameObject* level = r.lm()->currentLevelObj.get();
  r.ui()->LoadLevel(33);
  EXPECT_EQ(r.Pref("CurrentLevel"), 33);
  EXPECT_TRUE(r.Shown("Canvas/Loading Panel"));
  EXPECT_EQ(r.TextOf("Canvas/Loading Panel/Loading Level Text"), "LEVEL 33");
  r.Frames(172);
  EXPECT_TRUE(r.Shown("Canvas/Loading Panel"));
  r.Frames(1);
  EXPECT_FALSE(r.Shown("Canvas/Loading Panel"));
  EXPECT_EQ(r.lm()->currentLevelObj.get(), level);
}
