/*
 * Turns the rigid world into plain values for a solver that steps beside it, and passes that
 * solver's pushes back. A box query walks the Box2D tree, and its callback copies the fixtures it
 * accepts into world-space circles, polygons and segments, each with its own bounds. Body state is
 * read as a snapshot, so shapes and states go stale once the world steps or a body is moved.
 * Impulses, forces and waking reach dynamic bodies only; a body that has settled into static
 * ground ignores them and does not thaw.
 */
#include "platform/physics/world_shapes.h"
#include <box2d/box2d.h>
#include "platform/physics/physics_internal.h"
#include "platform/scene/game_object.h"

namespace pf {

namespace {

// Starts from v[0], so count must be at least 1 and the vertices and radius must be set first. A
// circle at (2, 3) with radius 0.5 gets lo (1.5, 2.5) and hi (2.5, 3.5).
void Bounds(WorldShape& s) {
  Vec2 lo = s.v[0], hi = s.v[0];
  for (int i = 1; i < s.count; ++i) {
    lo = {std::min(lo.x, s.v[i].x), std::min(lo.y, s.v[i].y)};
    hi = {std::max(hi.x, s.v[i].x), std::max(hi.y, s.v[i].y)};
  }
  s.lo = lo - Vec2{s.radius, s.radius};
  s.hi = hi + Vec2{s.radius, s.radius};
}
}  // namespace

// Appends to `out` without clearing it, so a caller reusing the vector empties it first.
void QueryWorldShapes(Physics& physics, Vec2 lo, Vec2 hi, std::vector<WorldShape>& out) {
  struct Q : b2QueryCallback {
    std::vector<WorldShape>* out;
    bool ReportFixture(b2Fixture* f) override {
      // Returning true carries the query on to the next fixture; false would end it for the whole
      // box.
      if (f->IsSensor()) return true;
      auto* c = reinterpret_cast<Collider2D*>(f->GetUserData().pointer);
      if (!c) return true;
      b2Body* b = f->GetBody();
      auto* rb = reinterpret_cast<Rigidbody2D*>(b->GetUserData().pointer);
      const b2Transform& xf = b->GetTransform();
      WorldShape s;
      s.collider = c;
      s.body = rb;
      if (rb) s.bodyObject = rb->gameObject().id();
      s.bodyType = b->GetType() == b2_dynamicBody ? BodyType::Dynamic
                   : b->GetType() == b2_kinematicBody ? BodyType::Kinematic : BodyType::Static;
      s.layer = c->gameObject().layer();
      s.friction = f->GetFriction();
      const b2Shape* shape = f->GetShape();
      switch (shape->GetType()) {
        case b2Shape::e_circle: {
          auto* cs = static_cast<const b2CircleShape*>(shape);
          s.kind = WorldShape::Kind::Circle;
          s.v[0] = V(b2Mul(xf, cs->m_p));
          s.count = 1;
          s.radius = cs->m_radius;
          break;
        }
        case b2Shape::e_polygon: {
          auto* ps = static_cast<const b2PolygonShape*>(shape);
          s.kind = WorldShape::Kind::Polygon;
          s.count = std::min(ps->m_count, WorldShape::kMaxVertices);
          for (int i = 0; i < s.count; ++i) {
            s.v[i] = V(b2Mul(xf, ps->m_vertices[i]));
            // Normals are directions: they take the body's rotation but not its position.
            s.n[i] = V(b2Mul(xf.q, ps->m_normals[i]));
          }
          s.radius = ps->m_radius;
          break;
        }
        case b2Shape::e_edge: {
          auto* es = static_cast<const b2EdgeShape*>(shape);
          s.kind = WorldShape::Kind::Segment;
          s.v[0] = V(b2Mul(xf, es->m_vertex1));
          s.v[1] = V(b2Mul(xf, es->m_vertex2));
          s.count = 2;
          // The edge's own skin radius is left out, so a level segment has bounds of zero height.
          s.radius = 0;
          break;
        }
        case b2Shape::e_chain: {
          auto* ch = static_cast<const b2ChainShape*>(shape);
          for (int32 i = 0; i + 1 < ch->m_count; ++i) {
            WorldShape seg = s;
            seg.kind = WorldShape::Kind::Segment;
            seg.v[0] = V(b2Mul(xf, ch->m_vertices[i]));
            seg.v[1] = V(b2Mul(xf, ch->m_vertices[i + 1]));
            seg.count = 2;
            Bounds(seg);
            out->push_back(seg);
          }
          return true;
        }
        default:
          return true;
      }
      Bounds(s);
      out->push_back(s);
      return true;
    }
  } q;
  q.out = &out;
  b2AABB box;
  box.lowerBound.Set(lo.x, lo.y);
  box.upperBound.Set(hi.x, hi.y);
  // The tree compares its own enlarged boxes, so a shape slightly outside [lo, hi] can be returned
  // too.
  physics.world()->QueryAABB(&q, box);
}

BodyState ReadBodyState(const Rigidbody2D& rb) {
  BodyState s;
  const b2Body* b = B2BodyOf(rb);
  // With no Box2D body the defaults go back: no mass, unrotated, not awake.
  if (!b) return s;
  const b2Transform& xf = b->GetTransform();
  s.position = V(xf.p);
  s.cosA = xf.q.c;
  s.sinA = xf.q.s;
  s.center = V(b->GetWorldCenter());
  s.velocity = V(b->GetLinearVelocity());
  s.angularVelocity = b->GetAngularVelocity();
  s.awake = b->IsAwake();
  if (b->GetType() == b2_dynamicBody) {
    s.mass = b->GetMass();
    b2MassData md;
    b->GetMassData(&md);
    // Box2D gives the inertia about the body's origin; the parallel axis theorem moves it to the
    // centre of mass. With I = 20, mass 2 and centre (3, 0) that is 20 - 2 * 9 = 2.
    s.inertia = md.I - md.mass * b2Dot(md.center, md.center);
  }
  return s;
}

void ApplyImpulseAt(Rigidbody2D& rb, Vec2 impulse, Vec2 point, bool wake) {
  b2Body* b = B2BodyOf(rb);
  if (!b || b->GetType() != b2_dynamicBody) return;
  b->ApplyLinearImpulse({impulse.x, impulse.y}, {point.x, point.y}, wake);
}

void ApplyAngularImpulse(Rigidbody2D& rb, float impulse, bool wake) {
  b2Body* b = B2BodyOf(rb);
  if (!b || b->GetType() != b2_dynamicBody) return;
  b->ApplyAngularImpulse(impulse, wake);
}

void ApplyForceAt(Rigidbody2D& rb, Vec2 force, Vec2 point, bool wake) {
  b2Body* b = B2BodyOf(rb);
  if (!b || b->GetType() != b2_dynamicBody) return;
  b->ApplyForce({force.x, force.y}, {point.x, point.y}, wake);
}

void WakeBody(Rigidbody2D& rb) {
  b2Body* b = B2BodyOf(rb);
  if (b && b->GetType() == b2_dynamicBody) b->SetAwake(true);
}

// Sensor overlaps count as touching here, and neighbours that have settled are passed over because
// they are static.
void TouchingLooseBodies(const Rigidbody2D& rb, std::vector<Rigidbody2D*>& out) {
  const b2Body* b = B2BodyOf(rb);
  if (!b) return;
  for (const b2ContactEdge* e = b->GetContactList(); e; e = e->next)
    if (e->contact->IsTouching() && e->other->GetType() == b2_dynamicBody)
      if (auto* other = reinterpret_cast<Rigidbody2D*>(e->other->GetUserData().pointer)) out.push_back(other);
}

}  // namespace pf
