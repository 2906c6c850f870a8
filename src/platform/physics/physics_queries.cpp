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

void Physics::ListLayerShapes() {
  const int proxies = world_->GetProxyCount();
  if (layerShapesValid_ && proxies == layerShapesProxies_) return;
  for (auto& list : layerShapes_) list.clear();
  for (b2Body* b = world_->GetBodyList(); b; b = b->GetNext()) {
    if (!b->IsEnabled()) continue;  // no proxies: the tree does not hold it
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext())
      if (Collider2D* c = ColliderOf(f)) {
        const int layer = c->gameObject().layer();
        if (layer >= 0 && layer < kLayerCount) layerShapes_[layer].push_back(f);
      }
  }
  layerShapesValid_ = true;
  layerShapesProxies_ = proxies;
}

size_t Physics::LayerShapeCount(const LayerMask& mask) const {
  size_t n = 0;
  for (int l = 0; l < kLayerCount; ++l)
    if (mask.Has(l)) n += layerShapes_[l].size();
  return n;
}

bool Physics::RaycastFew(const LayerMask& mask, Vec2 origin, Vec2 d, float distance, RaycastHit& hit) const {
  // What the walk of the tree finds, from the fixtures of the mask's layers
  // taken one by one: the collider holding the origin, else the nearest
  // hit. Where the walk's order would decide (two colliders hold the
  // origin, two hits at the same distance) this gives up, and the walk runs.
  const b2Vec2 p = B(origin);
  Collider2D* inside = nullptr;
  for (int l = 0; l < kLayerCount; ++l) {
    if (!mask.Has(l)) continue;
    for (b2Fixture* f : layerShapes_[l]) {
      // Only a polygon or a circle holds a point, and only inside its box.
      const b2Shape::Type type = f->GetType();
      if (type != b2Shape::e_polygon && type != b2Shape::e_circle) continue;
      const b2AABB& box = f->GetAABB(0);
      if (p.x < box.lowerBound.x || p.x > box.upperBound.x || p.y < box.lowerBound.y || p.y > box.upperBound.y)
        continue;
      if (!f->TestPoint(p)) continue;
      Collider2D* c = ColliderOf(f);
      if (inside && inside != c) return false;
      inside = c;
    }
  }
  hit = RaycastHit{};
  if (inside) {
    hit.collider = inside;
    hit.object = &inside->gameObject();
    hit.point = origin;
    hit.normal = -d;
    hit.distance = 0;
    return true;
  }
  if ((d.x == 0 && d.y == 0) || distance <= 0) return true;
  b2RayCastInput input;
  input.p1 = p;
  input.p2 = B(origin + d * distance);
  input.maxFraction = 1;
  const b2Vec2 lo = b2Min(input.p1, input.p2), hi = b2Max(input.p1, input.p2);
  b2Fixture* found = nullptr;
  float best = 2;
  b2Vec2 normal{0, 0};
  bool tie = false;
  for (int l = 0; l < kLayerCount; ++l) {
    if (!mask.Has(l)) continue;
    for (b2Fixture* f : layerShapes_[l]) {
      const int children = f->GetShape()->GetChildCount();
      for (int child = 0; child < children; ++child) {
        const b2AABB& box = f->GetAABB(child);
        if (box.lowerBound.x > hi.x || box.upperBound.x < lo.x || box.lowerBound.y > hi.y || box.upperBound.y < lo.y)
          continue;  // the walk would not reach it
        b2RayCastOutput out;
        if (!f->RayCast(&out, input, child)) continue;
        if (out.fraction < best) {
          best = out.fraction;
          found = f;
          normal = out.normal;
          tie = false;
        } else if (out.fraction == best) {
          tie = true;
        }
      }
    }
  }
  if (tie) return false;
  if (found) {
    Collider2D* c = ColliderOf(found);
    hit.collider = c;
    hit.object = &c->gameObject();
    hit.point = V((1.0f - best) * input.p1 + best * input.p2);
    hit.normal = V(normal);
    hit.distance = best * distance;
  }
  return true;
}

void Physics::Raycast(Vec2 origin, Vec2 dir, float distance, std::span<const LayerMask> masks,
                      std::span<RaycastHit> hits) {
  constexpr size_t kMost = 8;
  constexpr size_t kFew = 48;  // fixtures on a mask's layers for a test of each
  const size_t all = std::min({masks.size(), hits.size(), kMost});
  if (all == 0) return;
  // Masks on layers with few fixtures (level geometry) are answered one
  // by one; the rest share one walk of the tree.
  ListLayerShapes();
  LayerMask rest[kMost];
  RaycastHit restHits[kMost];
  size_t restOf[kMost];
  size_t nrest = 0;
  const Vec2 d = dir.Normalized();
  for (size_t k = 0; k < all; ++k) {
    if (LayerShapeCount(masks[k]) <= kFew && RaycastFew(masks[k], origin, d, distance, hits[k])) continue;
    rest[nrest] = masks[k];
    restOf[nrest++] = k;
  }
  if (nrest == 0) return;
  RaycastWalk(origin, dir, distance, std::span<const LayerMask>(rest, nrest), std::span<RaycastHit>(restHits, nrest));
  for (size_t k = 0; k < nrest; ++k) hits[restOf[k]] = restHits[k];
}

void Physics::RaycastWalk(Vec2 origin, Vec2 dir, float distance, std::span<const LayerMask> masks,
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
