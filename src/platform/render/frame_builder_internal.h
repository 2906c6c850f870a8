// Private to the frame builder's files: colour and hash helpers shared by
// the world, character, effect and UI drawing.
#pragma once
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>
#include "platform/core/text_hash.h"
#include "platform/render/frame_builder.h"

namespace pf::frame_detail {

constexpr float kPi = 3.14159265358979f;

inline Color Mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
inline Color Alpha(Color c, float k) { return {c.r, c.g, c.b, c.a * k}; }
inline Color Shade(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
inline Color Lighten(Color c, float k) { return {c.r + (1 - c.r) * k, c.g + (1 - c.g) * k, c.b + (1 - c.b) * k, c.a}; }

inline float Rand01(uint32_t seed) { return float(Hash(seed) & 0xFFFFFF) / float(0xFFFFFF); }

inline void RectPoints(Vec2 c, Vec2 size, std::vector<Vec2>& out) {
  float hw = size.x * 0.5f, hh = size.y * 0.5f;
  out = {{c.x - hw, c.y - hh}, {c.x + hw, c.y - hh}, {c.x + hw, c.y + hh}, {c.x - hw, c.y + hh}};
}

// Half plane that keeps the part of a unit box left of `fill` (0..1).
inline void FillHalfPlane(const Affine2& m, Vec2 size, float fill, Vec2& n, float& d) {
  float cut = -size.x * 0.5f + size.x * fill;
  Vec2 p = m({cut, 0});
  Vec2 along = m.Linear({0, 1});
  Vec2 across = m.Linear({1, 0});
  n = Vec2{along.y, -along.x}.Normalized();
  if (n.x * across.x + n.y * across.y < 0) n = -n;
  d = n.x * p.x + n.y * p.y;
}

}  // namespace pf::frame_detail
