/*
 * Keeps one Box2D world in step with the scene objects. The scene hooks build bodies and fixtures
 * whose user data points back to their components, which is how a contact or a moved body finds
 * its object. Code-driven moves are queued and carried out by Step, which runs the world, then
 * settling, then the companion. SyncTransforms copies poses back to the objects, and
 * DeliverContacts hands out the contacts queued during the step. Changes to fixtures or to a
 * body's enabled state call ShapesChanged, because the cached layer lists hold raw fixture
 * pointers.
 */
#include "platform/physics/physics.h"
#include "platform/core/check.h"
#include "platform/physics/settling.h"
#include "platform/physics/continuous.h"
#include <box2d/box2d.h>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include "platform/scene/engine.h"
#include "platform/core/portable_math.h"
#include "platform/physics/physics_internal.h"

namespace pf {

namespace {
// Box2D asserts on degenerate polygons; refuse them here instead.
bool SetPolygon(b2PolygonShape& shape, const b2Vec2* pts, int n) {
  // The loop sums the shoelace formula, which gives twice the signed area: a 1 by 1 square gives 2
  // or -2 by winding, and fabs accepts both. A 0.001 by 0.0004 box gives 8e-7 and is refused.
  if (n < 3) return false;
  float area = 0;
  for (int i = 0; i < n; ++i) {
    const b2Vec2& a = pts[i];
    const b2Vec2& b = pts[(i + 1) % n];
    area += a.x * b.y - b.x * a.y;
  }
  if (std::fabs(area) < 1e-6f) return false;
  shape.Set(pts, n);
  return true;
}
}  // namespace

// Kinematic bodies moved by code travel to their target during the next step
// instead of jumping there, so what they push is pushed, not tunnelled.
struct Physics::KinematicMoves {
  // A target in world units and radians. MoveBody keeps at most one entry per body, and
  // DestroyBody removes the entry so that Step never follows a dead pointer.
  struct Move { b2Body* body; b2Vec2 pos; float angle; };
  std::vector<Move> moves;
};

// Box2D calls this object back while the world is locked, when bodies and fixtures can't be made
// or destroyed. So BeginContact just queues the pair, and component code runs later from
// DeliverContacts.
struct Physics::ContactListener : public b2ContactListener, public b2ContactFilter {
  Physics* physics;
  // Handles rather than pointers: a handler called for an earlier contact may destroy a collider
  // that is still waiting in the queue.
  struct Begin { Ref<Collider2D> a, b; };
  std::vector<Begin> begins;
  // Touching fixture pairs per collider pair: a capsule or an edge chain is
  // several fixtures, but one collider touching another is one contact.
  std::map<std::pair<uintptr_t, uintptr_t>, int> touching;

  // Puts the lower address first, so (a, b) and (b, a) count as one pair whichever order Box2D
  // reports.
  static std::pair<uintptr_t, uintptr_t> Key(const Collider2D* a, const Collider2D* b) {
    auto x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
    return x < y ? std::make_pair(x, y) : std::make_pair(y, x);
  }
  void BeginContact(b2Contact* c) override {
    Collider2D* a = ColliderOf(c->GetFixtureA());
    Collider2D* b = ColliderOf(c->GetFixtureB());
    if (!a || !b) return;
    // Most colliders are one fixture: then a fixture pair is the collider pair
    // and the count is not needed.
    if (a->fixtures_.size() > 1 || b->fixtures_.size() > 1) {
      // A capsule of three fixtures landing on a box can begin three times: the first raises the
      // count to 1 and goes on, the others find 2 and 3 and stop here.
      if (++touching[Key(a, b)] != 1) return;
    }
    // Remade because a body settled or thawed: not a new contact.
    if (physics->settling_ && physics->settling_->Quiet(a, b)) return;
    begins.push_back({Ref<Collider2D>(a), Ref<Collider2D>(b)});
  }
  void EndContact(b2Contact* c) override {
    Collider2D* a = ColliderOf(c->GetFixtureA());
    Collider2D* b = ColliderOf(c->GetFixtureB());
    if (!a || !b) return;
    // Must be the same test as in BeginContact, or the counts would drift. Detach therefore
    // empties fixtures_ after destroying the fixtures, so the sizes seen here still match.
    if (a->fixtures_.size() <= 1 && b->fixtures_.size() <= 1) return;
    auto it = touching.find(Key(a, b));
    if (it != touching.end() && --it->second <= 0) touching.erase(it);
  }
  bool ShouldCollide(b2Fixture* fa, b2Fixture* fb) override {
    Collider2D* a = ColliderOf(fa);
    Collider2D* b = ColliderOf(fb);
    // A fixture with no collider has no layer, so the switches don't apply and it collides with
    // everything.
    if (!a || !b) return true;
    int la = a->gameObject().layer(), lb = b->gameObject().layer();
    // Reading one side is enough because IgnoreLayerCollision writes both entries alike. This
    // filter also replaces Box2D's own category and mask bits, which have no effect here.
    return (physics->collides_[la] >> lb) & 1u;
  }
};

Physics::Physics(Engine& engine) : engine_(engine) {
  world_ = std::make_unique<b2World>(b2Vec2(0, -9.81f));
  listener_ = std::make_unique<ContactListener>();
  kinematicMoves_ = std::make_unique<KinematicMoves>();
  listener_->physics = this;
  world_->SetContactListener(listener_.get());
  world_->SetContactFilter(listener_.get());
  // All bits set: every layer collides with every other until a switch says otherwise.
  for (auto& c : collides_) c = 0xFFFFFFFFu;
}

Physics::~Physics() {
  // The companion goes while the world and the other members still exist. The listener is unhooked
  // next because it is declared after world_ and so is destroyed before it.
  companion_.reset();
  world_->SetContactListener(nullptr);
  world_->SetContactFilter(nullptr);
}

Vec2 Physics::gravity() const { return V(world_->GetGravity()); }
void Physics::SetGravity(Vec2 g) { world_->SetGravity(B(g)); }

b2Body* Physics::CreateBody(GameObject& owner, BodyType type) {
  b2BodyDef bd;
  bd.type = type == BodyType::Dynamic ? b2_dynamicBody
            : type == BodyType::Kinematic ? b2_kinematicBody : b2_staticBody;
  Vec3 p = owner.position();
  bd.position.Set(p.x, p.y);
  bd.angle = owner.rotation() * kDegToRad;
  // An object created inactive gets a disabled body, which OnObjectActiveChanged switches on
  // later.
  bd.enabled = owner.activeInHierarchy();
  return world_->CreateBody(&bd);
}

void Physics::DestroyBody(b2Body* b) {
  auto& moves = kinematicMoves_->moves;
  // A move still queued for this body would be followed by the next Step after the body is gone.
  moves.erase(std::remove_if(moves.begin(), moves.end(), [b](auto& t) { return t.body == b; }), moves.end());
  world_->DestroyBody(b);
  ShapesChanged();
}

void Physics::BodyFollowsObject(GameObject& o) {
  auto* rb = o.GetComponent<Rigidbody2D>();
  if (!rb || !rb->body_) return;
  MoveBody(*rb, o.position().xy(), o.rotation());
}

// Enabled kinematic bodies are queued for the next step; others, including disabled kinematic
// ones, are placed at once. A settled body is thawed before it is placed.
void Physics::MoveBody(Rigidbody2D& rb, Vec2 position, float degrees) {
  b2Body* b = rb.body_;
  if (!b) return;
  float angle = degrees * kDegToRad;
  // Level geometry that code moves becomes kinematic, so it sweeps.
  if (rb.implicit_ && b->GetType() == b2_staticBody) b->SetType(b2_kinematicBody);
  if (b->GetType() == b2_kinematicBody && b->IsEnabled()) {
    // A second move before the step replaces the first, so the last target wins and Step sees the
    // body once.
    for (auto& t : kinematicMoves_->moves)
      if (t.body == b) { t.pos = B(position); t.angle = angle; return; }
    kinematicMoves_->moves.push_back({b, B(position), angle});
    return;
  }
  rb.Thaw();
  b->SetTransform(B(position), angle);
  b->SetAwake(true);
}

// ---------------------------------------------------------------------------
// Scene hooks

void Physics::OnObjectsCreated(const std::vector<GameObject*>& created) {
  for (auto* o : created)
    for (auto& c : o->components_)
      if (auto* rb = dynamic_cast<Rigidbody2D*>(c.get())) SetUpBody(*rb);
  // Goes by index because Attach may add a Rigidbody2D to this same object, which can reallocate
  // components_ and break an iterator.
  for (auto* o : created)
    for (size_t i = 0; i < o->components_.size(); ++i)
      if (auto* col = dynamic_cast<Collider2D*>(o->components_[i].get())) col->Attach();
  // Attach weighs the bodies that colliders join; this pass also gives a body without colliders
  // its mass.
  for (auto* o : created)
    for (auto& c : o->components_)
      if (auto* rb = dynamic_cast<Rigidbody2D*>(c.get())) ApplyMass(*rb);
}

void Physics::OnComponentAdded(Component& c) {
  if (auto* rb = dynamic_cast<Rigidbody2D*>(&c)) {
    SetUpBody(*rb);
    ApplyMass(*rb);
  }
  if (auto* col = dynamic_cast<Collider2D*>(&c)) col->Attach();
}

void Physics::OnObjectActiveChanged(GameObject& o) {
  bool on = o.activeInHierarchy();
  for (auto& c : o.components_)
    if (auto* rb = dynamic_cast<Rigidbody2D*>(c.get()))
      if (rb->body_) {
        // Disabling a body makes Box2D destroy its contacts, so settling is told while they still
        // exist. The IsEnabled test keeps a body that is already off from being reported again.
        if (!on && settling_ && rb->body_->IsEnabled()) settling_->BodyGone(rb->body_);
        rb->body_->SetEnabled(on);
        ShapesChanged();
      }
}

void Physics::OnObjectMoved(GameObject& o) {
  for (auto& c : o.components_)
    if (auto* rb = dynamic_cast<Rigidbody2D*>(c.get()))
      if (rb->body_) BodyFollowsObject(o);
}

void Physics::OnObjectDestroyed(GameObject& o) {
  // What the object's bodies held up may fall.
  if (settling_)
    for (auto& c : o.components_) {
      if (auto* rb = dynamic_cast<Rigidbody2D*>(c.get()))
        if (rb->body_) settling_->BodyGone(rb->body_);
      if (auto* col = dynamic_cast<Collider2D*>(c.get())) settling_->Forget(col);
    }
  // Bodies go before the object so Box2D's end-contact calls still find it.
  for (auto& c : o.components_)
    if (auto* col = dynamic_cast<Collider2D*>(c.get())) col->Detach();
  for (auto& c : o.components_)
    if (auto* rb = dynamic_cast<Rigidbody2D*>(c.get()))
      if (rb->body_) { DestroyBody(rb->body_); rb->body_ = nullptr; }
}

void Physics::Step(float dt) {
  for (auto& t : kinematicMoves_->moves) {
    // The velocity that covers the whole distance in one step: from x = 2 to 2.5 with dt 0.02 it
    // is 0.5 / 0.02 = 25 units per second.
    b2Vec2 d = t.pos - t.body->GetPosition();
    t.body->SetLinearVelocity((1.0f / dt) * d);
    t.body->SetAngularVelocity((t.angle - t.body->GetAngle()) / dt);
    // Settled debris in its way moves again, and what lay on it.
    if (settling_ && (d.x != 0 || d.y != 0 || t.angle != t.body->GetAngle())) settling_->Sweep(t.body, t.pos, t.angle);
  }
  // Decided anew for each step, after the velocities above are set.
  world_->SetContinuousPhysics(NeedsContinuous(*world_, dt));
  world_->Step(dt, velocityIterations, positionIterations);
  for (auto& t : kinematicMoves_->moves) {
    // Rounding or Box2D's limit on movement per step can leave the body short, so it is put
    // exactly on its target. The velocity is then cleared, or the body would drift on in the next
    // step.
    t.body->SetTransform(t.pos, t.angle);
    t.body->SetLinearVelocity({0, 0});
    t.body->SetAngularVelocity(0);
  }
  kinematicMoves_->moves.clear();
  if (settling_) settling_->AfterStep(dt);
  if (companion_) companion_->Step(dt);
}

void Physics::SetCompanion(std::unique_ptr<PhysicsCompanion> c) { companion_ = std::move(c); }

void Physics::SyncTransforms() {
  for (b2Body* b = world_->GetBodyList(); b; b = b->GetNext()) {
    // Static, sleeping and disabled bodies are passed over, and their objects keep the transform
    // they have.
    if (b->GetType() == b2_staticBody || !b->IsAwake() || !b->IsEnabled()) continue;
    Rigidbody2D* rb = BodyOf(b);
    if (!rb) continue;
    GameObject& o = rb->gameObject();
    Vec2 p = V(b->GetPosition());
    float deg = b->GetAngle() / kDegToRad;
    if (!o.parent_) {
      // The fields are written directly, so the change is not reported back through OnObjectMoved.
      // The z coordinate stays as it was.
      o.localPos_.x = p.x;
      o.localPos_.y = p.y;
      o.localRot_ = deg;
    } else {
      // Bodies live in world space, so the pose is brought into the parent's space: a body at 90
      // degrees under a parent at 30 gets a local rotation of 60.
      Vec2 l = o.parent_->InverseTransformPoint(p);
      o.localPos_.x = l.x;
      o.localPos_.y = l.y;
      o.localRot_ = deg - o.parent_->rotation();
    }
  }
}

namespace {
void DeliverEnter(Collider2D* mine, Collider2D* other) {
  Collision2D info{&other->gameObject(), other, mine};
  GameObject& o = mine->gameObject();
  auto run = [&](GameObject& g) {
    // The size is read again on each turn and no iterator is held, since a handler may add
    // components to the object.
    for (size_t i = 0; i < g.components().size(); ++i) {
      Component* c = g.components()[i].get();
      if (c->awoken()) c->OnCollisionEnter2D(info);
    }
  };
  run(o);
  // A collider on a child object also reports to the object that holds the body. When both are the
  // same object it is called once.
  if (Rigidbody2D* rb = mine->attachedRigidbody())
    if (&rb->gameObject() != &o) run(rb->gameObject());
}
void DeliverStay(Collider2D* mine, Collider2D* other) {
  Collision2D info{&other->gameObject(), other, mine};
  GameObject& o = mine->gameObject();
  auto run = [&](GameObject& g) {
    for (size_t i = 0; i < g.components().size(); ++i) {
      Component* c = g.components()[i].get();
      if (c->awoken() && c->WantsCollisionStay()) c->OnCollisionStay2D(info);
    }
  };
  run(o);
  if (Rigidbody2D* rb = mine->attachedRigidbody())
    if (&rb->gameObject() != &o) run(rb->gameObject());
}
// Looks at the same objects DeliverStay calls. RefreshStay stores the answer in stayListener_, so
// DeliverContacts can skip uninterested pairs without walking their components.
bool WantsStay(Collider2D* c) {
  auto wants = [](GameObject& g) {
    for (auto& x : g.components()) if (x->WantsCollisionStay()) return true;
    return false;
  };
  if (wants(c->gameObject())) return true;
  if (Rigidbody2D* rb = c->attachedRigidbody()) return wants(rb->gameObject());
  return false;
}
}  // namespace

void Physics::DeliverContacts() {
  // First contacts, in the order Box2D found them; A's side, then B's.
  std::vector<ContactListener::Begin> begins;
  // Taking the queue first leaves the listener's list empty, so nothing a handler causes can
  // change the list being walked.
  begins.swap(listener_->begins);
  for (auto& e : begins) {
    Collider2D* a = e.a.get();
    Collider2D* b = e.b.get();
    if (!a || !b) continue;
    DeliverEnter(a, b);
    // The first handler may have destroyed either collider, so both handles are read again.
    a = e.a.get();
    b = e.b.get();
    if (a && b) DeliverEnter(b, a);
  }
  // Ongoing contacts, for the components that asked for them.
  std::vector<std::pair<Ref<Collider2D>, Ref<Collider2D>>> stays;
  std::set<std::pair<uintptr_t, uintptr_t>> seen;  // once per collider pair
  // Pairs are collected before any handler runs, because a handler that destroys a fixture also
  // changes Box2D's contact list. A pair that has just had its enter call gets a stay call here
  // too if it still touches.
  for (b2Contact* c = world_->GetContactList(); c; c = c->GetNext()) {
    // Box2D lists a contact as soon as the bounding boxes overlap, so being in the list doesn't
    // mean touching.
    if (!c->IsTouching() || !c->IsEnabled()) continue;
    Collider2D* a = ColliderOf(c->GetFixtureA());
    Collider2D* b = ColliderOf(c->GetFixtureB());
    if (!a || !b) continue;
    if (!a->stayListener_ && !b->stayListener_) continue;
    bool multi = a->fixtures_.size() > 1 || b->fixtures_.size() > 1;
    // Two single-fixture colliders share one contact, so the set is needed just for pairs where
    // either side has several fixtures.
    if (!multi || seen.insert(ContactListener::Key(a, b)).second) stays.emplace_back(a, b);
  }
  for (auto& [ra, rbb] : stays) {
    Collider2D* a = ra.get();
    Collider2D* b = rbb.get();
    if (!a || !b) continue;
    if (a->stayListener_) DeliverStay(a, b);
    a = ra.get();
    b = rbb.get();
    if (a && b && b->stayListener_) DeliverStay(b, a);
  }
  if (companion_) companion_->DeliverContacts();
}

void Physics::RefilterLayer(int layer) {
  for (b2Body* b = world_->GetBodyList(); b; b = b->GetNext())
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
      Collider2D* c = ColliderOf(f);
      // Refilter marks the fixture's contacts to be tested again, so ShouldCollide is asked anew
      // in the next world step.
      if (c && c->gameObject().layer() == layer) f->Refilter();
    }
}

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
  PF_CHECK(a >= 0 && b >= 0 && a < kLayerCount && b < kLayerCount,
           "IgnoreLayerCollision: no layer " + std::to_string(a < 0 || a >= kLayerCount ? a : b));
  if (a < 0 || b < 0 || a >= kLayerCount || b >= kLayerCount) return;
  // Both entries change together to keep the table symmetric: ignoring layers 2 and 5 clears bit 5
  // of entry 2 and bit 2 of entry 5.
  if (ignore) {
    collides_[a] &= ~(1u << b);
    collides_[b] &= ~(1u << a);
  } else {
    collides_[a] |= 1u << b;
    collides_[b] |= 1u << a;
  }
  RefilterLayer(a);
  if (b != a) RefilterLayer(b);
}

void Physics::IgnoreLayerCollision(const std::string& a, const std::string& b, bool ignore) {
  int la = NameToLayer(a), lb = NameToLayer(b);
  PF_CHECK(la >= 0, "IgnoreLayerCollision: unknown layer \"" + a + "\"");
  PF_CHECK(lb >= 0, "IgnoreLayerCollision: unknown layer \"" + b + "\"");
  if (la < 0 || lb < 0) return;
  IgnoreLayerCollision(la, lb, ignore);
}

bool Physics::GetIgnoreLayerCollision(int a, int b) const {
  PF_CHECK(a >= 0 && b >= 0 && a < kLayerCount && b < kLayerCount,
           "GetIgnoreLayerCollision: no layer " + std::to_string(a < 0 || a >= kLayerCount ? a : b));
  // A layer out of range reads as not ignored.
  if (a < 0 || b < 0 || a >= kLayerCount || b >= kLayerCount) return false;
  return !((collides_[a] >> b) & 1u);
}

// OverlapPoint and the ray casts are in physics_queries.cpp.

// ---------------------------------------------------------------------------
// Rigidbody2D

Rigidbody2D::~Rigidbody2D() = default;

static b2BodyType ToB2(BodyType t) {
  return t == BodyType::Dynamic ? b2_dynamicBody : t == BodyType::Kinematic ? b2_kinematicBody : b2_staticBody;
}

void Rigidbody2D::Awake() {}
void Rigidbody2D::OnDestroy() {}

Vec2 Rigidbody2D::velocity() const { return body_ ? V(body_->GetLinearVelocity()) : Vec2{}; }
void Rigidbody2D::Thaw() {
  if (settled_ && body_) engine().physics().settling_->Thaw(*this, true);
}
void Rigidbody2D::SetVelocity(Vec2 v) {
  if (!body_) return;
  // A zero velocity doesn't thaw or wake, so stopping a settled body leaves it as ground.
  if (v.x != 0 || v.y != 0) Thaw();
  body_->SetLinearVelocity(B(v));
  if (v.x != 0 || v.y != 0) body_->SetAwake(true);
}
float Rigidbody2D::angularVelocity() const { return body_ ? body_->GetAngularVelocity() / kDegToRad : 0; }
void Rigidbody2D::SetAngularVelocity(float d) {
  if (!body_) return;
  if (d != 0) Thaw();
  body_->SetAngularVelocity(d * kDegToRad);
}
void Rigidbody2D::AddForce(Vec2 f, ForceMode mode) {
  if (body_ && (f.x != 0 || f.y != 0)) Thaw();
  // The type is tested after Thaw because a settled body is static until then and would lose the
  // force. Static and kinematic bodies ignore forces.
  if (!body_ || body_->GetType() != b2_dynamicBody) return;
  if (mode == ForceMode::Force) body_->ApplyForceToCenter(B(f), true);
  else body_->ApplyLinearImpulseToCenter(B(f), true);
}
void Rigidbody2D::SetBodyType(BodyType t) {
  bodyType = t;
  // With the flag cleared, a later Thaw does nothing and the type given here stands.
  settled_ = false;
  if (body_) body_->SetType(ToB2(t));
}
Vec2 Rigidbody2D::position() const { return body_ ? V(body_->GetPosition()) : gameObject().position().xy(); }
bool Rigidbody2D::IsAwake() const { return body_ && body_->IsAwake(); }

void Physics::SetUpBody(Rigidbody2D& rb) {
  // Lets the scene hooks and Attach both ask for the body, whichever comes first.
  if (rb.body_) return;
  b2Body* b = CreateBody(rb.gameObject(), rb.bodyType);
  b->SetLinearDamping(rb.linearDrag);
  b->SetAngularDamping(rb.angularDrag);
  b->SetGravityScale(rb.gravityScale);
  b->SetFixedRotation(rb.fixedRotation);
  b->SetBullet(rb.continuous);
  b->SetSleepingAllowed(rb.allowSleep);
  // BodyOf and the sync rely on this pointer, so the body must be destroyed before its component,
  // as OnObjectDestroyed does.
  b->GetUserData().pointer = reinterpret_cast<uintptr_t>(&rb);
  rb.body_ = b;
  // Made with the first body that settles, so settling_ may be null and is tested before use
  // elsewhere.
  if (rb.settles && !settling_) settling_ = std::make_unique<Settling>(*world_);
}

void Physics::ApplyMass(Rigidbody2D& rb) {
  b2Body* b = rb.body_;
  if (!b || b->GetType() != b2_dynamicBody) return;
  // Starts again from the mass the collider densities give, so repeated calls don't build on an
  // earlier override. A mass of zero or less keeps that result.
  b->ResetMassData();
  if (rb.mass > 0) {
    b2MassData md;
    b->GetMassData(&md);
    float factor = md.mass > 0 ? rb.mass / md.mass : 1;
    // Inertia about the centre scales with the mass; GetMassData reports it
    // about the body origin.
    float iCenter = md.I - md.mass * b2Dot(md.center, md.center);
    md.mass = rb.mass;
    md.I = iCenter * factor + rb.mass * b2Dot(md.center, md.center);
    b->SetMassData(&md);
  }
}

// ---------------------------------------------------------------------------
// Colliders

Collider2D::~Collider2D() = default;
void Collider2D::Awake() {}
void Collider2D::OnDestroy() {}

void Collider2D::Attach() {
  if (body_ || !fixtures_.empty()) return;
  Rigidbody2D* rb = gameObject().GetComponentInParent<Rigidbody2D>();
  if (!rb) {
    // A collider without a body gets a static one of its own, as level
    // geometry does.
    rb = gameObject().AddComponent<Rigidbody2D>();
    rb->bodyType = BodyType::Static;
    rb->implicit_ = true;
    // AddComponent may already have built the body with the default Dynamic type, before bodyType
    // was set; then it is corrected here. If there is no body yet, SetUpBody builds it static.
    if (rb->body_) rb->body_->SetType(b2_staticBody);
  }
  if (!rb->body_) engine().physics().SetUpBody(*rb);
  body_ = rb;
  gameObject().attachedBody_ = rb;
  GameObject& bodyObj = rb->gameObject();
  GameObject& self = gameObject();
  Vec2 bp = bodyObj.position().xy();
  // Negative, because toBody undoes the body's rotation. For a body at (10, 0) turned 90 degrees,
  // world point (10, 2) gives w = (0, 2) and lands at (2, 0) in body space.
  float br = -bodyObj.rotation() * kDegToRad;
  float cs = pf::Cos(br), sn = pf::Sin(br);
  auto toBody = [&](Vec2 local) {
    Vec2 w = self.TransformPoint(local) - bp;
    return Vec2{cs * w.x - sn * w.y, sn * w.x + cs * w.y};
  };
  // toBody already scales points, but a radius is not a point, so the shapes get the scale as
  // well. A mirrored object has negative scale, hence the absolute values.
  Vec3 s = self.lossyScale();
  BuildFixtures(rb->body_, toBody, {std::fabs(s.x), std::fabs(s.y)});
  // Adding fixtures with density makes Box2D recompute the body's mass, so the mass set on the
  // component is applied again.
  Physics::ApplyMass(*rb);
  RefreshStay();
}

void Collider2D::RefreshStay() {
  stayListener_ = WantsStay(this);
}

void Collider2D::Detach() {
  if (body_ && body_->body_) {
    // The list is still full here: destroying a touching fixture calls EndContact, which reads its
    // size.
    for (b2Fixture* f : fixtures_) body_->body_->DestroyFixture(f);
  }
  if (!fixtures_.empty()) engine().physics().ShapesChanged();
  fixtures_.clear();
  // Box2D recomputes the mass when a fixture goes, so a body on another object has its set mass
  // restored. For a body on this object, Rebuild's Attach does it, or OnObjectDestroyed removes
  // the body next.
  if (body_ && &body_->gameObject() != &gameObject() && body_->body_) Physics::ApplyMass(*body_);
  body_ = nullptr;
}

void Collider2D::Rebuild() {
  // A collider that was never attached has nothing to rebuild; Attach will read its current
  // fields. One whose shape was refused still has body_, so Rebuild can give it fixtures later.
  if (!body_) return;
  Detach();
  Attach();
  RefreshStay();
}

bool Collider2D::OverlapPoint(Vec2 p) const {
  // Edge shapes have no inside in Box2D, so an EdgeCollider2D contains no point.
  for (b2Fixture* f : fixtures_)
    if (f->TestPoint(B(p))) return true;
  return false;
}

bool Collider2D::Bounds(Vec2& lo, Vec2& hi) const {
  bool any = false;
  for (b2Fixture* f : fixtures_) {
    for (int child = 0; child < f->GetShape()->GetChildCount(); ++child) {
      // A disabled body has no broad-phase proxies: its box is computed.
      b2AABB box;
      if (f->GetBody()->IsEnabled()) box = f->GetAABB(child);
      else f->GetShape()->ComputeAABB(&box, f->GetBody()->GetTransform(), child);
      // The first box sets both corners and later ones widen them. Without a shape, lo and hi stay
      // untouched.
      if (!any) { lo = V(box.lowerBound); hi = V(box.upperBound); }
      else {
        lo = {std::min(lo.x, box.lowerBound.x), std::min(lo.y, box.lowerBound.y)};
        hi = {std::max(hi.x, box.upperBound.x), std::max(hi.y, box.upperBound.y)};
      }
      any = true;
    }
  }
  return any;
}

void Collider2D::AddFixture(b2Body* body, const void* shapeDef) {
  b2FixtureDef fd;
  fd.shape = static_cast<const b2Shape*>(shapeDef);
  fd.density = density;
  fd.friction = friction;
  fd.restitution = restitution;
  // A sensor pushes nothing but still begins contacts, so triggers reach OnCollisionEnter2D too.
  fd.isSensor = isTrigger;
  fd.userData.pointer = reinterpret_cast<uintptr_t>(this);
  // CreateFixture copies the shape, so callers can pass one from their own stack.
  fixtures_.push_back(body->CreateFixture(&fd));
  engine().physics().ShapesChanged();
}

void BoxCollider2D::BuildFixtures(b2Body* body, const std::function<Vec2(Vec2)>& toBody, Vec2) {
  // The corners are mapped one by one, so an object's rotation and uneven scale relative to its
  // body are built into the polygon.
  Vec2 h = size * 0.5f;
  b2Vec2 pts[4] = {B(toBody(offset + Vec2{-h.x, -h.y})), B(toBody(offset + Vec2{h.x, -h.y})),
                   B(toBody(offset + Vec2{h.x, h.y})), B(toBody(offset + Vec2{-h.x, h.y}))};
  b2PolygonShape shape;
  if (!SetPolygon(shape, pts, 4)) return;  // degenerate: no fixture
  AddFixture(body, &shape);
}

void CircleCollider2D::BuildFixtures(b2Body* body, const std::function<Vec2(Vec2)>& toBody, Vec2 scale) {
  b2CircleShape shape;
  shape.m_p = B(toBody(offset));
  // Box2D has no ellipse, so the larger scale wins: radius 0.5 at scale (1, 3) becomes 1.5.
  shape.m_radius = radius * std::max(scale.x, scale.y);
  if (shape.m_radius <= 0) return;
  AddFixture(body, &shape);
}

void PolygonCollider2D::BuildFixtures(b2Body* body, const std::function<Vec2(Vec2)>& toBody, Vec2) {
  if (points.size() < 3) return;
  std::vector<b2Vec2> pts;
  // Points beyond Box2D's vertex limit are dropped, and Set makes a convex hull of the rest, so a
  // concave outline is filled in.
  for (size_t i = 0; i < points.size() && i < b2_maxPolygonVertices; ++i)
    pts.push_back(B(toBody(offset + points[i])));
  b2PolygonShape shape;
  if (!SetPolygon(shape, pts.data(), int(pts.size()))) return;
  AddFixture(body, &shape);
}

void EdgeCollider2D::BuildFixtures(b2Body* body, const std::function<Vec2(Vec2)>& toBody, Vec2) {
  // Two-sided segments: Box2D's chains are one-sided and would let drops in from behind.
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    b2EdgeShape shape;
    // One fixture per segment: four points make three, and fewer than two points make none.
    shape.SetTwoSided(B(toBody(offset + points[i])), B(toBody(offset + points[i + 1])));
    AddFixture(body, &shape);
  }
}

void CapsuleCollider2D::BuildFixtures(b2Body* body, const std::function<Vec2(Vec2)>& toBody, Vec2 scale) {
  float w = size.x, h = size.y;
  bool horiz = horizontal;
  float r = (horiz ? h : w) * 0.5f;
  // Half the distance between the cap centres: size (0.5, 1) upright gives r = 0.25 and half = 0.5
  // - 0.25 = 0.25. A capsule no longer than it is wide gives 0, so both circles coincide and the
  // rectangle is left out.
  float half = std::max(0.0f, (horiz ? w : h) * 0.5f - r);
  Vec2 axis = horiz ? Vec2{1, 0} : Vec2{0, 1};
  // The caps take the scale across the capsule's axis. The rectangle below uses the unscaled r
  // because toBody scales its corners.
  float rs = r * (horiz ? scale.y : scale.x);
  for (float sgn : {-1.0f, 1.0f}) {
    b2CircleShape c;
    c.m_p = B(toBody(offset + axis * (sgn * half)));
    c.m_radius = rs;
    if (rs > 0) AddFixture(body, &c);
  }
  if (half > 0) {
    Vec2 side = horiz ? Vec2{0, r} : Vec2{r, 0};
    Vec2 a = axis * half;
    b2Vec2 pts[4] = {B(toBody(offset - a - side)), B(toBody(offset + a - side)),
                     B(toBody(offset + a + side)), B(toBody(offset - a + side))};
    b2PolygonShape p;
    if (SetPolygon(p, pts, 4)) AddFixture(body, &p);
  }
}

}  // namespace pf
