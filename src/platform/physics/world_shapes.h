// What a solver beside the rigid bodies (the liquid) sees of the rigid
// world: the colliders in a box as plain world-space shapes, the state of
// the bodies they sit on, and impulses back onto those bodies. Nothing here
// names the rigid-body library, so such a solver depends on this engine's
// physics only.
#pragma once
#include <cstdint>
#include <vector>
#include "platform/core/math.h"
#include "platform/physics/physics.h"

namespace pf {

struct WorldShape {
  enum class Kind : uint8_t { Circle, Polygon, Segment };
  static constexpr int kMaxVertices = 8;
  Kind kind = Kind::Circle;
  Collider2D* collider = nullptr;
  Rigidbody2D* body = nullptr;  // the body the collider sits on
  ObjectId bodyObject;          // that body's object: an identity that outlives a reused address
  BodyType bodyType = BodyType::Static;
  int layer = 0;
  float friction = 0;
  // World space at the body's current place. Circle: centre v[0] and
  // radius. Polygon: convex, counter-clockwise, with outward face normals
  // and a rounding radius. Segment: v[0]-v[1], solid from both sides.
  Vec2 v[kMaxVertices];
  Vec2 n[kMaxVertices];
  int count = 0;
  float radius = 0;
  Vec2 lo, hi;  // bounds, radius included
};

// Where a body is and how it moves.
struct BodyState {
  Vec2 position;      // origin of the body
  float cosA = 1, sinA = 0;
  Vec2 center;        // centre of mass, world
  Vec2 velocity;      // of the centre of mass
  float angularVelocity = 0;  // radians per second
  float mass = 0;     // 0: static or kinematic
  float inertia = 0;  // about the centre of mass
  bool awake = false;
};

// Non-sensor colliders whose bounds meet the box [lo, hi], in a fixed order
// (the world's own, which depends only on what was created and moved).
void QueryWorldShapes(Physics& physics, Vec2 lo, Vec2 hi, std::vector<WorldShape>& out);
BodyState ReadBodyState(const Rigidbody2D& body);
// An impulse at a world point: changes the body's velocity and spin at once.
// A sleeping body takes it only with `wake` (and then wakes).
void ApplyImpulseAt(Rigidbody2D& body, Vec2 impulse, Vec2 point, bool wake = true);
void ApplyAngularImpulse(Rigidbody2D& body, float impulse, bool wake = true);
// A force at a world point, integrated with gravity over the next step: what
// holds a body still (a lift against its weight) leaves it still enough to
// sleep, where an impulse after the step would not.
void ApplyForceAt(Rigidbody2D& body, Vec2 force, Vec2 point, bool wake = true);
void WakeBody(Rigidbody2D& body);
// The dynamic bodies the body touches now, in the contact list's order
// (appended to `out`; a body touching another with two shapes is there twice).
void TouchingLooseBodies(const Rigidbody2D& body, std::vector<Rigidbody2D*>& out);

}  // namespace pf
