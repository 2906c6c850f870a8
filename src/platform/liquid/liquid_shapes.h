// Distances and sweeps of a point against the rigid world's shapes, as the
// liquid needs them: a drop is a point with a radius, kept that far outside
// every solid shape, and its centre never crosses a surface.
#pragma once
#include "platform/physics/world_shapes.h"

namespace pf {

// Signed distance from `p` to the shape's surface (negative inside) and the
// outward normal there. `side` breaks the tie for a point on a segment: the
// normal points towards it.
float ShapeDistance(const WorldShape& s, Vec2 p, Vec2 side, Vec2* normal);

// First point where the path p0 -> p1 enters the shape, as a fraction of the
// path, with the surface normal there. False when the path does not enter
// it (also when p0 is already inside).
bool ShapeSweep(const WorldShape& s, Vec2 p0, Vec2 p1, float* fraction, Vec2* normal);

inline float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

}  // namespace pf
