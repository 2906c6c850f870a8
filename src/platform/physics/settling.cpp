#include "platform/physics/settling.h"
#include <cmath>
#include <iterator>
#include "platform/physics/physics.h"
#include "platform/physics/physics_internal.h"

namespace pf {

namespace {

inline std::pair<uintptr_t, uintptr_t> PairKey(const Collider2D* a, const Collider2D* b) {
  auto x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
  return x < y ? std::make_pair(x, y) : std::make_pair(y, x);
}

// The box around a body's fixtures, grown by `margin`; false for none.
bool BodyBox(const b2Body* b, float margin, b2AABB* box) {
  bool any = false;
  for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext())
    for (int32 i = 0; i < f->GetShape()->GetChildCount(); ++i) {
      b2AABB fb;
      f->GetShape()->ComputeAABB(&fb, b->GetTransform(), i);
      if (!any) *box = fb;
      else box->Combine(fb);
      any = true;
    }
  box->lowerBound -= b2Vec2(margin, margin);
  box->upperBound += b2Vec2(margin, margin);
  return any;
}

// Settled bodies whose fixtures' boxes meet a box, in the tree's order.
struct SettledIn : b2QueryCallback {
  std::vector<Rigidbody2D*> found;
  bool ReportFixture(b2Fixture* f) override {
    Rigidbody2D* rb = BodyOf(f->GetBody());
    if (rb && rb->settles && f->GetBody()->GetType() == b2_staticBody) {
      for (Rigidbody2D* x : found)
        if (x == rb) return true;
      found.push_back(rb);
    }
    return true;
  }
};

b2Vec2 Up(const b2World& world) {
  b2Vec2 g = world.GetGravity();
  float l = g.Length();
  return l > 0 ? b2Vec2(-g.x / l, -g.y / l) : b2Vec2(0, 1);
}

}  // namespace

bool Settling::Quiet(const Collider2D* a, const Collider2D* b) {
  if (quiet_.empty()) return false;
  auto it = quiet_.find(PairKey(a, b));
  if (it == quiet_.end()) return false;
  quiet_.erase(it);
  return true;
}

void Settling::Forget(const Collider2D* c) {
  const auto x = reinterpret_cast<uintptr_t>(c);
  for (auto it = quiet_.begin(); it != quiet_.end();)
    it = it->first.first == x || it->first.second == x ? quiet_.erase(it) : std::next(it);
}

void Settling::Remember(b2Body* body, std::vector<Key>* keep) {
  // Box2D remakes the contacts a step or two later; their first touch is
  // not news.
  for (b2ContactEdge* ce = body->GetContactList(); ce; ce = ce->next) {
    b2Contact* c = ce->contact;
    if (!c->IsTouching()) continue;
    Collider2D* a = ColliderOf(c->GetFixtureA());
    Collider2D* b = ColliderOf(c->GetFixtureB());
    if (!a || !b) continue;
    quiet_[PairKey(a, b)] = step_ + 3;
    if (keep) keep->push_back(PairKey(a, b));
  }
}

void Settling::Settle(Rigidbody2D& rb) {
  b2Body* b = rb.body_;
  rb.settledTouches_.clear();
  Remember(b, &rb.settledTouches_);
  b->SetType(b2_staticBody);
  // Its proxies are remade tight: a grain that fell fast still has the
  // long box the broad phase gave it for the fall, and as ground that box
  // would pair it with every neighbour (a contact and a time of impact to
  // compute each step) and put it in the path of every ray.
  b->SetEnabled(false);
  b->SetEnabled(true);
  rb.settled_ = true;
  rb.stillTime_ = 0;
}

void Settling::Thaw(Rigidbody2D& rb, bool withLoad) {
  if (!rb.settled_ || !rb.body_) return;
  b2Body* b = rb.body_;
  Remember(b, nullptr);
  for (const Key& k : rb.settledTouches_) quiet_[k] = step_ + 3;
  rb.settledTouches_.clear();
  rb.settled_ = false;
  rb.stillTime_ = 0;
  b->SetType(b2_dynamicBody);  // at rest, awake
  Physics::ApplyMass(rb);
  if (withLoad) ThawLoad(b);
}

void Settling::ThawLoad(b2Body* body) {
  // What lies on a thawed body may have lost its hold: thaw the settled
  // bodies touching it from above, and theirs in turn.
  const b2Vec2 up = Up(world_);
  std::vector<b2Body*> open{body};
  while (!open.empty()) {
    b2Body* b = open.back();
    open.pop_back();
    b2AABB box;
    if (!BodyBox(b, 0.05f, &box)) continue;
    SettledIn q;
    world_.QueryAABB(&q, box);
    const float level = b2Dot(b->GetWorldCenter(), up);
    for (Rigidbody2D* rb : q.found) {
      if (!rb->settled_ || b2Dot(rb->body_->GetWorldCenter(), up) <= level) continue;
      Thaw(*rb, false);
      open.push_back(rb->body_);
    }
  }
}

void Settling::ThawAround(const b2AABB& box) {
  SettledIn q;
  world_.QueryAABB(&q, box);
  for (Rigidbody2D* rb : q.found) Thaw(*rb, true);
}

void Settling::Sweep(b2Body* kinematic, const b2Vec2& target, float) {
  b2AABB box;
  if (!BodyBox(kinematic, 0.1f, &box)) return;
  // Where it is and where it is going.
  b2Vec2 d = target - kinematic->GetPosition();
  b2AABB to = box;
  to.lowerBound += d;
  to.upperBound += d;
  box.Combine(to);
  ThawAround(box);
}

void Settling::BodyGone(b2Body* body) {
  b2AABB box;
  if (!BodyBox(body, 0.05f, &box)) return;
  ThawAround(box);
}

void Settling::AfterStep(float dt) {
  ++step_;
  for (auto it = quiet_.begin(); it != quiet_.end();) it = it->second < step_ ? quiet_.erase(it) : std::next(it);

  // Strikes and lost holds, from the contacts of settled bodies with moving
  // ones. Thawing remakes contacts, so the list is read first.
  struct Thawing { Rigidbody2D* rb; bool withLoad; };
  std::vector<Thawing> thaw;
  const b2Vec2 up = Up(world_);
  for (b2Contact* c = world_.GetContactList(); c; c = c->GetNext()) {
    if (c->GetFixtureA()->IsSensor() || c->GetFixtureB()->IsSensor()) continue;
    b2Body* ba = c->GetFixtureA()->GetBody();
    b2Body* bb = c->GetFixtureB()->GetBody();
    Rigidbody2D* ra = BodyOf(ba);
    Rigidbody2D* rbb = BodyOf(bb);
    const bool sa = ra && ra->settled_, sb = rbb && rbb->settled_;
    if (sa == sb) continue;
    b2Body* settled = sa ? ba : bb;
    b2Body* other = sa ? bb : ba;
    if (other->GetType() != b2_dynamicBody || !other->IsAwake()) continue;
    // n: from the settled body towards the other.
    b2Vec2 n, at;
    if (c->IsTouching() && c->GetManifold()->pointCount > 0) {
      b2WorldManifold wm;
      c->GetWorldManifold(&wm);
      n = sa ? wm.normal : -wm.normal;
      at = wm.points[0];
    } else {
      at = other->GetWorldCenter();
      n = at - settled->GetWorldCenter();
      if (n.Normalize() < b2_epsilon) continue;
    }
    b2Vec2 v = other->GetLinearVelocityFromWorldPoint(at);
    float away = b2Dot(v, n);
    Rigidbody2D* rb = sa ? ra : rbb;
    if (-away > kStrikeSpeed) thaw.push_back({rb, false});  // struck
    else if (away > kLeaveSpeed) thaw.push_back({rb, true});  // left
    else if (b2Dot(n, up) < -0.5f && v.LengthSquared() > kLeaveSpeed * kLeaveSpeed)
      thaw.push_back({rb, true});  // what it lies on slides away
  }
  for (const Thawing& t : thaw) Thaw(*t.rb, t.withLoad);

  // Bodies that have been still long enough settle.
  pending_.clear();
  for (b2Body* b = world_.GetBodyList(); b; b = b->GetNext()) {
    Rigidbody2D* rb = BodyOf(b);
    if (!rb || !rb->settles || rb->settled_) continue;
    if (b->GetType() != b2_dynamicBody || !b->IsEnabled()) {
      rb->stillTime_ = 0;
      continue;
    }
    bool still = b->GetLinearVelocity().LengthSquared() < kStillSpeed * kStillSpeed &&
                 std::fabs(b->GetAngularVelocity()) < kStillSpin;
    rb->stillTime_ = still ? rb->stillTime_ + dt : 0;
    if (rb->stillTime_ >= kStillTime) pending_.push_back(rb);
  }
  for (Rigidbody2D* rb : pending_) Settle(*rb);
}

}  // namespace pf
