// Small text and hash helpers shared by the renderer and the content
// readers: ASCII lower case (content names compare without case) and a
// cheap integer mix for noise and particle seeds, the same on every
// platform.
#pragma once
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

namespace pf {

inline std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

inline uint32_t Hash(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

}  // namespace pf
