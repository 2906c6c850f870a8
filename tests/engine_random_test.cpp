// The shared random source: seeded, even, and within its bounds.
#include <gtest/gtest.h>
#include <array>
#include "platform/core/random.h"

TEST(EngineRandom, IntegersStayInTheHalfOpenRangeAndComeUpEvenly) {
  pf::Random r(42);
  std::array<int, 20> counts{};
  for (int i = 0; i < 200000; ++i) {
    int v = r.Range(0, 20);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 20);
    ++counts[size_t(v)];
  }
  // 200000 draws over 20 values make 10000 each. The expected spread is about 97, so 500 is wide,
  // and the fixed seed makes the counts repeat.
  for (int c : counts) EXPECT_NEAR(c, 10000, 500);
  EXPECT_EQ(r.Range(5, 5), 5);  // an empty range gives its lower bound
  EXPECT_EQ(r.Range(-3, -2), -3);
}

TEST(EngineRandom, RealsCoverTheClosedRangeAndTheSameSeedRepeats) {
  pf::Random a(7), b(7);
  // Start beyond the opposite ends of the range, so the first draw replaces both.
  float lo = 1, hi = -1;
  for (int i = 0; i < 100000; ++i) {
    float v = a.Range(-0.25f, 0.25f);
    ASSERT_EQ(v, b.Range(-0.25f, 0.25f));
    ASSERT_GE(v, -0.25f);
    ASSERT_LE(v, 0.25f);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // About 200 of the 100000 draws should fall within 0.001 of each end.
  EXPECT_LT(lo, -0.249f);
  EXPECT_GT(hi, 0.249f);
  pf::Random c(8);
  EXPECT_NE(c.NextU64(), pf::Random(7).NextU64());
}
