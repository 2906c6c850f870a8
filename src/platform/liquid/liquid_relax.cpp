// Easing a heap of new drops apart before the physics sees them.
#include <box2d/box2d.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include "platform/liquid/liquid_drop.h"
#include "platform/physics/physics.h"
#include "platform/scene/engine.h"

namespace pf {

namespace {

struct Item {
  LiquidDrop* drop;
  b2Body* body;
  int layer;
  Vec2 start;
  Vec2 p;
  float r;
};

struct Obstacle {
  b2Fixture* fixture;
  int layer;
};

constexpr int kMaxIterations = 40;

int64_t CellKey(int x, int y) { return (int64_t(x) << 32) ^ int64_t(uint32_t(y)); }

}  // namespace

void RelaxDrops(Engine& engine, const std::vector<LiquidDrop*>& drops) {
  if (drops.size() < 2) return;
  Physics& physics = engine.physics();
  std::vector<Item> items;
  items.reserve(drops.size());
  std::unordered_set<const b2Body*> own;
  float rmax = 0, rmin = 1e30f;
  Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
  double area = 0;
  for (LiquidDrop* d : drops) {
    auto* rb = d->gameObject().GetComponent<Rigidbody2D>();
    float r = d->radius();
    if (!rb || !rb->body() || r <= 0 || !d->gameObject().activeInHierarchy()) continue;
    Vec2 p = rb->position();
    items.push_back({d, rb->body(), d->gameObject().layer(), p, p, r});
    own.insert(rb->body());
    rmax = std::max(rmax, r);
    rmin = std::min(rmin, r);
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    area += 4.0 * r * r;
  }
  if (items.size() < 2) return;

  // The geometry the heap may meet while it spreads: about the size of the
  // packed blob around where the drops are now.
  float reach = 2.0f * float(std::sqrt(area / 3.14159265)) + 2.0f * rmax;
  std::vector<Obstacle> obstacles;
  {
    struct Q : b2QueryCallback {
      const std::unordered_set<const b2Body*>* own;
      std::vector<Obstacle>* out;
      bool ReportFixture(b2Fixture* f) override {
        if (f->IsSensor() || own->count(f->GetBody())) return true;
        auto* c = reinterpret_cast<Collider2D*>(f->GetUserData().pointer);
        if (!c) return true;
        out->push_back({f, c->gameObject().layer()});
        return true;
      }
    } q;
    q.own = &own;
    q.out = &obstacles;
    b2AABB box;
    box.lowerBound.Set(lo.x - reach, lo.y - reach);
    box.upperBound.Set(hi.x + reach, hi.y + reach);
    physics.world()->QueryAABB(&q, box);
  }

  // Pairs that overlap by less than this share of their radii are left to
  // the physics (drops placed just touching keep their contact); deeper
  // ones are eased out to it.
  constexpr float kKeep = 0.2f;
  const float cell = 2.0f * rmax;
  const float slack = 0.01f * rmin;
  std::unordered_map<int64_t, std::vector<int>> grid;
  std::vector<Vec2> before(items.size());
  for (int it = 0; it < kMaxIterations; ++it) {
    grid.clear();
    for (size_t i = 0; i < items.size(); ++i)
      grid[CellKey(int(std::floor(items[i].p.x / cell)), int(std::floor(items[i].p.y / cell)))].push_back(int(i));
    for (size_t i = 0; i < items.size(); ++i) before[i] = items[i].p;

    float worst = 0;
    for (size_t i = 0; i < items.size(); ++i) {
      Item& a = items[i];
      int cx = int(std::floor(before[i].x / cell)), cy = int(std::floor(before[i].y / cell));
      for (int gx = cx - 1; gx <= cx + 1; ++gx)
        for (int gy = cy - 1; gy <= cy + 1; ++gy) {
          auto g = grid.find(CellKey(gx, gy));
          if (g == grid.end()) continue;
          for (int j : g->second) {
            if (size_t(j) <= i) continue;
            Item& b = items[size_t(j)];
            Vec2 d = a.p - b.p;
            float dist2 = d.x * d.x + d.y * d.y;
            float want = (a.r + b.r) * (1.0f - kKeep);
            if (dist2 >= want * want) continue;
            float dist = std::sqrt(dist2);
            Vec2 n;
            if (dist > 1e-6f) {
              n = d / dist;
            } else {
              // Drops on the same spot part along a direction of their own.
              float ang = float((i * 2654435761u + size_t(j) * 40503u) % 6283u) * 0.001f;
              n = {std::cos(ang), std::sin(ang)};
            }
            float over = want - dist;
            worst = std::max(worst, over);
            Vec2 push = n * (0.5f * over);
            a.p += push;
            b.p -= push;
          }
        }
    }

    // No drop crosses geometry it would collide with: a move that would is
    // cut short a radius before the surface.
    for (size_t i = 0; i < items.size(); ++i) {
      Item& a = items[i];
      Vec2 step = a.p - before[i];
      float len = step.Length();
      if (len < 1e-7f) continue;
      Vec2 dir = step / len;
      b2RayCastInput in;
      in.p1.Set(before[i].x, before[i].y);
      Vec2 far = a.p + dir * a.r;
      in.p2.Set(far.x, far.y);
      in.maxFraction = 1;
      float best = 1;
      for (const Obstacle& o : obstacles) {
        if (physics.GetIgnoreLayerCollision(a.layer, o.layer)) continue;
        for (int32 c = 0; c < o.fixture->GetShape()->GetChildCount(); ++c) {
          b2RayCastOutput out;
          if (o.fixture->RayCast(&out, in, c) && out.fraction < best) best = out.fraction;
        }
      }
      if (best < 1) {
        float allowed = std::max(0.0f, best * (len + a.r) - a.r);
        a.p = before[i] + dir * allowed;
      }
    }
    if (worst < slack) break;
  }

  for (Item& a : items) {
    if (a.p == a.start) continue;
    Vec3 at = a.drop->gameObject().position();
    a.drop->gameObject().SetPosition({a.p.x, a.p.y, at.z});
  }
}

}  // namespace pf
