#include "platform/liquid/liquid_world.h"
#include <algorithm>
#include <cmath>
#include "platform/liquid/liquid_drop.h"
#include "platform/liquid/liquid_shapes.h"
#include "platform/scene/engine.h"

namespace pf {

namespace {

// A shape's point `p` as it sat one step ago, carried to where the shape is
// now: for sweeping against a moving shape, in its own frame.
Vec2 Carry(Vec2 p, Vec2 beforePos, float bc, float bs, const BodyState& now) {
  Vec2 d = p - beforePos;
  Vec2 local{bc * d.x + bs * d.y, -bs * d.x + bc * d.y};
  return now.position + Vec2{now.cosA * local.x - now.sinA * local.y, now.sinA * local.x + now.cosA * local.y};
}

}  // namespace

LiquidWorld::LiquidWorld(Engine& engine) : engine_(engine) {}

LiquidWorld::~LiquidWorld() {
  for (Particle& p : particles_)
    if (p.drop) {
      p.drop->particle_ = -1;
      p.drop->world_ = nullptr;
    }
}

LiquidWorld& LiquidWorld::Of(Engine& engine) {
  Physics& physics = engine.physics();
  if (auto* w = dynamic_cast<LiquidWorld*>(physics.companion())) return *w;
  auto w = std::make_unique<LiquidWorld>(engine);
  LiquidWorld& ref = *w;
  physics.SetCompanion(std::move(w));
  return ref;
}

LiquidWorld* LiquidWorld::Find(const Engine& engine) {
  return dynamic_cast<LiquidWorld*>(const_cast<Engine&>(engine).physics().companion());
}

void LiquidWorld::Add(LiquidDrop& d) {
  if (d.particle_ >= 0) return;
  Particle p;
  GameObject& o = d.gameObject();
  p.written = o.position();
  p.x = p.prev = p.written.xy();
  p.r = d.worldRadius();
  p.mass = d.density * 3.14159265f * p.r * p.r;
  p.density = d.density;
  p.viscosity = d.viscosity;
  p.friction = d.friction;
  p.drag = d.drag;
  p.restSpeed = d.restSpeed;
  p.gravityScale = d.gravityScale;
  p.layer = o.layer();
  p.kind = uint8_t(d.kind);
  p.serial = nextSerial_++;
  p.drop = &d;
  d.particle_ = int(particles_.size());
  particles_.push_back(p);
}

void LiquidWorld::Remove(LiquidDrop& d) {
  int i = d.particle_;
  if (i < 0 || size_t(i) >= particles_.size() || particles_[size_t(i)].drop != &d) return;
  particles_[size_t(i)] = particles_.back();
  particles_[size_t(i)].drop->particle_ = i;
  particles_.pop_back();
  d.particle_ = -1;
}

Vec2 LiquidWorld::Velocity(const LiquidDrop& d) const {
  int i = d.particle_;
  return i >= 0 && size_t(i) < particles_.size() ? particles_[size_t(i)].v : Vec2{};
}

void LiquidWorld::SetVelocity(const LiquidDrop& d, Vec2 v) {
  int i = d.particle_;
  if (i >= 0 && size_t(i) < particles_.size()) particles_[size_t(i)].v = v;
}

// ---------------------------------------------------------------------------

void LiquidWorld::Step(float dt) {
  if (particles_.empty()) return;
  SyncIn();
  LayOutFresh();
  if (active_.empty()) return;
  const int n = std::max(1, settings.substeps);
  for (int i = 0; i < n; ++i) SubStep(dt / float(n));
  for (int i : active_) {
    Particle& p = particles_[size_t(i)];
    GameObject& o = p.drop->gameObject();
    Vec3 at{p.x.x, p.x.y, p.written.z};
    // Straight into the transform: a drop has no body of its own to follow.
    if (!o.parent_) o.localPos_ = at;
    else o.SetPosition(at);
    p.written = o.position();
  }
}

void LiquidWorld::SubStep(float dt) {
  const Vec2 g = engine_.physics().gravity();
  const float maxSpeed = settings.maxSpeed;
  for (int i : active_) {
    Particle& p = particles_[size_t(i)];
    p.v += g * (p.gravityScale * dt);
    if (p.drag > 0) p.v = p.v * (1.0f / (1.0f + p.drag * dt));
    float s2 = Dot(p.v, p.v);
    if (s2 > maxSpeed * maxSpeed) p.v = p.v * (maxSpeed / std::sqrt(s2));
    p.prev = p.x;
    p.x += p.v * dt;
  }
  BuildGrid();
  FindPairs();
  Viscosity(dt);
  Relax();
  Unpack();
  Collide(dt);
  Finish(dt);
}

void LiquidWorld::SyncIn() {
  active_.clear();
  for (size_t i = 0; i < particles_.size(); ++i) {
    Particle& p = particles_[i];
    GameObject& o = p.drop->gameObject();
    p.active = !o.destroyed() && o.activeInHierarchy();
    if (!p.active) continue;
    Vec3 at = o.position();
    if (!(at == p.written)) {  // moved by the game: the drop goes there
      p.x = p.prev = at.xy();
      p.written = at;
    }
    p.r = p.drop->worldRadius();
    p.layer = o.layer();
    active_.push_back(int(i));
  }
}

void LiquidWorld::LayOutFresh() {
  std::vector<HeapDrop> heap;
  std::vector<int> which;
  for (int i : active_) {
    Particle& p = particles_[size_t(i)];
    if (!p.fresh) continue;
    p.fresh = false;
    heap.push_back({p.x, p.r, p.layer});
    which.push_back(i);
  }
  if (heap.size() < 2) return;
  LayOutHeaps(engine_.physics(), heap, {});
  for (size_t k = 0; k < heap.size(); ++k) {
    Particle& p = particles_[size_t(which[k])];
    p.x = p.prev = heap[k].p;
  }
}

// The neighbour passes (BuildGrid to Unpack) are in liquid_neighbours.cpp.

// ---------------------------------------------------------------------------

const LiquidWorld::BodyPlace* LiquidWorld::PlaceBefore(ObjectId body) const {
  auto it = std::lower_bound(placesBefore_.begin(), placesBefore_.end(), body.index,
                             [](const BodyPlace& p, uint32_t idx) { return p.object.index < idx; });
  if (it == placesBefore_.end() || !(it->object == body)) return nullptr;
  return &*it;
}

void LiquidWorld::Collide(float dt) {
  Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
  for (int i : active_) {
    const Particle& p = particles_[size_t(i)];
    lo = {std::min({lo.x, p.x.x - p.r, p.prev.x - p.r}), std::min({lo.y, p.x.y - p.r, p.prev.y - p.r})};
    hi = {std::max({hi.x, p.x.x + p.r, p.prev.x + p.r}), std::max({hi.y, p.x.y + p.r, p.prev.y + p.r})};
  }
  shapes_.clear();
  QueryWorldShapes(engine_.physics(), lo, hi, shapes_);
  shapeBodies_.resize(shapes_.size());
  places_.clear();
  for (size_t s = 0; s < shapes_.size(); ++s) {
    shapeBodies_[s] = shapes_[s].body ? ReadBodyState(*shapes_[s].body) : BodyState{};
    if (shapes_[s].bodyType != BodyType::Static && shapes_[s].body)
      places_.push_back({shapes_[s].bodyObject, shapeBodies_[s].position, shapeBodies_[s].cosA, shapeBodies_[s].sinA});
  }
  wet_.clear();
  shapeWet_.assign(shapes_.size(), -1);
  for (size_t s = 0; s < shapes_.size(); ++s) {
    const WorldShape& sh = shapes_[s];
    if (sh.bodyType != BodyType::Dynamic || !sh.body) continue;
    int found = -1;
    for (size_t k = wet_.size(); k-- > 0;)
      if (wet_[k].object == sh.bodyObject) {
        found = int(k);
        break;
      }
    if (found < 0) {
      found = int(wet_.size());
      Wet w;
      w.body = sh.body;
      w.object = sh.bodyObject;
      wet_.push_back(w);
    }
    shapeWet_[s] = found;
  }
  BuildShapeGrid(lo, hi);
  shapeTouchNext_.clear();
  for (size_t k = 0; k < active_.size(); ++k) CollideOne(active_[k], dt);
  Buoyancy(dt);
  std::sort(shapeTouchNext_.begin(), shapeTouchNext_.end());
  shapeTouch_.swap(shapeTouchNext_);
  std::sort(places_.begin(), places_.end(),
            [](const BodyPlace& a, const BodyPlace& b) { return a.object.index < b.object.index; });
  places_.erase(std::unique(places_.begin(), places_.end(),
                            [](const BodyPlace& a, const BodyPlace& b) { return a.object == b.object; }),
                places_.end());
  placesBefore_.swap(places_);
}

void LiquidWorld::BuildShapeGrid(Vec2 lo, Vec2 hi) {
  // Cells of about four drop widths, at most 64 a side: a wall crossing the
  // whole box costs one entry per cell it covers, a drop looks at one to four.
  ShapeGrid& g = grid_;
  float rmax = 0;
  for (int i : active_) rmax = std::max(rmax, particles_[size_t(i)].r);
  Vec2 ext = hi - lo;
  float cell = std::max({8.0f * rmax, ext.x / 64.0f, ext.y / 64.0f, 1e-3f});
  g.lo = lo;
  g.inv = 1.0f / cell;
  g.nx = std::clamp(int(ext.x * g.inv) + 1, 1, 65);
  g.ny = std::clamp(int(ext.y * g.inv) + 1, 1, 65);
  auto range = [&](Vec2 a, Vec2 b, int& x0, int& x1, int& y0, int& y1) {
    x0 = std::clamp(int(std::floor((a.x - g.lo.x) * g.inv)), 0, g.nx - 1);
    x1 = std::clamp(int(std::floor((b.x - g.lo.x) * g.inv)), 0, g.nx - 1);
    y0 = std::clamp(int(std::floor((a.y - g.lo.y) * g.inv)), 0, g.ny - 1);
    y1 = std::clamp(int(std::floor((b.y - g.lo.y) * g.inv)), 0, g.ny - 1);
  };
  const size_t cells = size_t(g.nx) * size_t(g.ny);
  g.start.assign(cells + 1, 0);
  for (const WorldShape& sh : shapes_) {
    int x0, x1, y0, y1;
    range(sh.lo, sh.hi, x0, x1, y0, y1);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) ++g.start[size_t(y) * size_t(g.nx) + size_t(x) + 1];
  }
  for (size_t c = 0; c < cells; ++c) g.start[c + 1] += g.start[c];
  g.items.resize(g.start[cells]);
  std::vector<uint32_t>& fill = g.stamp;  // borrowed as write cursors
  fill.assign(g.start.begin(), g.start.end() - 1);
  for (size_t s = 0; s < shapes_.size(); ++s) {
    int x0, x1, y0, y1;
    range(shapes_[s].lo, shapes_[s].hi, x0, x1, y0, y1);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) g.items[fill[size_t(y) * size_t(g.nx) + size_t(x)]++] = uint32_t(s);
  }
  g.stamp.assign(shapes_.size(), 0);
  g.visit = 0;
}

void LiquidWorld::CollideOne(int index, float dt) {
  Particle& p = particles_[size_t(index)];
  const float r = p.r;
  const Vec2 a = p.prev;
  Vec2 b = p.x;
  // Shapes within reach of the path, and of a touch that may go on.
  const float reach = 1.5f * r;
  Vec2 lo{std::min(a.x, b.x) - reach, std::min(a.y, b.y) - reach};
  Vec2 hi{std::max(a.x, b.x) + reach, std::max(a.y, b.y) + reach};
  const uint32_t mask = engine_.physics().LayerCollisionMask(p.layer);
  candidates_.clear();
  ShapeGrid& g = grid_;
  const uint32_t visit = ++g.visit;
  const int x0 = std::clamp(int(std::floor((lo.x - g.lo.x) * g.inv)), 0, g.nx - 1);
  const int x1 = std::clamp(int(std::floor((hi.x - g.lo.x) * g.inv)), 0, g.nx - 1);
  const int y0 = std::clamp(int(std::floor((lo.y - g.lo.y) * g.inv)), 0, g.ny - 1);
  const int y1 = std::clamp(int(std::floor((hi.y - g.lo.y) * g.inv)), 0, g.ny - 1);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const size_t c = size_t(y) * size_t(g.nx) + size_t(x);
      for (uint32_t k = g.start[c]; k < g.start[c + 1]; ++k) {
        const uint32_t s = g.items[k];
        if (g.stamp[s] == visit) continue;
        g.stamp[s] = visit;
        const WorldShape& sh = shapes_[s];
        if (sh.hi.x < lo.x || sh.lo.x > hi.x || sh.hi.y < lo.y || sh.lo.y > hi.y) continue;
        if (!((mask >> sh.layer) & 1u)) continue;
        candidates_.push_back(int(s));
      }
    }
  if (candidates_.empty()) return;
  // In shape order, as a plain scan would find them: the result must not
  // depend on the grid.
  if (y1 > y0 || x1 > x0) std::sort(candidates_.begin(), candidates_.end());

  // Where the drop started, in each shape's frame as the shape is now.
  Vec2 starts[16];
  const size_t nc = std::min<size_t>(candidates_.size(), 16);
  candidates_.resize(nc);
  for (size_t c = 0; c < nc; ++c) {
    const WorldShape& sh = shapes_[size_t(candidates_[c])];
    starts[c] = a;
    if (sh.bodyType != BodyType::Static && sh.body)
      if (const BodyPlace* before = PlaceBefore(sh.bodyObject))
        starts[c] = Carry(a, before->position, before->cosA, before->sinA, shapeBodies_[size_t(candidates_[c])]);
  }

  // The centre never crosses a surface: stop at the first one the path enters.
  float first = 2;
  Vec2 hitNormal{};
  size_t hitShape = 0;
  for (size_t c = 0; c < nc; ++c) {
    float f;
    Vec2 n;
    if (ShapeSweep(shapes_[size_t(candidates_[c])], starts[c], b, &f, &n) && f < first) {
      first = f;
      hitNormal = n;
      hitShape = c;
    }
  }
  if (first <= 1) b = starts[hitShape] + (b - starts[hitShape]) * first + hitNormal * r;

  // Out of every shape, a few rounds (corners and gaps meet two at once).
  // A round that pushes nothing leaves every shape's distance and normal at
  // the drop's final place, for the touches below.
  float pushed[16] = {};
  Vec2 normals[16];
  float dist[16];
  Vec2 away[16];
  bool clear = false;
  for (int round = 0; round < 3 && !clear; ++round) {
    bool any = false;
    for (size_t c = 0; c < nc; ++c) {
      const WorldShape& sh = shapes_[size_t(candidates_[c])];
      Vec2 n;
      float d = ShapeDistance(sh, b, starts[c], &n);
      dist[c] = d;
      away[c] = n;
      if (d >= r) continue;
      float depth = r - d;
      // A light body gives way (liquid_bodies.cpp): the drop moves its
      // share, the body takes the momentum of the rest.
      float share = 1;
      if (sh.bodyType == BodyType::Dynamic && sh.body)
        share = PushBody(p, size_t(candidates_[c]), b - n * r, n, depth, pushed[c] <= 0, dt);
      b += n * (depth * share);
      pushed[c] += depth * share;
      normals[c] = n;
      any = true;
    }
    clear = !any;
  }

  // A drop that cannot be put clear of every solid shape (a gap narrower
  // than itself) keeps its place.
  // (Only among still shapes: a moving one pushes the drop on.)
  bool moving = false;
  auto worst = [&](Vec2 at) {
    float w = 0;
    for (size_t c = 0; c < nc; ++c) {
      const WorldShape& sh = shapes_[size_t(candidates_[c])];
      if (sh.bodyType != BodyType::Static) {
        moving = true;
        continue;
      }
      Vec2 n;
      w = std::max(w, r - ShapeDistance(sh, at, a, &n));
    }
    return w;
  };
  // (After a round that pushed nothing, no shape is within r of the drop.)
  if (!clear) {
    float stuck = worst(b);
    if (stuck > 0.1f * r && !moving && worst(a) < stuck) b = a;
  }

  // Friction along the surfaces that pushed: at most the push times the
  // friction, as dry friction goes.
  const Vec2 placed = b;
  for (size_t c = 0; c < nc; ++c) {
    if (pushed[c] <= 0) continue;
    const WorldShape& sh = shapes_[size_t(candidates_[c])];
    float mu = std::sqrt(p.friction * sh.friction);
    if (mu <= 0) continue;
    Vec2 rel = b - starts[c];
    Vec2 n = normals[c];
    Vec2 t = rel - n * Dot(rel, n);
    float tl = t.Length();
    if (tl < 1e-9f) continue;
    float cut = std::min(tl, mu * pushed[c]);
    b -= t * (cut / tl);
  }

  // Touches: close to a surface now; one that began stays until the drop
  // is clearly away.
  const size_t mine = shapeTouchNext_.size();
  for (size_t c = 0; c < nc; ++c) {
    const WorldShape& sh = shapes_[size_t(candidates_[c])];
    Vec2 n = away[c];
    float d = dist[c];
    if (!clear || !(b == placed)) d = ShapeDistance(sh, b, starts[c], &n);
    if (d >= 1.5f * r) continue;
    ObjectId oid = sh.collider->gameObject().id();
    ShapeKey key{p.serial, oid.index, oid.generation, reinterpret_cast<uintptr_t>(sh.collider)};
    bool was = std::binary_search(shapeTouch_.begin(), shapeTouch_.end(), key);
    if (!was && d >= 1.05f * r + 1e-3f) continue;
    // A collider of several shapes is one touch.
    if (std::find(shapeTouchNext_.begin() + ptrdiff_t(mine), shapeTouchNext_.end(), key) != shapeTouchNext_.end())
      continue;
    shapeTouchNext_.push_back(key);
    if (shapeWet_[size_t(candidates_[c])] >= 0) Wetting(p, size_t(candidates_[c]), b, a, n, dt);
    if (!was) begins_.push_back({ObjRef(&p.drop->gameObject()), ObjRef(&sh.collider->gameObject()), Ref<Collider2D>(sh.collider), false});
  }
  p.x = b;
}

// Impact, Wetting and Buoyancy are in liquid_bodies.cpp.

void LiquidWorld::Finish(float dt) {
  const float inv = 1.0f / dt;
  for (int i : active_) {
    Particle& p = particles_[size_t(i)];
    p.v = (p.x - p.prev) * inv;
    // A slow drop is slowed further, so a still pool comes to rest instead
    // of shivering.
    if (p.restSpeed > 0 && Dot(p.v, p.v) < p.restSpeed * p.restSpeed) p.v = p.v * 0.5f;
    float s2 = Dot(p.v, p.v);
    if (s2 > settings.maxSpeed * settings.maxSpeed) p.v = p.v * (settings.maxSpeed / std::sqrt(s2));
  }
}

// ---------------------------------------------------------------------------
// Contacts

namespace {
void Enter(GameObject& self, GameObject& other, Collider2D* otherCollider, Collider2D* selfCollider) {
  Collision2D info{&other, otherCollider, selfCollider};
  auto run = [&](GameObject& g) {
    for (size_t i = 0; i < g.components().size(); ++i) {
      Component* c = g.components()[i].get();
      if (c->awoken()) c->OnCollisionEnter2D(info);
    }
  };
  run(self);
  if (selfCollider)
    if (Rigidbody2D* rb = selfCollider->attachedRigidbody())
      if (&rb->gameObject() != &self) run(rb->gameObject());
}
}  // namespace

void LiquidWorld::DeliverContacts() {
  std::vector<Begin> begins;
  begins.swap(begins_);
  for (Begin& e : begins) {
    GameObject* drop = e.drop.get();
    GameObject* other = e.other.get();
    if (!drop || !other) continue;
    Collider2D* col = e.collider.get();
    if (!e.withDrop && !col) continue;
    Enter(*drop, *other, col, nullptr);
    drop = e.drop.get();
    other = e.other.get();
    col = e.collider.get();
    if (!drop || !other) continue;
    Enter(*other, *drop, nullptr, col);
  }
}

}  // namespace pf
