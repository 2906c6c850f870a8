/*
 * Measures how far a point lies from a circle, segment or convex polygon, and finds where a
 * straight path first enters one. The two treat the radius differently: ShapeDistance subtracts it
 * for each kind, while ShapeSweep uses it for circles alone and tests segments and polygons as
 * bare outlines. Constrain and CollideOne sweep first to stop the centre at a surface, then push
 * it out by distance, since a distance cannot tell that a thin segment was crossed.
 */
#include "platform/liquid/liquid_shapes.h"
#include <cmath>

namespace pf {

namespace {

Vec2 ClosestOnSegment(Vec2 a, Vec2 b, Vec2 p) {
  Vec2 ab = b - a;
  float len2 = Dot(ab, ab);
  // A segment of almost no length counts as its first point, which also avoids dividing by zero.
  if (len2 <= 1e-12f) return a;
  float t = Dot(p - a, ab) / len2;
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  return a + ab * t;
}

// Normal of segment a-b on the side of `toward`.
Vec2 SideNormal(Vec2 a, Vec2 b, Vec2 toward) {
  Vec2 e = (b - a).Normalized();
  Vec2 n{-e.y, e.x};
  return Dot(n, toward - a) >= 0 ? n : -n;
}

}  // namespace

float ShapeDistance(const WorldShape& s, Vec2 p, Vec2 side, Vec2* normal) {
  switch (s.kind) {
    case WorldShape::Kind::Circle: {
      Vec2 d = p - s.v[0];
      float len = d.Length();
      *normal = len > 1e-7f ? d / len : Vec2{0, 1};
      return len - s.radius;
    }
    case WorldShape::Kind::Segment: {
      Vec2 c = ClosestOnSegment(s.v[0], s.v[1], p);
      Vec2 d = p - c;
      float len = d.Length();
      *normal = len > 1e-6f ? d / len : SideNormal(s.v[0], s.v[1], side);
      return len - s.radius;
    }
    case WorldShape::Kind::Polygon: {
      // Inside, separations are negative, so the largest marks the nearest face: of -0.1 and -0.4,
      // -0.1 wins.
      float best = -1e30f;
      int face = 0;
      for (int i = 0; i < s.count; ++i) {
        float sep = Dot(s.n[i], p - s.v[i]);
        if (sep > best) {
          best = sep;
          face = i;
        }
      }
      if (best <= 0) {  // inside the core: out through the nearest face
        *normal = s.n[face];
        return best - s.radius;
      }
      // Past a corner, face separation falls short: 3 beyond one side of a square and 4 beyond the
      // next gives 4, yet the corner is 5 away.
      float dmin = 1e30f;
      Vec2 cmin = p;
      for (int i = 0; i < s.count; ++i) {
        Vec2 c = ClosestOnSegment(s.v[i], s.v[(i + 1) % s.count], p);
        Vec2 d = p - c;
        float d2 = Dot(d, d);
        if (d2 < dmin) {
          dmin = d2;
          cmin = c;
        }
      }
      float len = std::sqrt(dmin);
      *normal = len > 1e-7f ? (p - cmin) / len : s.n[face];
      return len - s.radius;
    }
  }
  *normal = {0, 1};
  return 1e30f;
}

bool ShapeSweep(const WorldShape& s, Vec2 p0, Vec2 p1, float* fraction, Vec2* normal) {
  Vec2 d = p1 - p0;
  switch (s.kind) {
    case WorldShape::Kind::Circle: {
      Vec2 m = p0 - s.v[0];
      float c = Dot(m, m) - s.radius * s.radius;
      if (c <= 0) return false;  // starts inside
      float a = Dot(d, d);
      if (a <= 1e-14f) return false;
      float b = Dot(m, d);
      float disc = b * b - a * c;
      if (b >= 0 || disc < 0) return false;
      // The smaller root is the entry. From m = (-3, 0) with radius 1 and d = (4, 0): a = 16, b =
      // -12, disc = 16, t = 0.5.
      float t = (-b - std::sqrt(disc)) / a;
      if (t < 0 || t > 1) return false;
      *fraction = t;
      *normal = (m + d * t).Normalized();
      return true;
    }
    case WorldShape::Kind::Segment: {
      Vec2 e = s.v[1] - s.v[0];
      float den = Cross(d, e);
      if (std::fabs(den) < 1e-12f) return false;  // parallel
      Vec2 w = s.v[0] - p0;
      float t = Cross(w, e) / den;  // along the path
      float u = Cross(w, d) / den;  // along the segment
      if (t < 0 || t > 1 || u < 0 || u > 1) return false;
      *fraction = t;
      *normal = SideNormal(s.v[0], s.v[1], p0);
      return true;
    }
    case WorldShape::Kind::Polygon: {
      // The part of the path inside all faces so far; once it is empty, the path misses.
      float lower = 0, upper = 1;
      int index = -1;
      for (int i = 0; i < s.count; ++i) {
        float num = Dot(s.n[i], s.v[i] - p0);
        float den = Dot(s.n[i], d);
        if (den == 0) {
          if (num < 0) return false;
        } else if (den < 0 && num < lower * den) {
          lower = num / den;
          index = i;
        } else if (den > 0 && num < upper * den) {
          upper = num / den;
        }
        if (upper < lower) return false;
      }
      // No face was entered from outside, so the path starts inside or on the outline.
      if (index < 0) return false;
      *fraction = lower;
      *normal = s.n[index];
      return true;
    }
  }
  return false;
}

}  // namespace pf
