// How the liquid moves the bodies in it.
//
// Bodies close to one another (a heap of coins, a raft of them side by
// side, a coin on a chest; closer than the band where the liquid beside a
// body is measured) meet the liquid as one: the group. A body on its own
// is a group of one. Each body of a group feels three things:
//  - buoyancy: the weight of the liquid it displaces (its area below the
//    group's liquid level, times the liquid's density), pushing up at the
//    middle of that area. It is a force, integrated with gravity in the
//    next rigid step, so a body it holds up is still enough to sleep;
//  - drag towards the flow of the liquid beside the group, in proportion to
//    the liquid it displaces and never past that flow, so it only takes
//    energy;
//  - impacts: a drop striking it faster than a resting drop hands over the
//    momentum of its approach, as two bodies meeting without a bounce.
// A drop resting on a body hands over nothing: the liquid's weight on it is
// already in its buoyancy. Counting both (the pushes that keep resting
// drops out of it and the lift) would lift it twice and throw it out of the
// pool; counting only the pushes pins a coin on the floor under the water
// that floods it, since no drop gets under it to press it up.
//
// The level is that of the drops beside the group's outline, not of the
// drops it carries along, that ride on it or that sit between its bodies:
// those move with it, and a lift that followed the group's own motion
// would feed its bobbing instead of ending it. Measured body by body, a
// heap would take its level from the drops riding on its neighbours, which
// rise as it rises, and lift itself and the water over it without end.
// Each body still takes only its own area, so in a coin on a sunk chest
// the chest stays down and the coin rises off it. A body of a group
// touching no drop (inside a heap) is lifted all the same: the heap
// displaces the liquid as one. Two more guards for a group, which carries
// more water along than a lone body does:
//  - water beside it that does not reach down to its bottom rides on it (a
//    blob it lifted out of the pool) and holds nothing up;
//  - its level follows the liquid's with a lag: the water right beside a
//    bobbing raft moves with it, a little ahead, and a level that kept up
//    with that water would pump the bobbing (a raft in a narrow tank, or
//    against a wall where the pool sloshes most, rocked the pool for good).
//    The lag is longer than a bob's turn, so what is left of that motion
//    in the level comes too late to push and the drag ends the bobbing.
//
// A sleeping body stays asleep while the liquid holds it up as it did when
// it fell asleep and flows past it slower than a creep; a drop striking
// it, a pour or a drain that changes its lift wakes it, with every body it
// touches (the rigid world wakes them together, and each must have its
// lift in that step), and so does losing the liquid that held it.
#include <algorithm>
#include <cmath>
#include "platform/liquid/liquid_drop.h"
#include "platform/liquid/liquid_shapes.h"
#include "platform/liquid/liquid_world.h"
#include "platform/scene/engine.h"

namespace pf {

namespace {

// A drop slower than this against a body (units per second) rests on it.
constexpr float kRestingSpeed = 0.2f;
// A drop whose contact normal points up more than this rides on the body.
constexpr float kRiding = 0.5f;
// Drag: per second, for a body of the liquid's own mass fully submerged.
constexpr float kDrag = 5.0f;
// Share of the way a group's level goes each step towards the liquid's:
// about a third of a second to follow it, longer than a bob takes to turn
// (a raft bobs at about 1 Hz).
constexpr float kLevelLag = 0.05f;
// Where beside a body the level and flow of its liquid are measured.
constexpr float kBesideFrom = 0.1f, kBeside = 0.4f;
// What wakes a sleeping body: a change of speed, of lift (as a share of
// its weight) or a flow past it faster than this.
constexpr float kWakeSpeed = 0.05f;
constexpr float kWakeLift = 0.05f;
constexpr float kWakeFlow = 0.05f;
constexpr int kColumns = 8;
// The liquid beside a group holds it up only if it reaches down to within
// this of the group's bottom.
constexpr float kReach = 0.25f;

// Union-find with each set's root its smallest member.
int RootOf(std::vector<int>& root, int x) {
  while (root[size_t(x)] != x) x = root[size_t(x)] = root[size_t(root[size_t(x)])];
  return x;
}
void Join(std::vector<int>& root, int a, int b) {
  a = RootOf(root, a), b = RootOf(root, b);
  if (a != b) root[size_t(std::max(a, b))] = std::min(a, b);
}

bool Before(ObjectId a, ObjectId b) {
  return a.index < b.index || (a.index == b.index && a.generation < b.generation);
}

// Where the vertical line at `x` runs through the shape: false if it misses.
bool Extent(const WorldShape& s, float x, float* y0, float* y1) {
  switch (s.kind) {
    case WorldShape::Kind::Circle: {
      float dx = x - s.v[0].x;
      float h2 = s.radius * s.radius - dx * dx;
      if (h2 <= 0) return false;
      float h = std::sqrt(h2);
      *y0 = s.v[0].y - h;
      *y1 = s.v[0].y + h;
      return true;
    }
    case WorldShape::Kind::Polygon: {
      float lo = 1e30f, hi = -1e30f;
      for (int i = 0; i < s.count; ++i) {
        Vec2 a = s.v[i], b = s.v[(i + 1) % s.count];
        if (a.x == b.x || x < std::min(a.x, b.x) || x > std::max(a.x, b.x)) continue;
        float y = a.y + (x - a.x) * (b.y - a.y) / (b.x - a.x);
        lo = std::min(lo, y);
        hi = std::max(hi, y);
      }
      if (hi <= lo) return false;
      *y0 = lo;
      *y1 = hi;
      return true;
    }
    case WorldShape::Kind::Segment:
      return false;
  }
  return false;
}

}  // namespace

float LiquidWorld::PushBody(const Particle& p, size_t shape, Vec2 contact, Vec2 n, float /*depth*/, bool first, float dt) {
  if (shapeBodies_[shape].mass > 0 && first) Impact(p, shape, contact, n, dt);
  return 1;
}

void LiquidWorld::Impact(const Particle& p, size_t shape, Vec2 contact, Vec2 n, float dt) {
  Rigidbody2D& body = *shapes_[shape].body;
  // The body as the impacts so far this step left it: a row of drops
  // striking it together stops it, and never throws it back.
  BodyState st = ReadBodyState(body);
  if (st.mass <= 0) return;
  Vec2 rc = contact - st.center;
  Vec2 vb = st.velocity + Vec2{-st.angularVelocity * rc.y, st.angularVelocity * rc.x};
  // The drop as it came, before this step's gravity.
  Vec2 vd = p.v - engine_.physics().gravity() * (p.gravityScale * dt);
  float u = Dot(vb - vd, n) - kRestingSpeed;
  if (u <= 0) return;
  float cr = Cross(rc, n);
  float k = 1.0f / st.mass + (st.inertia > 0 ? cr * cr / st.inertia : 0.0f);
  float m = 1.0f / k;  // the body's mass at the contact, along the normal
  float j = u * p.mass * m / (p.mass + m);
  ApplyImpulseAt(body, n * -j, contact, st.awake || j / st.mass > kWakeSpeed);
}

void LiquidWorld::Wetting(const Particle& p, size_t shape, Vec2 at, Vec2 from, Vec2 n, float dt) {
  Wet& wt = wet_[size_t(shapeWet_[shape])];
  if (n.y < kRiding) wt.level = std::max(wt.level, at.y + p.r);
  wt.density += p.density;
  wt.gravityScale += p.gravityScale;
  wt.velocity += (at - from) * (1.0f / dt);
  ++wt.drops;
}

void LiquidWorld::GroupWetBodies() {
  const size_t n = wet_.size();
  // Each body's shapes, in shape order.
  wetShapeStart_.assign(n + 1, 0);
  for (size_t s = 0; s < shapes_.size(); ++s)
    if (shapeWet_[s] >= 0) ++wetShapeStart_[size_t(shapeWet_[s]) + 1];
  for (size_t k = 0; k < n; ++k) wetShapeStart_[k + 1] += wetShapeStart_[k];
  wetShapes_.resize(size_t(wetShapeStart_[n]));
  wetRoot_.assign(wetShapeStart_.begin(), wetShapeStart_.end() - 1);  // borrowed as write cursors
  for (size_t s = 0; s < shapes_.size(); ++s)
    if (shapeWet_[s] >= 0) wetShapes_[size_t(wetRoot_[size_t(shapeWet_[s])]++)] = int(s);
  // Bodies close enough for one to stand in the other's liquid beside it
  // measure the liquid as one: a union, each set's root its first body.
  wetRoot_.resize(n);
  for (size_t k = 0; k < n; ++k) wetRoot_[k] = int(k);
  // Shapes swept along the axis they spread over most: each meets those
  // that start before it ends.
  Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
  for (int q : wetShapes_) {
    lo = {std::min(lo.x, shapes_[size_t(q)].lo.x), std::min(lo.y, shapes_[size_t(q)].lo.y)};
    hi = {std::max(hi.x, shapes_[size_t(q)].hi.x), std::max(hi.y, shapes_[size_t(q)].hi.y)};
  }
  const int axis = hi.y - lo.y > hi.x - lo.x ? 1 : 0;
  auto low = [&](int q) { return axis ? shapes_[size_t(q)].lo.y : shapes_[size_t(q)].lo.x; };
  std::vector<int>& order = wetOrder_;
  order = wetShapes_;
  std::sort(order.begin(), order.end(), [&](int a, int b) { return low(a) < low(b) || (low(a) == low(b) && a < b); });
  for (size_t i = 0; i < order.size(); ++i) {
    const WorldShape& a = shapes_[size_t(order[i])];
    const float end = (axis ? a.hi.y : a.hi.x) + kBeside;
    for (size_t j = i + 1; j < order.size(); ++j) {
      if (low(order[j]) > end) break;
      const WorldShape& b = shapes_[size_t(order[j])];
      if (shapeWet_[size_t(order[i])] == shapeWet_[size_t(order[j])]) continue;
      if (a.lo.x > b.hi.x + kBeside || b.lo.x > a.hi.x + kBeside || a.lo.y > b.hi.y + kBeside ||
          b.lo.y > a.hi.y + kBeside)
        continue;
      Join(wetRoot_, shapeWet_[size_t(order[i])], shapeWet_[size_t(order[j])]);
    }
  }
  for (size_t k = 0; k < n; ++k) wetRoot_[k] = wetRoot_[size_t(wetRoot_[k])];  // roots come first
  // Members in a row per group, in body order.
  groupStart_.assign(n + 1, 0);
  for (size_t k = 0; k < n; ++k) ++groupStart_[size_t(wetRoot_[k]) + 1];
  for (size_t k = 0; k < n; ++k) groupStart_[k + 1] += groupStart_[k];
  groupMembers_.resize(n);
  touchStart_.assign(groupStart_.begin(), groupStart_.end() - 1);  // write cursors
  for (size_t k = 0; k < n; ++k) groupMembers_[size_t(touchStart_[size_t(wetRoot_[k])]++)] = int(k);
}

void LiquidWorld::WakeTouching(const int* first, const int* last) {
  const size_t n = wet_.size();
  if (!islandsMade_) {
    islandsMade_ = true;
    islandRoot_.resize(n);
    for (size_t k = 0; k < n; ++k) islandRoot_[k] = int(k);
    islandAwake_.assign(n, 0);
    bodyWet_.clear();
    for (size_t k = 0; k < n; ++k) bodyWet_.push_back({wet_[k].body, int(k)});
    std::sort(bodyWet_.begin(), bodyWet_.end());
  }
  for (const int* m = first; m != last; ++m) {
    touching_.clear();
    TouchingLooseBodies(*wet_[size_t(*m)].body, touching_);
    for (Rigidbody2D* other : touching_) {
      auto it = std::lower_bound(bodyWet_.begin(), bodyWet_.end(), std::pair<Rigidbody2D*, int>{other, -1});
      if (it != bodyWet_.end() && it->first == other) Join(islandRoot_, *m, it->second);
    }
  }
  for (const int* m = first; m != last; ++m)
    if (buoyant_[size_t(*m)].wakes) islandAwake_[size_t(RootOf(islandRoot_, *m))] = 1;
  for (const int* m = first; m != last; ++m)
    if (islandAwake_[size_t(RootOf(islandRoot_, *m))]) buoyant_[size_t(*m)].wakes = true;
}

void LiquidWorld::Buoyancy(float dt) {
  const Vec2 g = engine_.physics().gravity();
  const float weightPerMass = g.Length();
  afloatNext_.clear();
  // afloat_ is kept in object order.
  auto prior = [&](ObjectId id) -> const Afloat* {
    auto it = std::lower_bound(afloat_.begin(), afloat_.end(), id,
                               [](const Afloat& a, ObjectId o) { return Before(a.object, o); });
    return it != afloat_.end() && it->object == id ? &*it : nullptr;
  };
  GroupWetBodies();
  buoyant_.resize(wet_.size());
  islandsMade_ = false;
  for (size_t r = 0; r < wet_.size(); ++r) {
    const int* first = groupMembers_.data() + groupStart_[r];
    const int* last = groupMembers_.data() + groupStart_[r + 1];
    if (first == last) continue;  // not a group's first body
    int drops = 0;
    float densitySum = 0, scaleSum = 0, touchLevel = -1e30f;
    Vec2 touchFlow;
    Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    for (const int* m = first; m != last; ++m) {
      const Wet& wt = wet_[size_t(*m)];
      drops += wt.drops;
      densitySum += wt.density;
      scaleSum += wt.gravityScale;
      touchLevel = std::max(touchLevel, wt.level);
      touchFlow += wt.velocity;
      for (int k = wetShapeStart_[size_t(*m)]; k < wetShapeStart_[size_t(*m) + 1]; ++k) {
        const WorldShape& sh = shapes_[size_t(wetShapes_[size_t(k)])];
        lo = {std::min(lo.x, sh.lo.x), std::min(lo.y, sh.lo.y)};
        hi = {std::max(hi.x, sh.hi.x), std::max(hi.y, sh.hi.y)};
      }
    }
    if (drops == 0) continue;
    const float inv = 1.0f / float(drops);
    const float density = densitySum * inv;
    // The level and the flow of the liquid beside the group (see above);
    // with none beside it, those of the drops touching it from below or
    // from the side.
    float level = touchLevel;
    Vec2 flow = touchFlow * inv;
    {
      float top = -1e30f, bottom = 1e30f;
      Vec2 sum;
      int n = 0;
      for (int i : active_) {
        const Particle& p = particles_[size_t(i)];
        if (p.x.y < lo.y - kBeside || p.x.y > hi.y + kBeside) continue;
        float dx = p.x.x < lo.x ? lo.x - p.x.x : p.x.x - hi.x;
        if (dx < kBesideFrom || dx > kBeside) continue;
        top = std::max(top, p.x.y + p.r);
        bottom = std::min(bottom, p.x.y);
        sum += p.x - p.prev;
        ++n;
      }
      if (n > 0) {
        // Water a group carries along beside it, not reaching down to its
        // bottom, holds nothing up: it rides on the group.
        level = last - first == 1 || bottom < lo.y + kReach ? top : -1e30f;
        flow = sum * (1.0f / (float(n) * dt));
      }
    }
    // A group's level follows the liquid's with a lag: a level that kept
    // up with the water the group moves beside it would feed its bobbing.
    if (last - first > 1 && level > -1e29f) {
      float sum = 0;
      int had = 0;
      for (const int* m = first; m != last; ++m)
        if (const Afloat* a = prior(wet_[size_t(*m)].object); a && a->level > -1e29f) {
          sum += a->level;
          ++had;
        }
      if (had > 0) {
        const float was = sum / float(had);
        level = was + kLevelLag * (level - was);
      }
    }
    // Each body's area below the level, column by column across it.
    bool anyWakes = false, allWake = true;
    for (const int* m = first; m != last; ++m) {
      const int k = *m;
      Buoyant& b = buoyant_[size_t(k)];
      b.state = ReadBodyState(*wet_[size_t(k)].body);
      Vec2 blo{1e30f, 1e30f}, bhi{-1e30f, -1e30f};
      for (int q = wetShapeStart_[size_t(k)]; q < wetShapeStart_[size_t(k) + 1]; ++q) {
        const WorldShape& sh = shapes_[size_t(wetShapes_[size_t(q)])];
        blo = {std::min(blo.x, sh.lo.x), std::min(blo.y, sh.lo.y)};
        bhi = {std::max(bhi.x, sh.hi.x), std::max(bhi.y, sh.hi.y)};
      }
      const float width = (bhi.x - blo.x) / float(kColumns);
      float below = 0;
      Vec2 moment;
      for (int c = 0; c < kColumns; ++c) {
        const float x = blo.x + (float(c) + 0.5f) * width;
        float y0 = 1e30f, y1 = -1e30f;
        for (int q = wetShapeStart_[size_t(k)]; q < wetShapeStart_[size_t(k) + 1]; ++q) {
          float a, e;
          if (Extent(shapes_[size_t(wetShapes_[size_t(q)])], x, &a, &e)) {
            y0 = std::min(y0, a);
            y1 = std::max(y1, e);
          }
        }
        if (y1 <= y0) continue;
        float h = std::clamp(level - y0, 0.0f, y1 - y0);
        below += h;
        moment += Vec2{x * h, (y0 + 0.5f * h) * h};
      }
      b.area = below * width;
      b.lift = {};
      b.at = b.state.center;
      if (below > 0) {
        b.lift = g * (-density * b.area * scaleSum * inv);
        b.at = moment / below;
      }
      // A sleeping body wakes for a strike, a flow past it or a change of
      // its lift, and with it every body it touches (Box2D wakes them
      // together, and each must have its lift in that step).
      bool wakes = b.state.awake;
      if (!wakes) {
        const Afloat* before = prior(wet_[size_t(k)].object);
        b.held = before ? before->lift : Vec2{};
        Vec2 rel = flow - b.state.velocity;
        wakes = (b.lift - b.held).Length() > kWakeLift * b.state.mass * weightPerMass ||
                (b.area > 0 && rel.Length() > kWakeFlow);
      }
      b.wakes = wakes;
      anyWakes = anyWakes || wakes;
      allWake = allWake && wakes;
    }
    // Some wake and some sleep on: those touching a waking body, directly
    // or through others, wake with it.
    if (anyWakes && !allWake) WakeTouching(first, last);
    for (const int* m = first; m != last; ++m) {
      const Wet& wt = wet_[size_t(*m)];
      const Buoyant& b = buoyant_[size_t(*m)];
      const BodyState& st = b.state;
      if (!b.wakes) {
        const Afloat* before = prior(wt.object);
        afloatNext_.push_back({Ref<Rigidbody2D>(wt.body), wt.object, b.held, before ? before->level : -1e30f});
        continue;
      }
      if (!st.awake) WakeBody(*wt.body);
      afloatNext_.push_back({Ref<Rigidbody2D>(wt.body), wt.object, b.lift, last - first > 1 ? level : -1e30f});
      if (b.area <= 0) continue;
      ApplyForceAt(*wt.body, b.lift, b.at, false);
      Vec2 rel = flow - st.velocity;
      float f = std::min(1.0f, kDrag * dt * density * b.area / st.mass);
      ApplyImpulseAt(*wt.body, rel * (st.mass * f), st.center, false);
      if (st.inertia > 0) ApplyAngularImpulse(*wt.body, -st.angularVelocity * st.inertia * f, false);
    }
  }
  // A body the liquid held up and that lies dry now falls.
  std::sort(afloatNext_.begin(), afloatNext_.end(),
            [](const Afloat& a, const Afloat& b) { return Before(a.object, b.object); });
  size_t next = 0;
  for (const Afloat& a : afloat_) {
    while (next < afloatNext_.size() && Before(afloatNext_[next].object, a.object)) ++next;
    if (next < afloatNext_.size() && afloatNext_[next].object == a.object) continue;
    if (Rigidbody2D* rb = a.body.get()) {
      BodyState st = ReadBodyState(*rb);
      if (!st.awake && a.lift.Length() > kWakeLift * st.mass * weightPerMass) WakeBody(*rb);
    }
  }
  afloat_.swap(afloatNext_);
}

}  // namespace pf
