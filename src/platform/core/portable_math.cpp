#include "platform/core/portable_math.h"
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>

namespace pf {

namespace {

// pi/2 split in three parts so that k * part is exact for the k we meet:
// the first two parts have their low bits zero.
constexpr double kPio2Hi = 1.57079632673412561417e+00;   // first 33 bits
constexpr double kPio2Mid = 6.07710050630396597660e-11;  // next 33 bits
constexpr double kPio2Lo = 2.02226624879595063154e-21;   // the rest
constexpr double kTwoOverPi = 6.36619772367581382433e-01;
constexpr double kPi = 3.14159265358979311600e+00;
constexpr double kPio2 = 1.57079632679489655800e+00;

// Taylor terms 1/n! with alternating signs, for |r| <= pi/4. The first term
// left out is below 2^-55 of the result, far under float's half unit.
constexpr double kSin[] = {-1.0 / 6, 1.0 / 120, -1.0 / 5040, 1.0 / 362880, -1.0 / 39916800, 1.0 / 6227020800.0,
                           -1.0 / 1307674368000.0, 1.0 / 355687428096000.0};
constexpr double kCos[] = {-1.0 / 2, 1.0 / 24, -1.0 / 720, 1.0 / 40320, -1.0 / 3628800, 1.0 / 479001600,
                           -1.0 / 87178291200.0, 1.0 / 20922789888000.0, -1.0 / 6402373705728000.0};

double SinKernel(double r) {
  double z = r * r, p = 0;
  for (int i = int(std::size(kSin)) - 1; i >= 0; --i) p = p * z + kSin[i];
  return r + r * z * p;
}

double CosKernel(double r) {
  double z = r * r, p = 0;
  for (int i = int(std::size(kCos)) - 1; i >= 0; --i) p = p * z + kCos[i];
  return 1.0 + z * p;
}

// r = x - k * pi/2 with |r| <= pi/4 (a hair more at the edges), quadrant k mod 4.
// Exact enough for |x| < 2^28; beyond that game angles never go, and the
// answer, though less accurate, is still the same on every platform.
double Reduce(double x, int& quadrant) {
  double k = std::nearbyint(x * kTwoOverPi);
  if (std::fabs(k) > 268435456.0) {
    double t = std::fmod(x, 4 * kPio2);  // fmod is exact in IEEE arithmetic
    k = std::nearbyint(t * kTwoOverPi);
    x = t;
  }
  quadrant = int(int64_t(k) & 3);
  return ((x - k * kPio2Hi) - k * kPio2Mid) - k * kPio2Lo;
}

// atan for 0 <= t <= tan(pi/12): an alternating series, terms to t^29.
double AtanSmall(double t) {
  double z = t * t, p = 0;
  for (int n = 14; n >= 1; --n) p = p * z + ((n & 1) ? -1.0 : 1.0) / double(2 * n + 1);
  return t + t * z * p;
}

// atan for t >= 0, in double.
double AtanPositive(double t) {
  bool inverted = t > 1.0;
  if (inverted) t = 1.0 / t;
  double base = 0;
  constexpr double kTanPi12 = 0.26794919243112270;  // 2 - sqrt(3)
  if (t > kTanPi12) {
    // atan(t) = pi/6 + atan((t*sqrt3 - 1) / (t + sqrt3))
    const double s3 = std::sqrt(3.0);
    t = (t * s3 - 1.0) / (t + s3);
    base = kPi / 6;
  }
  double a = base + AtanSmall(t);
  return inverted ? kPio2 - a : a;
}

double AtanDouble(double t) {
  if (std::isnan(t)) return t;
  if (std::isinf(t)) return t > 0 ? kPio2 : -kPio2;
  return t < 0 ? -AtanPositive(-t) : AtanPositive(t);
}

}  // namespace

void SinCos(float xf, float& sn, float& cs) {
  if (!std::isfinite(xf)) {
    sn = cs = std::numeric_limits<float>::quiet_NaN();
    return;
  }
  if (xf == 0.0f) {  // keeps the sign of zero
    sn = xf;
    cs = 1.0f;
    return;
  }
  // A body's angle is asked for again and again (Box2D turns it into a
  // rotation several times a step, and a body at rest keeps it): the last
  // answers are kept. Zero never gets here, so an empty entry never matches.
  struct Answer {
    uint32_t bits;
    float sn, cs;
  };
  thread_local Answer answers[64] = {};
  uint32_t bits;
  std::memcpy(&bits, &xf, sizeof bits);
  Answer& kept = answers[(bits ^ (bits >> 9) ^ (bits >> 18)) & 63u];
  if (kept.bits == bits) {
    sn = kept.sn;
    cs = kept.cs;
    return;
  }
  int q = 0;
  double r = Reduce(double(xf), q);
  double s = SinKernel(r), c = CosKernel(r);
  switch (q) {
    case 0: sn = float(s), cs = float(c); break;
    case 1: sn = float(c), cs = float(-s); break;
    case 2: sn = float(-s), cs = float(-c); break;
    default: sn = float(-c), cs = float(s); break;
  }
  kept = {bits, sn, cs};
}

float Sin(float x) {
  float s, c;
  SinCos(x, s, c);
  return s;
}

float Cos(float x) {
  float s, c;
  SinCos(x, s, c);
  return c;
}

float Atan(float x) {
  if (x == 0.0f) return x;
  return float(AtanDouble(double(x)));
}

float Atan2(float yf, float xf) {
  if (std::isnan(yf) || std::isnan(xf)) return yf + xf;
  double y = yf, x = xf;
  bool yNeg = std::signbit(yf), xNeg = std::signbit(xf);
  double a;
  if (yf == 0.0f) {
    a = xNeg ? kPi : 0.0;
  } else if (xf == 0.0f) {
    a = kPio2;
  } else if (std::isinf(yf) && std::isinf(xf)) {
    a = xNeg ? 3 * kPi / 4 : kPi / 4;
  } else if (std::isinf(yf)) {
    a = kPio2;
  } else if (std::isinf(xf)) {
    a = xNeg ? kPi : 0.0;
  } else {
    // y/x of two floats in double: exact to 2^-53, far inside float's error.
    a = AtanPositive(std::fabs(y / x));
    if (xNeg) a = kPi - a;
  }
  float r = float(a);
  return yNeg ? -r : r;
}

float Exp(float xf) {
  if (std::isnan(xf)) return xf;
  if (xf > 88.8f) return std::numeric_limits<float>::infinity();
  if (xf < -104.0f) return 0.0f;
  constexpr double kLn2Hi = 6.93147180369123816490e-01;  // low bits zero
  constexpr double kLn2Lo = 1.90821492927058770002e-10;
  constexpr double kInvLn2 = 1.44269504088896338700e+00;
  double x = xf;
  double k = std::nearbyint(x * kInvLn2);
  double r = (x - k * kLn2Hi) - k * kLn2Lo;  // |r| <= ln2/2
  double p = 0;
  for (int n = 14; n >= 1; --n) p = 1.0 + p * r / double(n);
  return float(std::ldexp(p, int(k)));  // scaling by a power of two is exact
}

}  // namespace pf

// The C library's float functions, replaced by the ones above for everything
// linked with the engine (Box2D included). The compilers' own knowledge of
// these names only folds constants, which the game never passes.
extern "C" {
float sinf(float x) { return pf::Sin(x); }
float cosf(float x) { return pf::Cos(x); }
void sincosf(float x, float* s, float* c) { pf::SinCos(x, *s, *c); }
float atanf(float x) { return pf::Atan(x); }
float atan2f(float y, float x) { return pf::Atan2(y, x); }
float expf(float x) { return pf::Exp(x); }
}
