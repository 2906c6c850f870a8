// The one seeded random source of a run. Its own generator and its own
// distributions, so the draws are the same on every standard library.
#pragma once
#include <cstdint>

namespace pf {

class Random {
 public:
  explicit Random(uint64_t seed = 1) { Seed(seed); }
  void Seed(uint64_t seed);
  uint64_t NextU64();
  // Uniform integer in [minInclusive, maxExclusive); min when the range is empty.
  int32_t Range(int32_t minInclusive, int32_t maxExclusive);
  // Uniform real in [minInclusive, maxInclusive].
  float Range(float minInclusive, float maxInclusive);

 private:
  uint64_t s_[4];
};

}  // namespace pf
