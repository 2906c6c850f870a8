#include "platform/physics/continuous.h"
#include <box2d/box2d.h>
#include <algorithm>
#include <cmath>

namespace pf {

namespace {

constexpr float kShare = 0.25f;  // of the thinnest part, per step

// The farthest point of the body's shapes from its centre of mass, and the
// half-width of its thinnest shape (0 for an edge: always thin enough to pass).
void Extent(const b2Body& b, float* reach, float* core) {
  const b2Vec2 lc = b.GetLocalCenter();
  *reach = 0;
  *core = 1e30f;
  for (const b2Fixture* f = b.GetFixtureList(); f; f = f->GetNext()) {
    if (f->IsSensor()) continue;
    const b2Shape* s = f->GetShape();
    switch (s->GetType()) {
      case b2Shape::e_circle: {
        const auto* c = static_cast<const b2CircleShape*>(s);
        *reach = std::max(*reach, (c->m_p - lc).Length() + c->m_radius);
        *core = std::min(*core, c->m_radius);
        break;
      }
      case b2Shape::e_polygon: {
        const auto* p = static_cast<const b2PolygonShape*>(s);
        float inner = 1e30f;
        for (int32 i = 0; i < p->m_count; ++i) {
          *reach = std::max(*reach, (p->m_vertices[i] - lc).Length() + p->m_radius);
          inner = std::min(inner, b2Dot(p->m_normals[i], p->m_vertices[i] - p->m_centroid));
        }
        *core = std::min(*core, std::max(0.0f, inner) + p->m_radius);
        break;
      }
      default:
        *core = 0;
        break;
    }
  }
}

}  // namespace

bool NeedsContinuous(const b2World& world, float dt) {
  const float fall = world.GetGravity().Length() * dt;
  float thinnest = 1e30f, fastest = 0;
  for (const b2Body* b = world.GetBodyList(); b; b = b->GetNext()) {
    if (b->GetType() == b2_staticBody || !b->IsAwake() || !b->IsEnabled() || !b->GetFixtureList()) continue;
    float reach, core;
    Extent(*b, &reach, &core);
    const bool dynamic = b->GetType() == b2_dynamicBody;
    // This step's gravity is added before the bodies move.
    const float speed = b->GetLinearVelocity().Length() + std::fabs(b->GetAngularVelocity()) * reach +
                        (dynamic ? fall * std::fabs(b->GetGravityScale()) : 0.0f);
    const float move = speed * dt;
    if (dynamic) {
      if (move > kShare * core) return true;
      thinnest = std::min(thinnest, core);
    }
    fastest = std::max(fastest, move);
  }
  return fastest > kShare * thinnest;
}

}  // namespace pf
