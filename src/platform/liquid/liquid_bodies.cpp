// How the liquid moves the bodies in it.
//
// A body on its own in the liquid feels three things:
//  - buoyancy: the weight of the liquid it displaces (its area below the
//    liquid's level beside it, times the liquid's density), pushing up at
//    the middle of that area. It is a force, integrated with gravity in the
//    next rigid step, so a body it holds up is still enough to sleep;
//  - drag towards the flow of the liquid beside it, in proportion to the
//    liquid displaced and never past that flow, so it only takes energy;
//  - impacts: a drop striking it faster than a resting drop hands over the
//    momentum of its approach, as two bodies meeting without a bounce.
// A drop resting on such a body hands over nothing: the liquid's weight on
// it is already in its buoyancy. Counting both (the pushes that keep
// resting drops out of it and the lift) would lift it twice and throw it out
// of the pool; counting only the pushes pins a coin on the floor under the
// water that floods it, since no drop gets under it to press it up.
//
// The level is that of the drops beside the body, not of the drops it
// carries along or that ride on it: those move with it, and a lift that
// followed the body's own motion would feed its bobbing instead of ending it.
//
// A body touching another loose body (a heap, a raft of coins) keeps the
// plain coupling: every drop put out of it hands it the momentum it loses,
// and the lift of the liquid over it as the drops around it stand. Bodies
// pressed together push the drops between them up as one; buoyancy from a
// level those drops raise would lift the heap and the water over it
// without end.
//
// A sleeping body stays asleep while the liquid holds it up as it did when
// it fell asleep and flows past it slower than a creep; a drop striking it,
// a pour or a drain that changes its lift wakes it, and so does losing the
// liquid that held it.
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
// The plain coupling's drag: per second, for a fully submerged body.
constexpr float kHeapDrag = 3.0f;
// Where beside a body the level and flow of its liquid are measured.
constexpr float kBesideFrom = 0.1f, kBeside = 0.4f;
// What wakes a sleeping body: a change of speed, of lift (as a share of
// its weight) or a flow past it faster than this.
constexpr float kWakeSpeed = 0.05f;
constexpr float kWakeLift = 0.05f;
constexpr float kWakeFlow = 0.05f;
constexpr int kColumns = 8;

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

float LiquidWorld::PushBody(const Particle& p, size_t shape, Vec2 contact, Vec2 n, float depth, bool first, float dt) {
  const BodyState& st = shapeBodies_[shape];
  if (st.mass <= 0) return 1;
  if (wet_[size_t(shapeWet_[shape])].heaped) {
    const float share = st.mass / (st.mass + p.mass);
    ApplyImpulseAt(*shapes_[shape].body, n * (-depth * share * p.mass / dt), contact);
    return share;
  }
  if (first) Impact(p, shape, contact, n, dt);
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
  wt.top = std::max(wt.top, at.y + p.r);
  wt.density += p.density;
  wt.gravityScale += p.gravityScale;
  wt.velocity += (at - from) * (1.0f / dt);
  ++wt.drops;
}

void LiquidWorld::Buoyancy(float dt) {
  const Vec2 g = engine_.physics().gravity();
  const float weightPerMass = g.Length();
  afloatNext_.clear();
  auto prior = [&](ObjectId id) -> const Afloat* {
    for (const Afloat& a : afloat_)
      if (a.object == id) return &a;
    return nullptr;
  };
  for (size_t k = 0; k < wet_.size(); ++k) {
    Wet& wt = wet_[k];
    if (wt.drops == 0) continue;
    BodyState st = ReadBodyState(*wt.body);
    if (st.mass <= 0) continue;
    Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    for (size_t s = 0; s < shapes_.size(); ++s)
      if (shapeWet_[s] == int(k)) {
        lo = {std::min(lo.x, shapes_[s].lo.x), std::min(lo.y, shapes_[s].lo.y)};
        hi = {std::max(hi.x, shapes_[s].hi.x), std::max(hi.y, shapes_[s].hi.y)};
      }
    const float inv = 1.0f / float(wt.drops);
    const float density = wt.density * inv;
    // The level and the flow of the liquid beside it (see above); a heaped
    // body takes the top of the drops around it, as the plain coupling does.
    float level = wt.heaped ? wt.top : wt.level;
    Vec2 flow = wt.velocity * inv;
    if (!wt.heaped) {
      float top = -1e30f;
      Vec2 sum;
      int n = 0;
      for (int i : active_) {
        const Particle& p = particles_[size_t(i)];
        if (p.x.y < lo.y - kBeside || p.x.y > hi.y + kBeside) continue;
        float dx = p.x.x < lo.x ? lo.x - p.x.x : p.x.x - hi.x;
        if (dx < kBesideFrom || dx > kBeside) continue;
        top = std::max(top, p.x.y + p.r);
        sum += p.x - p.prev;
        ++n;
      }
      if (n > 0) {
        level = top;
        flow = sum * (1.0f / (float(n) * dt));
      }
    }
    // The area below the level, column by column across the body.
    const float width = (hi.x - lo.x) / float(kColumns);
    float below = 0, inside = 0;
    Vec2 moment;
    for (int c = 0; c < kColumns; ++c) {
      const float x = lo.x + (float(c) + 0.5f) * width;
      float y0 = 1e30f, y1 = -1e30f;
      for (size_t s = 0; s < shapes_.size(); ++s) {
        float a, b;
        if (shapeWet_[s] == int(k) && Extent(shapes_[s], x, &a, &b)) {
          y0 = std::min(y0, a);
          y1 = std::max(y1, b);
        }
      }
      if (y1 <= y0) continue;
      float h = std::clamp(level - y0, 0.0f, y1 - y0);
      inside += y1 - y0;
      below += h;
      moment += Vec2{x * h, (y0 + 0.5f * h) * h};
    }
    const float area = below * width;
    Vec2 lift, at = st.center;
    if (below > 0) {
      lift = g * (-density * area * wt.gravityScale * inv);
      at = moment / below;
    }
    Vec2 rel = flow - st.velocity;
    if (wt.heaped) {
      if (below <= 0) continue;
      ApplyImpulseAt(*wt.body, lift * dt, at);
      float share = std::min(1.0f, kHeapDrag * dt) * below / inside;
      ApplyImpulseAt(*wt.body, rel * (st.mass * share), st.center);
      continue;
    }
    const Afloat* before = prior(wt.object);
    Vec2 held = before ? before->lift : Vec2{};
    if (!st.awake) {
      Vec2 change = lift - held;
      bool wake = change.Length() > kWakeLift * st.mass * weightPerMass || (area > 0 && rel.Length() > kWakeFlow);
      if (!wake) {
        afloatNext_.push_back({Ref<Rigidbody2D>(wt.body), wt.object, held});
        continue;
      }
      WakeBody(*wt.body);
    }
    afloatNext_.push_back({Ref<Rigidbody2D>(wt.body), wt.object, lift});
    if (area <= 0) continue;
    ApplyForceAt(*wt.body, lift, at, false);
    float f = std::min(1.0f, kDrag * dt * density * area / st.mass);
    ApplyImpulseAt(*wt.body, rel * (st.mass * f), st.center, false);
    if (st.inertia > 0) ApplyAngularImpulse(*wt.body, -st.angularVelocity * st.inertia * f, false);
  }
  // A body the liquid held up and that lies dry now falls.
  for (const Afloat& a : afloat_) {
    bool still = false;
    for (const Afloat& b : afloatNext_) still = still || b.object == a.object;
    if (still) continue;
    if (Rigidbody2D* rb = a.body.get()) {
      BodyState st = ReadBodyState(*rb);
      if (!st.awake && a.lift.Length() > kWakeLift * st.mass * weightPerMass) WakeBody(*rb);
    }
  }
  afloat_.swap(afloatNext_);
}

}  // namespace pf
