/*
 * Expands one 64-bit seed into four state words and turns them into integer and float draws. Each
 * draw rewrites that shared state, so the order of calls decides the values.
 */
#include "platform/core/random.h"

namespace pf {

// Advances x in place, so repeated calls from Seed give four different words. The mixing is
// one-to-one, so they cannot all be zero, a state NextU64 could never leave.
static uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

void Random::Seed(uint64_t seed) {
  for (auto& s : s_) s = SplitMix(seed);
}

// xoshiro256**
uint64_t Random::NextU64() {
  auto rotl = [](uint64_t x, int k) { return (x << k) | (x >> (64 - k)); };
  uint64_t result = rotl(s_[1] * 5, 7) * 9;
  uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = rotl(s_[3], 45);
  return result;
}

int32_t Random::Range(int32_t lo, int32_t hi) {
  if (hi <= lo) return lo;
  // Widened before subtracting, since INT32_MIN to INT32_MAX spans 4294967295, which overflows
  // int32_t.
  uint64_t span = uint64_t(int64_t(hi) - int64_t(lo));
  // Rejection keeps every value equally likely.
  uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  uint64_t v;
  do { v = NextU64(); } while (v >= limit);
  return int32_t(int64_t(lo) + int64_t(v % span));
}

float Random::Range(float lo, float hi) {
  // 24 random bits over [0, 2^24] inclusive, so both bounds can come up.
  uint64_t v = NextU64() >> 40;             // 0 .. 2^24 - 1
  double u = double(v) / double((1u << 24) - 1);  // 0 .. 1 inclusive
  return float(lo + (double(hi) - lo) * u);
}

}  // namespace pf
