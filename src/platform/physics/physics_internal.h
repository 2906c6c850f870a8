// Inside the physics folder, and for the liquid code beside it, only: the
// Box2D objects behind our bodies. Everything else uses physics.h, which
// hands out no Box2D pointer.
#pragma once
#include <box2d/box2d.h>
#include "platform/physics/physics.h"

namespace pf {

struct PhysicsInternal {
  static b2Body* Body(const Rigidbody2D& rb) { return rb.body_; }
  static b2World* World(const Physics& p) { return p.world_.get(); }
};

// The Box2D body of `rb`; null before it is built and after it is gone.
inline b2Body* B2BodyOf(const Rigidbody2D& rb) { return PhysicsInternal::Body(rb); }

// Our vectors and Box2D\'s.
inline b2Vec2 B(Vec2 v) { return {v.x, v.y}; }
inline Vec2 V(b2Vec2 v) { return {v.x, v.y}; }

// Our bodies and colliders behind Box2D's, through its user data.
inline Rigidbody2D* BodyOf(const b2Body* b) {
  return reinterpret_cast<Rigidbody2D*>(const_cast<b2Body*>(b)->GetUserData().pointer);
}
inline Collider2D* ColliderOf(const b2Fixture* f) {
  return reinterpret_cast<Collider2D*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
}

}  // namespace pf
