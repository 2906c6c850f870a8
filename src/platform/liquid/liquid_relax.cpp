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
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include "platform/liquid/liquid_drop.h"
#include "platform/liquid/liquid_shapes.h"
#include "platform/physics/physics.h"
#include "platform/physics/world_shapes.h"
#include "platform/scene/engine.h"

namespace pf {

namespace {

struct Item {
  size_t index;
  int layer;
  Vec2 start;
  Vec2 p;
  float r;
};

constexpr int kMaxIterations = 40;
// Pairs that overlap by less than this share of their radii are left to the
// physics (drops placed just touching keep their contact); deeper ones are
// eased out to it.
constexpr float kKeep = 0.2f;
// A heap whose drops cover less than this share of the room they need packed
// is laid out afresh.
constexpr float kHeap = 0.5f;
// The golden angle (2.39996323 radians), as a turn: plain arithmetic gives
// the same spots on every machine.
constexpr float kCosGolden = -0.73736887807f;
constexpr float kSinGolden = 0.67549029426f;

int64_t CellKey(int x, int y) { return (int64_t(x) << 32) ^ int64_t(uint32_t(y)); }

class Geometry {
 public:
  Geometry(const Physics& physics, std::vector<WorldShape> shapes) : physics_(physics), shapes_(std::move(shapes)) {}

  // Moves `a` from `from` to a.p as far as the geometry lets it; true when it
  // was held back.
  // Whether a drop of radius r could travel from `from` to `to` and sit
  // there: nothing on the way of its centre or of its two sides, and no
  // shape within r of the end. A slot narrower than the drop stops it.
  bool Clear(Vec2 from, Vec2 to, float r, int layer) const {
    Vec2 d = to - from;
    float len = d.Length();
    const uint32_t mask = physics_.LayerCollisionMask(layer);
    Vec2 dir = len > 1e-7f ? d / len : Vec2{1, 0};
    Vec2 side{-dir.y * r, dir.x * r};
    for (const WorldShape& s : shapes_) {
      if (!((mask >> s.layer) & 1u)) continue;
      Vec2 n;
      if (ShapeDistance(s, to, from, &n) < r) return false;
      float f;
      for (Vec2 off : {Vec2{}, side, -side})
        if (ShapeSweep(s, from + off, to + off, &f, &n)) return false;
    }
    return true;
  }

  bool Constrain(Item& a, Vec2 from) const {
    bool held = false;
    Vec2 step = a.p - from;
    float len = step.Length();
    const uint32_t mask = physics_.LayerCollisionMask(a.layer);
    if (len > 1e-7f) {
      Vec2 dir = step / len;
      Vec2 far = a.p + dir * a.r;
      float best = 1;
      for (const WorldShape& s : shapes_) {
        if (!((mask >> s.layer) & 1u)) continue;
        float f;
        Vec2 n;
        if (ShapeSweep(s, from, far, &f, &n) && f < best) best = f;
      }
      if (best < 1) {
        float allowed = std::max(0.0f, best * (len + a.r) - a.r);
        a.p = from + dir * allowed;
        held = allowed < 0.5f * len;
      }
    }
    for (const WorldShape& s : shapes_) {
      if (!((mask >> s.layer) & 1u)) continue;
      if (a.p.x < s.lo.x - a.r || a.p.x > s.hi.x + a.r || a.p.y < s.lo.y - a.r || a.p.y > s.hi.y + a.r) continue;
      Vec2 n;
      float d = ShapeDistance(s, a.p, from, &n);
      if (d <= 1e-6f || d >= a.r) continue;
      a.p += n * (a.r - d);
      held = true;
    }
    return held;
  }

 private:
  const Physics& physics_;
  std::vector<WorldShape> shapes_;
};

}  // namespace

void RelaxDrops(Engine& engine, const std::vector<LiquidDrop*>& drops) {
  std::vector<HeapDrop> heap;
  std::vector<LiquidDrop*> which;
  std::vector<ObjectId> own;
  for (LiquidDrop* d : drops) {
    auto* rb = d->gameObject().GetComponent<Rigidbody2D>();
    float r = d->worldRadius();
    if (!rb || !rb->hasBody() || r <= 0 || !d->gameObject().activeInHierarchy()) continue;
    heap.push_back({rb->position(), r, d->gameObject().layer()});
    which.push_back(d);
    own.push_back(rb->gameObject().id());
  }
  if (heap.size() < 2) return;
  std::vector<HeapDrop> before = heap;
  LayOutHeaps(engine.physics(), heap, own);
  for (size_t i = 0; i < heap.size(); ++i) {
    if (heap[i].p == before[i].p) continue;
    Vec3 at = which[i]->gameObject().position();
    which[i]->gameObject().SetPosition({heap[i].p.x, heap[i].p.y, at.z});
  }
}

void LayOutHeaps(Physics& physics, std::vector<HeapDrop>& drops, const std::vector<ObjectId>& own) {
  if (drops.size() < 2) return;
  std::vector<Item> items;
  items.reserve(drops.size());
  float rmax = 0, rmin = 1e30f;
  Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
  double packed = 0;  // room the drops need, packed
  for (size_t i = 0; i < drops.size(); ++i) {
    const HeapDrop& d = drops[i];
    if (d.r <= 0) continue;
    items.push_back({i, d.layer, d.p, d.p, d.r});
    rmax = std::max(rmax, d.r);
    rmin = std::min(rmin, d.r);
    lo = {std::min(lo.x, d.p.x), std::min(lo.y, d.p.y)};
    hi = {std::max(hi.x, d.p.x), std::max(hi.y, d.p.y)};
    packed += 3.4641 * d.r * d.r;  // a hexagonal cell around a circle
  }
  if (items.size() < 2) return;

  // The geometry the heap may meet: four times the radius of the packed
  // disc around it. Drops are never laid out beyond it, where the geometry
  // is not known.
  const float reach = 4.0f * float(std::sqrt(packed / 3.14159265)) + 2.0f * rmax;
  std::vector<WorldShape> found;
  QueryWorldShapes(physics, lo - Vec2{reach, reach}, hi + Vec2{reach, reach}, found);
  found.erase(std::remove_if(found.begin(), found.end(),
                             [&](const WorldShape& s) {
                               return std::find(own.begin(), own.end(), s.bodyObject) != own.end();
                             }),
              found.end());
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
    Vec2 turn{1, 0};  // the spot's direction, turned on by the golden angle per spot
    bool full = false;
    for (size_t i : heap) {
      Item& a = items[i];
      while (!full) {
        float rad = c * std::sqrt(float(spot) + 0.5f);
        if (rad > farthest) {
          full = true;  // the rest stay where they were made
          break;
        }
        Vec2 dir = turn;
        turn = Vec2{turn.x * kCosGolden - turn.y * kSinGolden, turn.x * kSinGolden + turn.y * kCosGolden}.Normalized();
        ++spot;
        Vec2 wanted = centre + dir * rad;
        if (geometry.Clear(centre, wanted, a.r, a.layer)) {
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
              uint32_t h = uint32_t(i) * 2654435761u + uint32_t(j) * 40503u;
              n = Vec2{float(int(h & 1023u)) - 511.5f, float(int((h >> 10) & 1023u)) - 511.5f}.Normalized();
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

  for (Item& a : items) drops[a.index].p = a.p;
}

}  // namespace pf
