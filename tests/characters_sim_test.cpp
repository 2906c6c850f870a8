// A character fixture run through the game's own command line, as the lead's
// tools run levels: the trace shows what the hero's skeleton plays.
#include <array>
#include <cstdio>
#include <memory>
#include "characters_harness.h"

namespace {

// Error output is merged into the result, so a stray message there reaches the caller's line
// parser. The unique_ptr runs pclose on return, and a failed popen gives an empty string.
std::string RunSim(const std::string& args) {
  std::string cmd = std::string(PINFALL_EXE) + " sim " + args + " 2>&1";
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  if (!p) return out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p.get())) > 0) out.append(buf.data(), n);
  return out;
}

TEST(CharactersSim, BareWalkToTheCoin) {
  std::string file = std::string(PINFALL_FIXTURE_DIR) + "/characters/walk_to_coin.json";
  std::string out = RunSim("--level-file \"" + file + "\" --bare --time 8 --snapshot 7.9 --snapshot-of Hero");
  std::vector<pf::Json> anims;
  bool snapshot = false, problems = false;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    std::string line = out.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // A last line without a newline moves start to the end of the text, which finishes the loop
    // after that line is handled.
    start = end == std::string::npos ? out.size() : end + 1;
    // With exceptions off, bad input comes back as a discarded value, so the next check can show
    // the offending line.
    pf::Json e = pf::Json::parse(line, nullptr, false);
    ASSERT_FALSE(e.is_discarded()) << line;
    std::string ev = e.value("ev", "");
    if (ev == "anim" && e.value("path", "").find("/Hero/") != std::string::npos) anims.push_back(e);
    if (ev == "log" || ev == "error") problems = true;
    if (ev == "snapshot") {
      snapshot = true;
      auto& hero = e["objects"][0]["components"]["Hero"];
      EXPECT_EQ(hero["state"], "Win");
      EXPECT_EQ(hero["_isWin"], true);
      EXPECT_EQ(hero["_target"], "Coin");
    }
  }
  EXPECT_FALSE(problems) << out;
  EXPECT_TRUE(snapshot);
  // This must stop the test on a mismatch, because the checks below index three entries. The order
  // is idle, run, win.
  ASSERT_EQ(anims.size(), 3u) << out;
  EXPECT_EQ(anims[0]["name"], "idle");
  EXPECT_EQ(anims[1]["name"], "run");
  EXPECT_EQ(anims[2]["name"], "win");
  EXPECT_NEAR(anims[1]["t"].get<double>(), 2.0, 0.05);  // he sets off at the first check
}

}  // namespace
