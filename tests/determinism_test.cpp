// A real level played twice in two processes gives the same trace, byte for
// byte: nothing in the game may depend on addresses, wall time or threads.
#include <gtest/gtest.h>
#include <cstdio>
#include <string>

namespace {

std::string RunSim(const std::string& args) {
  std::string cmd = std::string("\"") + PINFALL_EXE + "\" sim --content \"" + PINFALL_CONTENT_DIR + "\" " + args + " 2>/dev/null";
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

}  // namespace

TEST(Determinism, ALevelWithLiquidsCharactersAndAdsReplaysIdentically) {
  for (int level : {9, 10}) {
    std::string args = "--level " + std::to_string(level) + " --seed 3 --script \"" + PINFALL_CONTENT_DIR +
                       "/levels/solutions/Level " + std::to_string(level) +
                       ".solution\" --until-decided --after 2.5 --time 40 --snapshot 2,6 --snapshot-of Hero,Coin";
    std::string a = RunSim(args), b = RunSim(args);
    ASSERT_GT(a.size(), 1000u) << "level " << level;
    EXPECT_NE(a.find("\"outcome\""), std::string::npos);
    EXPECT_EQ(a, b) << "level " << level;
  }
}
