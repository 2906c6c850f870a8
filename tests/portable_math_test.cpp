// The portable maths against long double references: never more than one unit
// in the last place off, almost always the correctly rounded float, and the
// C library's names really reach it (Box2D calls them).
#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include "platform/core/float_text.h"
#include "platform/core/portable_math.h"

// Checks pf's sine, cosine, arctangent and exponential, then the float-to-text functions. Sweep
// feeds sampled inputs to a function and its long double reference, and UlpsApart measures the gap
// by ranking both results through Ordered. Special values such as signed zeros and infinities get
// exact cases of their own. Declaring sinf and sincosf here lets the replacement test call
// whichever definitions the program links.
extern "C" float sinf(float);
extern "C" void sincosf(float, float*, float*);

namespace {

// Maps a float to an integer that rises with its value, so neighbouring floats differ by 1.
// Negative patterns are sign and magnitude, hence the mask and negation: both zeros give 0, and
// the smallest subnormals give 1 and -1.
int64_t Ordered(float f) {
  int32_t i;
  std::memcpy(&i, &f, sizeof i);
  return i < 0 ? -int64_t(i & 0x7fffffff) : int64_t(i);
}

int64_t UlpsApart(float a, float b) { return std::llabs(Ordered(a) - Ordered(b)); }

// Every float in [-lim, lim] at a stride through the bit patterns, so small
// angles, quarter turns and the far ends all come up.
template <class F, class R>
void Sweep(const char* name, float lim, F f, R ref) {
  int far = 0, off = 0, n = 0;
  // The odd stride varies the low mantissa bits too. Positive patterns rise with their value, so
  // the first one past lim ends the sweep.
  for (uint32_t bits = 0; bits < 0x7f800000u; bits += 4099) {
    float x;
    std::memcpy(&x, &bits, sizeof x);
    if (x > lim) break;
    for (float v : {x, -x}) {
      float want = float(ref((long double)v)), got = f(v);
      int64_t d = UlpsApart(got, want);
      if (d > 1) ++far;
      if (d != 0) ++off;
      ++n;
      // Prints only the first two misses; the d > 1 test stops later good values from being
      // reported while far is still 1 or 2.
      if (far && far < 3 && d > 1) ADD_FAILURE() << name << "(" << v << ") = " << got << ", want " << want;
    }
  }
  EXPECT_EQ(far, 0) << name;
  // For n = 500000 this allows at most 500 results that are not correctly rounded.
  EXPECT_LT(off, n / 1000 + 1) << name << ": " << off << " of " << n << " not correctly rounded";
}

TEST(PortableMath, CloseToTheTrueValues) {
  Sweep("Sin", 1e4f, pf::Sin, [](long double x) { return sinl(x); });
  Sweep("Cos", 1e4f, pf::Cos, [](long double x) { return cosl(x); });
  Sweep("Atan", 1e30f, pf::Atan, [](long double x) { return atanl(x); });
  // e^88 is about 1.7e38, still below the largest float, while e^-88 is already subnormal.
  Sweep("Exp", 88.0f, pf::Exp, [](long double x) { return expl(x); });
  for (float y : {-3.5f, -1.0f, -1e-20f, 1e-20f, 0.25f, 7.0f})
    Sweep("Atan2", 1e6f, [y](float x) { return pf::Atan2(y, x); },
          [y](long double x) { return atan2l((long double)y, x); });
}

TEST(PortableMath, EdgeValues) {
  const float inf = std::numeric_limits<float>::infinity(), pi = 3.14159265f;
  struct Case { float y, x, want; } atan2Cases[] = {
      {0.0f, 1.0f, 0.0f}, {-0.0f, 1.0f, -0.0f}, {0.0f, -1.0f, pi}, {-0.0f, -1.0f, -pi},
      {0.0f, -0.0f, pi}, {1.0f, 0.0f, pi / 2}, {-1.0f, 0.0f, -pi / 2}, {1.0f, 1.0f, pi / 4},
      {1.0f, -1.0f, 3 * pi / 4}, {-1.0f, -1.0f, -3 * pi / 4}, {inf, inf, pi / 4}, {inf, -inf, 3 * pi / 4},
      {1.0f, inf, 0.0f}, {1.0f, -inf, pi}, {-inf, 2.0f, -pi / 2}};
  for (auto c : atan2Cases) {
    float got = pf::Atan2(c.y, c.x);
    EXPECT_EQ(got, c.want) << "Atan2(" << c.y << ", " << c.x << ")";
    // 0.0f equals -0.0f, so only the sign bit tells them apart.
    EXPECT_EQ(std::signbit(got), std::signbit(c.want)) << "Atan2(" << c.y << ", " << c.x << ")";
  }
  EXPECT_TRUE(std::signbit(pf::Sin(-0.0f)));
  EXPECT_EQ(pf::Cos(0.0f), 1.0f);
  EXPECT_TRUE(std::isnan(pf::Sin(inf)));
  EXPECT_TRUE(std::isnan(pf::Cos(std::nanf(""))));
  EXPECT_EQ(pf::Atan(inf), float(pi / 2));
  EXPECT_EQ(pf::Exp(0.0f), 1.0f);
  EXPECT_EQ(pf::Exp(-200.0f), 0.0f);
  EXPECT_EQ(pf::Exp(100.0f), inf);
  // 1e20f is not exactly 1e20, so the angles differ and the bound is loose. It still rejects
  // infinity, which ranks 1,073,741,824 above 1.0f.
  EXPECT_LE(UlpsApart(pf::Sin(1e20f), float(sinl(1e20L))), 1'000'000'000) << "huge angles stay finite";
}

TEST(PortableMath, ReplacesTheCLibraryNames) {
  // volatile keeps the compiler from working out sinf(x) itself, so the linked function really
  // runs.
  volatile float x = 0.7853982f;
  EXPECT_EQ(sinf(x), pf::Sin(x));
  float s = 0, c = 0;
  sincosf(x, &s, &c);
  EXPECT_EQ(s, pf::Sin(x));
  EXPECT_EQ(c, pf::Cos(x));
}

TEST(FloatText, ShortestTextReadsBackTheSameFloat) {
  struct Case { float f; const char* general; const char* fixed; } cases[] = {
      {0.1f, "0.1", "0.1"}, {3.5f, "3.5", "3.5"}, {12.25f, "12.25", "12.25"}, {-2.0f, "-2", "-2"},
      {1e-7f, "1e-07", "0.0000001"}, {16777216.0f, "16777216", "16777216"}, {0.0f, "0", "0"},
      {123456.79f, "123456.79", "123456.79"}};
  for (auto c : cases) {
    EXPECT_EQ(pf::ShortestFloatText(c.f), c.general);
    EXPECT_EQ(pf::ShortestFixedFloatText(c.f), c.fixed);
  }
  // The extremes and a repeating fraction must survive strtof exactly in both notations.
  for (float f : {std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(), 1.0f / 3.0f}) {
    EXPECT_EQ(std::strtof(pf::ShortestFloatText(f).c_str(), nullptr), f);
    EXPECT_EQ(std::strtof(pf::ShortestFixedFloatText(f).c_str(), nullptr), f);
  }
  EXPECT_EQ(pf::ShortestFloatText(std::numeric_limits<float>::infinity()), "inf");
}

}  // namespace
