// Point and ray queries against named layers.
//
// The ray walks Box2D's broad phase itself rather than calling
// b2World::RayCast: the layer test comes before the shape's own ray test, so
// a ray for level geometry skips a heap of loose debris at the cost of a
// pointer read per fixture. The hits are those b2World::RayCast would
// report, and several masks share one walk of the tree.
#include <box2d/box2d.h>
#include <algorithm>
#include "platform/physics/physics.h"
#include "platform/physics/physics_internal.h"
#include "platform/scene/game_object.h"

namespace pf {

Collider2D* Physics::OverlapPoint(Vec2 p, LayerMask layers) {
  Collider2D* found = nullptr;
  OverlapPoint(p, {&layers, 1}, {&found, 1});
  return found;
}

void Physics::OverlapPoint(Vec2 p, std::span<const LayerMask> masks, std::span<Collider2D*> found) {
  // Each mask takes the first collider the tree reports under the point.
  struct Q : b2QueryCallback {
    b2Vec2 p;
    std::span<const LayerMask> masks;
    std::span<Collider2D*> found;
    size_t open;
    bool ReportFixture(b2Fixture* f) override {
      Collider2D* c = ColliderOf(f);
      if (!c) return true;
      const int layer = c->gameObject().layer();
      bool tested = false, inside = false;
      for (size_t k = 0; k < masks.size(); ++k) {
        if (found[k] || !masks[k].Has(layer)) continue;
        if (!tested) {
          inside = f->TestPoint(p);
          tested = true;
        }
        if (!inside) break;
        found[k] = c;
        --open;
      }
      return open > 0;
    }
  } q;
  const size_t n = std::min(masks.size(), found.size());
  std::fill(found.begin(), found.begin() + ptrdiff_t(n), nullptr);
  q.p = B(p);
  q.masks = masks.first(n);
  q.found = found.first(n);
  q.open = n;
  if (n == 0) return;
  b2AABB box;
  box.lowerBound = q.p - b2Vec2(1e-4f, 1e-4f);
  box.upperBound = q.p + b2Vec2(1e-4f, 1e-4f);
  world_->QueryAABB(&q, box);
}

RaycastHit Physics::Raycast(Vec2 origin, Vec2 dir, float distance, LayerMask layers) {
  RaycastHit hit;
  Raycast(origin, dir, distance, {&layers, 1}, {&hit, 1});
  return hit;
}

void Physics::Raycast(Vec2 origin, Vec2 dir, float distance, std::span<const LayerMask> masks,
                      std::span<RaycastHit> hits) {
  constexpr size_t kMost = 8;
  const size_t n = std::min({masks.size(), hits.size(), kMost});
  for (size_t k = 0; k < n; ++k) hits[k] = RaycastHit{};
  if (n == 0) return;
  const Vec2 d = dir.Normalized();
  // A collider that holds the origin is hit at distance 0.
  Collider2D* inside[kMost];
  OverlapPoint(origin, masks.first(n), {inside, n});
  size_t open = 0;
  for (size_t k = 0; k < n; ++k) {
    if (!inside[k]) {
      ++open;
      continue;
    }
    hits[k].collider = inside[k];
    hits[k].object = &inside[k]->gameObject();
    hits[k].point = origin;
    hits[k].normal = -d;
    hits[k].distance = 0;
  }
  if (open == 0 || (d.x == 0 && d.y == 0) || distance <= 0) return;

  // Per mask: the closest hit so far, and the ray clipped to it.
  struct Walk {
    const b2BroadPhase* broadPhase;
    const LayerMask* masks;
    const bool* skip;
    size_t n;
    b2Fixture* found[kMost] = {};
    b2Vec2 normal[kMost];
    float fraction[kMost];
    float RayCastCallback(const b2RayCastInput& input, int32 proxyId) {
      auto* proxy = static_cast<b2FixtureProxy*>(broadPhase->GetUserData(proxyId));
      b2Fixture* f = proxy->fixture;
      Collider2D* c = ColliderOf(f);
      if (c) {
        const int layer = c->gameObject().layer();
        for (size_t k = 0; k < n; ++k) {
          if (skip[k] || !masks[k].Has(layer)) continue;
          b2RayCastInput in = input;
          in.maxFraction = fraction[k];
          b2RayCastOutput out;
          if (!f->RayCast(&out, in, proxy->childIndex)) continue;
          found[k] = f;
          normal[k] = out.normal;
          fraction[k] = out.fraction;
        }
      }
      // The tree goes on as far as the farthest open mask still looks.
      float reach = 0;
      for (size_t k = 0; k < n; ++k)
        if (!skip[k]) reach = std::max(reach, fraction[k]);
      return reach;
    }
  } walk;
  bool skip[kMost];
  for (size_t k = 0; k < n; ++k) {
    skip[k] = inside[k] != nullptr;
    walk.fraction[k] = 1;
  }
  walk.broadPhase = &world_->GetContactManager().m_broadPhase;
  walk.masks = masks.data();
  walk.skip = skip;
  walk.n = n;
  b2RayCastInput input;
  input.p1 = B(origin);
  input.p2 = B(origin + d * distance);
  input.maxFraction = 1;
  walk.broadPhase->RayCast(&walk, input);
  for (size_t k = 0; k < n; ++k) {
    if (skip[k] || !walk.found[k]) continue;
    Collider2D* c = ColliderOf(walk.found[k]);
    const float fr = walk.fraction[k];
    hits[k].collider = c;
    hits[k].object = &c->gameObject();
    hits[k].point = V((1.0f - fr) * input.p1 + fr * input.p2);
    hits[k].normal = V(walk.normal[k]);
    hits[k].distance = fr * distance;
  }
}

}  // namespace pf
