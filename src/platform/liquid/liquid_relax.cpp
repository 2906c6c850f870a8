// Easing a heap of new drops apart before the physics sees them.
//
// A spawner scatters its drops over a small square, so hundreds of them sit
// inside one another. Left to the physics, every pair of them would be a
// contact to sort out, step after step (tens of thousands for one pool). The
// package instead lays such a heap out as a packed disc around where it was
// poured (a sunflower spiral keeps the drops evenly spaced), then eases the
// overlaps that remain apart. Geometry the drops collide with is respected
// throughout: no move crosses a surface, and a drop closer to a surface than
// its radius slides out along the surface's normal.
#include <box2d/b2_distance.h>
#include <box2d/box2d.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include "platform/liquid/liquid_drop.h"
#include "platform/physics/physics.h"
#include "platform/scene/engine.h"
#include "platform/core/portable_math.h"

namespace pf {

namespace {

struct Item {
  LiquidDrop* drop;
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
// Pairs that overlap by less than this share of their radii are left to the
// physics (drops placed just touching keep their contact); deeper ones are
// eased out to it.
constexpr float kKeep = 0.2f;
// A heap whose drops cover less than this share of the room they need packed
// is laid out afresh.
constexpr float kHeap = 0.5f;
constexpr float kGoldenAngle = 2.39996323f;

int64_t CellKey(int x, int y) { return (int64_t(x) << 32) ^ int64_t(uint32_t(y)); }

class Geometry {
 public:
  Geometry(Physics& physics, std::vector<Obstacle> obstacles) : physics_(physics), obstacles_(std::move(obstacles)) {}

  // Moves `a` from `from` to a.p as far as the geometry lets it; true when it
  // was held back.
  bool Constrain(Item& a, Vec2 from) const {
    bool held = false;
    Vec2 step = a.p - from;
    float len = step.Length();
    if (len > 1e-7f) {
      Vec2 dir = step / len;
      b2RayCastInput in;
      in.p1.Set(from.x, from.y);
      Vec2 far = a.p + dir * a.r;
      in.p2.Set(far.x, far.y);
      in.maxFraction = 1;
      float best = 1;
      for (const Obstacle& o : obstacles_) {
        if (physics_.GetIgnoreLayerCollision(a.layer, o.layer)) continue;
        for (int32 c = 0; c < o.fixture->GetShape()->GetChildCount(); ++c) {
          b2RayCastOutput out;
          if (o.fixture->RayCast(&out, in, c) && out.fraction < best) best = out.fraction;
        }
      }
      if (best < 1) {
        float allowed = std::max(0.0f, best * (len + a.r) - a.r);
        a.p = from + dir * allowed;
        held = allowed < 0.5f * len;
      }
    }
    for (const Obstacle& o : obstacles_) {
      if (physics_.GetIgnoreLayerCollision(a.layer, o.layer)) continue;
      const b2Shape* shape = o.fixture->GetShape();
      for (int32 c = 0; c < shape->GetChildCount(); ++c) {
        const b2AABB& box = o.fixture->GetAABB(c);
        if (a.p.x < box.lowerBound.x - a.r || a.p.x > box.upperBound.x + a.r ||
            a.p.y < box.lowerBound.y - a.r || a.p.y > box.upperBound.y + a.r)
          continue;
        b2DistanceInput din;
        din.proxyA.Set(shape, c);
        b2Vec2 point(a.p.x, a.p.y);
        din.proxyB.Set(&point, 1, 0.0f);
        din.transformA = o.fixture->GetBody()->GetTransform();
        din.transformB.SetIdentity();
        din.useRadii = true;
        b2SimplexCache cache;
        cache.count = 0;
        b2DistanceOutput out;
        b2Distance(&out, &cache, &din);
        if (out.distance <= 1e-6f || out.distance >= a.r) continue;
        Vec2 n{out.pointB.x - out.pointA.x, out.pointB.y - out.pointA.y};
        a.p += n * ((a.r - out.distance) / out.distance);
        held = true;
      }
    }
    return held;
  }

 private:
  Physics& physics_;
  std::vector<Obstacle> obstacles_;
};

}  // namespace

void RelaxDrops(Engine& engine, const std::vector<LiquidDrop*>& drops) {
  if (drops.size() < 2) return;
  Physics& physics = engine.physics();
  std::vector<Item> items;
  items.reserve(drops.size());
  std::unordered_set<const b2Body*> own;
  float rmax = 0, rmin = 1e30f;
  Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
  double packed = 0;  // room the drops need, packed
  for (LiquidDrop* d : drops) {
    auto* rb = d->gameObject().GetComponent<Rigidbody2D>();
    float r = d->radius();
    if (!rb || !rb->body() || r <= 0 || !d->gameObject().activeInHierarchy()) continue;
    Vec2 p = rb->position();
    items.push_back({d, d->gameObject().layer(), p, p, r});
    own.insert(rb->body());
    rmax = std::max(rmax, r);
    rmin = std::min(rmin, r);
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    packed += 3.4641 * r * r;  // a hexagonal cell around a circle
  }
  if (items.size() < 2) return;

  // The geometry the heap may meet: four times the radius of the packed
  // disc around it. Drops are never laid out beyond it, where the geometry
  // is not known.
  const float reach = 4.0f * float(std::sqrt(packed / 3.14159265)) + 2.0f * rmax;
  std::vector<Obstacle> found;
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
    q.out = &found;
    b2AABB box;
    box.lowerBound.Set(lo.x - reach, lo.y - reach);
    box.upperBound.Set(hi.x + reach, hi.y + reach);
    physics.world()->QueryAABB(&q, box);
  }
  const Geometry geometry(physics, std::move(found));
  std::vector<uint8_t> held(items.size(), 0);  // held back by geometry last round

  // Heaps: drops that overlap one another, directly or through others.
  const float cell = 2.0f * rmax;
  std::unordered_map<int64_t, std::vector<int>> grid;
  auto fillGrid = [&] {
    grid.clear();
    for (size_t i = 0; i < items.size(); ++i)
      grid[CellKey(int(std::floor(items[i].p.x / cell)), int(std::floor(items[i].p.y / cell)))].push_back(int(i));
  };
  fillGrid();
  std::vector<int> parent(items.size());
  for (size_t i = 0; i < items.size(); ++i) parent[i] = int(i);
  auto findRoot = [&](int x) {
    while (parent[size_t(x)] != x) x = parent[size_t(x)] = parent[size_t(parent[size_t(x)])];
    return x;
  };
  for (size_t i = 0; i < items.size(); ++i) {
    int cx = int(std::floor(items[i].p.x / cell)), cy = int(std::floor(items[i].p.y / cell));
    for (int gx = cx - 1; gx <= cx + 1; ++gx)
      for (int gy = cy - 1; gy <= cy + 1; ++gy) {
        auto g = grid.find(CellKey(gx, gy));
        if (g == grid.end()) continue;
        for (int j : g->second) {
          if (size_t(j) <= i) continue;
          float want = items[i].r + items[size_t(j)].r;
          Vec2 d = items[i].p - items[size_t(j)].p;
          if (d.x * d.x + d.y * d.y < want * want) parent[size_t(findRoot(j))] = findRoot(int(i));
        }
      }
  }
  std::unordered_map<int, std::vector<size_t>> heaps;
  std::vector<int> heapOrder;
  for (size_t i = 0; i < items.size(); ++i) {
    int r = findRoot(int(i));
    auto& h = heaps[r];
    if (h.empty()) heapOrder.push_back(r);
    h.push_back(i);
  }

  // A dense heap is laid out on a sunflower spiral around its centre, in the
  // order the drops were made. Spots that geometry takes (or hides from the
  // centre) are skipped, so a heap poured into a corner fills the corner.
  for (int root : heapOrder) {
    const std::vector<size_t>& heap = heaps[root];
    if (heap.size() < 2) continue;
    Vec2 hlo{1e30f, 1e30f}, hhi{-1e30f, -1e30f}, hsum{};
    double need = 0;
    float hr = 0;
    for (size_t i : heap) {
      const Item& a = items[i];
      hlo = {std::min(hlo.x, a.p.x), std::min(hlo.y, a.p.y)};
      hhi = {std::max(hhi.x, a.p.x), std::max(hhi.y, a.p.y)};
      hsum += a.p;
      need += 3.4641 * a.r * a.r;
      hr = std::max(hr, a.r);
    }
    float heapArea = std::max(hhi.x - hlo.x, 2 * hr) * std::max(hhi.y - hlo.y, 2 * hr);
    if (heapArea >= kHeap * need) continue;
    const Vec2 centre = hsum / float(heap.size());
    // Neighbouring spots end up about 0.96 of a diameter apart.
    const float c = 1.1f * 2.0f * hr / std::sqrt(3.14159265f);
    const float farthest = reach - 2.0f * hr;
    size_t spot = 0;
    bool full = false;
    for (size_t i : heap) {
      Item& a = items[i];
      while (!full) {
        float rad = c * std::sqrt(float(spot) + 0.5f);
        if (rad > farthest) {
          full = true;  // the rest stay where they were made
          break;
        }
        float ang = float(spot) * kGoldenAngle;
        ++spot;
        Item probe = a;
        probe.p = centre + Vec2{pf::Cos(ang), pf::Sin(ang)} * rad;
        Vec2 wanted = probe.p;
        geometry.Constrain(probe, centre);
        if (probe.p == wanted) {
          a.p = wanted;
          break;
        }
      }
    }
  }

  const float slack = 0.01f * rmin;
  std::vector<Vec2> before(items.size());
  for (int it = 0; it < kMaxIterations; ++it) {
    fillGrid();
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
              n = {pf::Cos(ang), pf::Sin(ang)};
            }
            float over = want - dist;
            worst = std::max(worst, over);
            // A drop held by geometry stays; its partner makes way.
            float shareA = held[i] == held[size_t(j)] ? 0.5f : held[i] ? 0.0f : 1.0f;
            a.p += n * (over * shareA);
            b.p -= n * (over * (1.0f - shareA));
          }
        }
    }
    for (size_t i = 0; i < items.size(); ++i) held[i] = geometry.Constrain(items[i], before[i]);
    if (worst < slack) break;
  }

  for (Item& a : items) {
    if (a.p == a.start) continue;
    Vec3 at = a.drop->gameObject().position();
    a.drop->gameObject().SetPosition({a.p.x, a.p.y, at.z});
  }
}

}  // namespace pf
