// Saves that survive bad values: only a missing "StartGame" is a first run,
// an unreadable or out-of-range value is repaired alone (and logged once),
// and coin sums saturate.
#include <fstream>
#include <limits>
#include "frontend/home_manager.h"
#include "frontend_support.h"
#include "rounds/progress.h"

namespace {

using namespace frontendtest;

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

struct EconomySave : FrontendFixture {
  // A save file as the player's device holds it, read through the real store.
  void UseSaveFile(const std::string& json) {
    path = (data.path / "prefs.json").string();
    std::ofstream(path) << json;
    store = std::make_unique<pf::FilePrefStore>(path, [this](const std::string& l) { engine->log().Write(l); });
    engine->SetPrefs(store.get());
    engine->prefs().onWrite = [this](const std::string& k, int32_t v) {
      engine->Trace({{"ev", "pref"}, {"key", k}, {"value", v}});
    };
  }
  std::vector<std::string> ProgressLines() const {
    std::vector<std::string> out;
    for (auto& l : LogLines())
      if (l.rfind("progress: ", 0) == 0) out.push_back(l);
    return out;
  }
  std::string path;
  std::unique_ptr<pf::FilePrefStore> store;
};

// Each bad value of a save, opened on the home screen: the value is read as
// the nearest sound one, logged once, and every other key is kept.
TEST_F(EconomySave, BadValuesAreRepairedAloneAndLoggedOnce) {
  const char* kept = R"("Coin": 750, "Life": 1, "LockLevel": 9, "Music": 0, "Sound": 1, "Vir": 1, "CurrentLevel": 4)";
  struct Case {
    std::string entry;  // replaces or adds one key
    const char* key;
    int32_t expected;
    const char* line;
  };
  const Case cases[] = {
      {R"("StartGame": "1")", "StartGame", 1, "progress: \"StartGame\" could not be read; reset to 1"},
      {R"("StartGame": 0)", "StartGame", 1, "progress: \"StartGame\" 0 is out of range (1 to 1); read as 1"},
      {R"("LockLevel": "9")", "LockLevel", 1, "progress: \"LockLevel\" could not be read; reset to 1"},
      {R"("LockLevel": 0)", "LockLevel", 1, "progress: \"LockLevel\" 0 is out of range (1 to 76); read as 1"},
      {R"("LockLevel": 500)", "LockLevel", 76, "progress: \"LockLevel\" 500 is out of range (1 to 76); read as 76"},
      {R"("Life": -1)", "Life", 0, "progress: \"Life\" -1 is out of range (0 to 3); read as 0"},
      {R"("Life": 7)", "Life", 3, "progress: \"Life\" 7 is out of range (0 to 3); read as 3"},
      {R"("Coin": -40)", "Coin", 0, "progress: \"Coin\" -40 is out of range (0 and up); read as 0"},
      {R"("CurrentLevel": 0)", "CurrentLevel", 1, "progress: \"CurrentLevel\" 0 is out of range (1 to 76); read as 1"},
      {R"("CurrentLevel": 99)", "CurrentLevel", 76, "progress: \"CurrentLevel\" 99 is out of range (1 to 76); read as 76"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    TearDown();
    SetUp();
    // JSON keeps the last of two equal keys: the case's entry wins.
    std::string json = std::string("{\"StartGame\": 1, ") + kept + ", " + c.entry + "}";
    UseSaveFile(json);
    OpenHome();
    EXPECT_EQ(engine->prefs().GetInt(c.key), c.expected);
    EXPECT_EQ(ProgressLines(), std::vector<std::string>{c.line});
    // Nothing else was touched: not a first run.
    std::map<std::string, int32_t> want = {{"StartGame", 1}, {"Coin", 750}, {"Life", 1}, {"LockLevel", 9},
                                           {"Music", 0},     {"Sound", 1},  {"Vir", 1},  {"CurrentLevel", 4}};
    want[c.key] = c.expected;
    for (auto& [k, v] : want) EXPECT_EQ(engine->prefs().GetInt(k), v) << k;
    // A second visit finds nothing to repair.
    trace.events.clear();
    OpenHome();
    EXPECT_TRUE(ProgressLines().empty());
  }
}

// A missing marker is still a first run; a fresh store gets no repairs.
TEST_F(EconomySave, OnlyAMissingStartGameIsAFirstRun) {
  UseSaveFile(R"({"Coin": 750, "Life": 1, "LockLevel": 9})");
  OpenHome();
  EXPECT_EQ(engine->prefs().GetInt("Coin"), 200);
  EXPECT_EQ(engine->prefs().GetInt("Life"), 3);
  EXPECT_EQ(engine->prefs().GetInt("LockLevel"), 1);
  EXPECT_TRUE(ProgressLines().empty());
}

TEST(EconomyCoins, SumsSaturateInsteadOfWrapping) {
  struct Case {
    int32_t balance;
    int64_t add;
    int32_t expected;
  };
  const Case cases[] = {{200, 80, 280}, {kMax - 10, 80, kMax}, {kMax, kMax, kMax}, {30, -500, 0}, {0, 0, 0}};
  for (auto& c : cases) EXPECT_EQ(pinfall::AddCoins(c.balance, c.add), c.expected) << c.balance << " + " << c.add;
}

}  // namespace
