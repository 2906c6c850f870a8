// Every level file present, played headless inside the game scene with seeds
// 1 to 5 (PINFALL_LEVEL_SEEDS, below, names others): every level's solution script wins, its wrong-move script loses, and
// the level left alone for 20 s never wins. A second group of checks reads each level as
// it is created: the pieces the level type needs, names the input can tell
// apart, floors and walls the hero's probes can see, nothing outside the
// screen and nothing but the frame's walls in the HUD band.
#include <gtest/gtest.h>
#include "level_files.h"
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include "characters/goblin.h"
#include "characters/hero.h"
#include "characters/princess.h"
#include "game/game.h"
#include "mechanisms/goal_spawner.h"
#include "mechanisms/moveable_pad.h"
#include "mechanisms/pin_long.h"
#include "mechanisms/rope.h"
#include "platform/backend/headless/simulator.h"
#include "platform/core/trace.h"
#include "platform/physics/layers.h"
#include "platform/physics/physics.h"
#include "platform/scene/engine.h"
#include "rounds/level.h"
#include "rounds/level_manager.h"
#include "app/game_entry.h"

namespace {

using LT = pinfall::LevelManager::LEVEL_TYPE;

constexpr int kLevels = 10;  // the teaching order below
// What the camera shows: orthographic size 8 on a 720 x 1280 portrait screen.
constexpr float kHalfWidth = 4.5f;
constexpr float kHalfHeight = 8.0f;

// The teaching order: one pin and a coin, the order of two pins, water on
// lava, a goblin and the sword, the princess, the chest, a moving pad, a
// rope, then two levels that combine them.
const LT kTypes[kLevels] = {LT::COIN, LT::COIN,   LT::BIG_COIN, LT::GOBLIN, LT::PRINCESS,
                            LT::COIN, LT::GOBLIN, LT::PRINCESS, LT::COIN,   LT::BIG_COIN};

std::string ScriptPath(int level, const char* kind) {
  return std::string(PINFALL_CONTENT_DIR) + "/levels/solutions/Level " + std::to_string(level) + "." + kind;
}

struct Round {
  pf::SimResult result;
  std::vector<std::string> outcomes;  // every reported outcome, in order
  std::vector<std::string> problems;  // script lines that could not be played, content the game complained about
  pf::Json lastSnapshot;
};

// Every level is played with each of these seeds: a level must not need
// luck (where the coins of a heap land, how a pour settles) to work.
// PINFALL_LEVEL_SEEDS (a comma-separated list) plays others: the checked
// build runs one seed, as the release build has proved all five and the
// sanitizers look for faults in the code, not luck in the levels.
std::vector<uint64_t> LevelSeeds(std::string* error) {
  const char* env = std::getenv("PINFALL_LEVEL_SEEDS");
  if (!env) return {1, 2, 3, 4, 5};
  std::vector<uint64_t> seeds;
  std::stringstream in(env);
  std::string item;
  while (std::getline(in, item, ',')) {
    size_t used = 0;
    if (!item.empty() && std::isdigit(static_cast<unsigned char>(item[0]))) {
      try {
        seeds.push_back(std::stoull(item, &used));
      } catch (...) {
        used = 0;
      }
    }
    if (used == 0 || used != item.size()) {
      *error = "PINFALL_LEVEL_SEEDS=\"" + std::string(env) + "\": \"" + item + "\" is not a seed";
      return {};
    }
  }
  if (seeds.empty()) *error = "PINFALL_LEVEL_SEEDS is set but names no seed";
  return seeds;
}

std::vector<uint64_t> Seeds() {
  std::string error;
  std::vector<uint64_t> seeds = LevelSeeds(&error);
  EXPECT_FALSE(seeds.empty()) << error;
  return seeds;
}

// One headless round of level `level` in "MainGame" with one seed.
Round Play(int level, uint64_t seed, const std::string& scriptPath, double timeLimit, double after, bool snapshotAtEnd) {
  pinfall::RegisterAllTypes();
  pf::SimOptions opt;
  opt.contentDir = PINFALL_CONTENT_DIR;
  opt.game = pinfall::PinfallEntry();
  opt.level = level;
  opt.seed = seed;
  opt.scriptPath = scriptPath;
  opt.scriptText = scriptPath.empty() ? "# hands off\n" : "";
  opt.timeLimit = timeLimit;
  opt.untilDecided = true;
  opt.after = after;
  opt.snapshotAtEnd = snapshotAtEnd;
  opt.noAds = true;
  std::stringstream trace;
  Round run;
  run.result = pf::RunSimulation(opt, trace);
  std::string line;
  while (std::getline(trace, line)) {
    pf::Json e = pf::Json::parse(line, nullptr, false);
    if (e.is_discarded()) continue;
    std::string ev = e.value("ev", "");
    if (ev == "outcome") run.outcomes.push_back(e.value("result", ""));
    if (ev == "script") run.problems.push_back(e.value("problem", ""));
    if (ev == "log") {
      // The game names the object of any content it cannot use, and the
      // level loader says when a level could not be created.
      std::string msg = e.value("msg", "");
      if (msg.find("object \"") != std::string::npos || msg.find("could not") != std::string::npos)
        run.problems.push_back(msg);
    }
    if (ev == "snapshot") run.lastSnapshot = std::move(e);
  }
  return run;
}

std::string Outcomes(const Round& r) {
  std::string s;
  for (auto& o : r.outcomes) s += (s.empty() ? "" : ", ") + o;
  return s.empty() ? "(undecided)" : s;
}

bool Inside(double x, double y) {
  constexpr double kSlack = 0.02;  // the physics pads polygons with a 0.01 skin
  return std::fabs(x) <= kHalfWidth + kSlack && std::fabs(y) <= kHalfHeight + kSlack;
}

// Whatever can fall (drops, coins, rocks, characters) is still on screen at
// the end of a round: the walls and floors hold it.
void ExpectLooseBodiesOnScreen(const Round& r) {
  ASSERT_TRUE(r.lastSnapshot.contains("objects"));
  int loose = 0;
  for (auto& o : r.lastSnapshot["objects"]) {
    if (!o.contains("components")) continue;
    auto body = o["components"].find("Rigidbody2D");
    if (body == o["components"].end() || (*body)["bodyType"] != "dynamic") continue;
    ++loose;
    EXPECT_TRUE(Inside(o["position"][0], o["position"][1])) << o["path"] << " left the screen: " << o["position"];
  }
  EXPECT_GT(loose, 0);
}

class LevelsPlay : public ::testing::TestWithParam<int> {};

TEST_P(LevelsPlay, SolutionWins) {
  const int n = GetParam();
  for (uint64_t seed : Seeds()) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // Three more seconds after the win: nothing may lose the round afterwards
    // (a coin rolling into lava, a goblin still walking).
    Round r = Play(n, seed, ScriptPath(n, "solution"), 40, 3, true);
    ASSERT_TRUE(r.result.error.empty()) << r.result.error;
    EXPECT_TRUE(r.problems.empty()) << r.problems.front();
    EXPECT_EQ(r.result.outcome, "won") << "level " << n << " ended " << Outcomes(r) << " at " << r.result.endTime;
    EXPECT_EQ(r.outcomes.size(), 1u) << "level " << n << ": " << Outcomes(r);
    ExpectLooseBodiesOnScreen(r);
  }
}

TEST_P(LevelsPlay, WrongMoveLoses) {
  const int n = GetParam();
  for (uint64_t seed : Seeds()) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Round r = Play(n, seed, ScriptPath(n, "wrong"), 40, 0, false);
    ASSERT_TRUE(r.result.error.empty()) << r.result.error;
    EXPECT_TRUE(r.problems.empty()) << r.problems.front();
    EXPECT_EQ(r.result.outcome, "lost") << "level " << n << " ended " << Outcomes(r) << " at " << r.result.endTime;
  }
}

TEST_P(LevelsPlay, UntouchedNeverWins) {
  const int n = GetParam();
  for (uint64_t seed : Seeds()) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Round r = Play(n, seed, "", 20, 0, true);
    ASSERT_TRUE(r.result.error.empty()) << r.result.error;
    EXPECT_TRUE(r.problems.empty()) << r.problems.front();
    EXPECT_NE(r.result.outcome, "won") << "level " << n << " won by itself at " << r.result.endTime;
    ExpectLooseBodiesOnScreen(r);
  }
}

// The level as the game scene creates it, before its first frame.
class LevelInScene {
 public:
  explicit LevelInScene(int level) {
    pinfall::RegisterAllTypes();
    pf::EngineConfig cfg;
    cfg.contentDir = PINFALL_CONTENT_DIR;
    engine_ = std::make_unique<pf::Engine>(cfg);
    engine_->prefs().SetInt("CurrentLevel", level);
    loaded_ = engine_->LoadSceneNow("MainGame", &error_);
  }
  bool loaded() const { return loaded_; }
  const std::string& error() const { return error_; }
  pf::Engine& engine() { return *engine_; }
  pf::GameObject* root() const {
    auto* lm = pinfall::LevelManager::_instance.get();
    return lm ? lm->currentLevelObj.get() : nullptr;
  }
  // Every object of the level copy, the root included.
  std::vector<pf::GameObject*> LevelObjects() const {
    std::vector<pf::GameObject*> out;
    std::function<void(pf::GameObject*)> walk = [&](pf::GameObject* o) {
      out.push_back(o);
      for (auto* c : o->children()) walk(c);
    };
    if (auto* r = root()) walk(r);
    return out;
  }
  int CountNamed(const std::string& name) const {
    int count = 0;
    engine_->ForEachObject([&](pf::GameObject& o) { count += o.name() == name; });
    return count;
  }

 private:
  std::unique_ptr<pf::Engine> engine_;
  std::string error_;
  bool loaded_ = false;
};

template <class T>
int CountWith(const std::vector<pf::GameObject*>& objs) {
  int n = 0;
  for (auto* o : objs) n += o->GetComponent<T>() != nullptr;
  return n;
}

TEST_P(LevelsPlay, ContentIsSound) {
  const int n = GetParam();
  LevelInScene s(n);
  ASSERT_TRUE(s.loaded()) << s.error();
  pf::GameObject* root = s.root();
  ASSERT_NE(root, nullptr) << "level " << n << " was not created";
  EXPECT_EQ(root->name(), "Level " + std::to_string(n));
  std::vector<pf::GameObject*> objs = s.LevelObjects();

  EXPECT_EQ(CountWith<pinfall::Level>(objs), 1);
  EXPECT_EQ(CountWith<pinfall::Hero>(objs), 1);

  // The pieces that make the level's type mean something.
  auto* lm = pinfall::LevelManager::_instance.get();
  ASSERT_NE(lm, nullptr);
  ASSERT_GE(lm->levelTypeLst.size(), size_t(n));
  const LT type = lm->levelTypeLst[size_t(n - 1)];
  const int goblins = CountWith<pinfall::Goblin>(objs);
  const int princesses = CountWith<pinfall::Princess>(objs);
  const size_t goals = s.engine().FindGameObjectsWithTag("Coin").size() + s.engine().FindGameObjectsWithTag("Chest").size();
  int spawned = 0;
  for (auto* o : objs)
    if (auto* g = o->GetComponent<pinfall::GoalSpawner>()) spawned += g->totalCoin;
  switch (type) {
    case LT::COIN: EXPECT_GE(goals, 1u); break;
    case LT::BIG_COIN: EXPECT_GE(spawned, 5) << "a big-coin level pours a heap of coins"; break;
    case LT::GOBLIN:
      // Killing the last goblin is the only way to win.
      EXPECT_GE(goblins, 1);
      EXPECT_EQ(goals, 0u);
      EXPECT_EQ(princesses, 0);
      break;
    case LT::PRINCESS:
      // She is the hero's goal only with no coin and no chest about.
      EXPECT_EQ(princesses, 1);
      EXPECT_EQ(goals, 0u);
      break;
  }

  // Pins, pads and ropes answer to their names, and the scripts aim by name.
  std::map<std::string, int> controls;
  for (auto* o : objs) {
    if (o->GetComponent<pinfall::PinLong>()) ++controls[o->name()];
    if (o->GetComponent<pinfall::Rope>()) ++controls[o->name()];
    if (o->GetComponent<pinfall::MoveablePad>() && o->parent() && o->parent()->parent())
      ++controls[o->parent()->parent()->name()];
  }
  EXPECT_FALSE(controls.empty());
  for (auto& [name, count] : controls) {
    EXPECT_EQ(count, 1) << "two controls named \"" << name << "\"";
    EXPECT_EQ(s.CountNamed(name), 1) << "\"" << name << "\" is not unique in the scene";
  }

  const int staticLayer = pf::NameToLayer("Static");
  for (auto* o : objs) {
    // Floors and walls: what the hero's probes and the coins' ground probe see.
    if (o->CompareTag("Ground")) {
      EXPECT_EQ(o->layer(), staticLayer) << o->PathName();
      EXPECT_NE(o->GetComponent<pf::BoxCollider2D>(), nullptr) << o->PathName();
    }
  }

  // Everything starts on screen: every fixture of the level and of what its
  // spawners poured; and under the HUD, but for the frame's side walls.
  s.engine().ForEachObject([&](pf::GameObject& o) {
    const bool frameWall = o.CompareTag("Ground") && std::fabs(o.position().x) >= 4.0f;
    for (auto& c : o.components()) {
      auto* col = dynamic_cast<pf::Collider2D*>(c.get());
      pf::Vec2 lo, hi;
      if (!col || !col->Bounds(lo, hi)) continue;
      EXPECT_TRUE(Inside(lo.x, lo.y) && Inside(hi.x, hi.y))
          << o.PathName() << " reaches [" << lo.x << ", " << lo.y << "] - [" << hi.x << ", " << hi.y << "]";
      EXPECT_TRUE(frameWall || hi.y <= kHudBottom) << o.PathName() << " reaches into the HUD band, up to y = " << hi.y;
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelsPlay, ::testing::ValuesIn(LevelFilesPresent()),
                         [](const ::testing::TestParamInfo<int>& info) { return "Level" + std::to_string(info.param); });

// The game scene's table of level types agrees with the levels, and each of
// the first two groups of five shows all four objective icons.
TEST(LevelsTable, FirstTenTypesFollowTheTeachingOrder) {
  LevelInScene s(1);
  ASSERT_TRUE(s.loaded()) << s.error();
  auto* lm = pinfall::LevelManager::_instance.get();
  ASSERT_NE(lm, nullptr);
  ASSERT_GE(lm->levelTypeLst.size(), size_t(kLevels));
  for (int i = 0; i < kLevels; ++i) EXPECT_EQ(int(lm->levelTypeLst[i]), int(kTypes[i])) << "level " << i + 1;
  for (int group = 0; group < 2; ++group) {
    std::set<int> icons;
    for (int i = 0; i < 5; ++i) icons.insert(int(lm->levelTypeLst[group * 5 + i]));
    EXPECT_EQ(icons.size(), 4u) << "levels " << group * 5 + 1 << " to " << group * 5 + 5;
  }
}

}  // namespace
