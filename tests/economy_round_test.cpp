// The economy of a round: what a cleared round credits, coin sums at the top
// of the range.
#include <limits>
#include "rounds_support.h"

using namespace roundstest;
using LT = pinfall::LevelManager::LEVEL_TYPE;

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// A balance near the top of the range saturates on the next credit, both
// for collected coins and for the clear bonus, and the stored value follows.
TEST(EconomyRound, ABalanceNearTheTopSaturates) {
  Round r({{"StartGame", 1}, {"Coin", kMax - 10}, {"Life", 3}, {"LockLevel", 1}, {"CurrentLevel", 1}});
  std::vector<LT> types(75, LT::PRINCESS);
  r.Load(&types);
  r.Frames(1);
  r.gm()->AddCoin(7);
  EXPECT_EQ(r.gm()->currentCoin, kMax - 3);
  r.gm()->GameWin();
  EXPECT_EQ(r.gm()->currentCoin, kMax);
  EXPECT_EQ(r.Pref("Coin"), kMax);
}

}  // namespace
