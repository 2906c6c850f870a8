#include "platform/core/float_text.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace pf {

namespace {

// printf rounds correctly on the platforms we build for, so the first
// precision whose text reads back as `f` gives the shortest such text.
std::string Shortest(float f, const char* format, int from, int to) {
  if (!std::isfinite(f)) return std::isnan(f) ? "nan" : (f < 0 ? "-inf" : "inf");
  char buf[80];
  for (int p = from; p <= to; ++p) {
    std::snprintf(buf, sizeof buf, format, p, double(f));
    if (std::strtof(buf, nullptr) == f) break;
  }
  return buf;
}

}  // namespace

std::string ShortestFloatText(float f) { return Shortest(f, "%.*g", 1, 9); }

// Nine significant digits always round-trip; the smallest floats need 45
// decimals to show them, and 50 leaves room.
std::string ShortestFixedFloatText(float f) { return Shortest(f, "%.*f", 0, 50); }

}  // namespace pf
