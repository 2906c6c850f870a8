/*
 * Keeps one list of liquid drops per engine and sends each drop's motion through one of two paths.
 * Awake lists the drop and, if its object has no Rigidbody2D, hands it to the engine's
 * LiquidWorld. Drops outside the solver are queued in Start and eased apart together on the first
 * FixedUpdate that follows. The velocity and radius accessors hide which path a drop took, and the
 * free functions at the end read the lists for callers.
 */
#include "platform/liquid/liquid_drop.h"
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include "platform/liquid/liquid_world.h"
#include "platform/physics/physics.h"
#include "platform/physics/world_shapes.h"
#include "platform/scene/engine.h"

namespace pf {

struct LiquidRegistryAccess {
  struct Lists {
    std::vector<LiquidDrop*> drops;
    // Held by Ref because a drop may be gone before the step that empties this queue; RelaxFresh
    // skips those.
    std::vector<Ref<LiquidDrop>> fresh;  // started, not yet seen by the physics
  };
  // Drops by engine serial. A swap-remove keeps listing and unlisting O(1),
  // so a level of hundreds of drops pays one vector slot a drop.
  static std::unordered_map<uint32_t, Lists>& lists() {
    static std::unordered_map<uint32_t, Lists> m;
    return m;
  }
  static void Add(LiquidDrop& d) {
    auto& v = lists()[d.engineSerial_].drops;
    d.index_ = v.size();
    v.push_back(&d);
  }
  static void Remove(LiquidDrop& d) {
    auto it = lists().find(d.engineSerial_);
    if (it == lists().end()) return;
    auto& v = it->second.drops;
    // Removing B from [A, B, C] puts C in slot 1, sets its index_ to 1 and pops the tail. The last
    // drop simply overwrites itself first.
    if (d.index_ < v.size() && v[d.index_] == &d) {
      v[d.index_] = v.back();
      v[d.index_]->index_ = d.index_;
      v.pop_back();
    }
    // Erasing the entry also discards its fresh queue and ends the life of any reference
    // LiquidDrops returned for this engine.
    if (v.empty()) lists().erase(it);
  }
  static void AddFresh(LiquidDrop& d) {
    auto it = lists().find(d.engineSerial_);
    if (it != lists().end()) it->second.fresh.emplace_back(&d);
  }
  static void RelaxFresh(LiquidDrop& any) {
    auto it = lists().find(any.engineSerial_);
    if (it == lists().end() || it->second.fresh.empty()) return;
    std::vector<LiquidDrop*> batch;
    for (auto& r : it->second.fresh)
      if (LiquidDrop* d = r.get(); d && !d->gameObject().destroyed()) batch.push_back(d);
    // Emptied before easing, so later drops in the same step find nothing left to do.
    it->second.fresh.clear();
    RelaxDrops(any.engine(), batch);
  }
};

LiquidDrop::~LiquidDrop() { Unlist(); }

void LiquidDrop::Awake() {
  // A second listing would overwrite index_ and leave a stale pointer behind.
  if (engineSerial_) return;
  engineSerial_ = engine().serial();
  LiquidRegistryAccess::Add(*this);
  body_ = gameObject().GetComponent<Rigidbody2D>();
  if (!body_) {
    world_ = &LiquidWorld::Of(engine());
    world_->Add(*this);
  }
}

void LiquidDrop::Start() {
  if (!isParticle()) LiquidRegistryAccess::AddFresh(*this);
}

void LiquidDrop::FixedUpdate() {
  if (isParticle()) return;  // the solver does it all
  // The first drop to run in a step eases apart every drop started since.
  LiquidRegistryAccess::RelaxFresh(*this);
  if (restSpeed > 0) {
    Rigidbody2D* rb = body_.get();
    if (rb && rb->IsAwake()) {
      Vec2 v = rb->velocity();
      float s2 = v.x * v.x + v.y * v.y;
      // Halves a slow drop's speed over the coming step. A force, not a new
      // velocity: setting one would restart the body's count towards sleep.
      if (s2 > 0 && s2 < restSpeed * restSpeed)
        rb->AddForce(v * (-0.5f * ReadBodyState(*rb).mass / engine().fixedDeltaTime()));
    }
  }
}

void LiquidDrop::OnDestroy() { Unlist(); }

void LiquidDrop::Unlist() {
  if (world_ && isParticle()) world_->Remove(*this);
  world_ = nullptr;
  if (!engineSerial_) return;
  // Needs the serial to find the list, so that is zeroed last. The zero makes the destructor's
  // call after OnDestroy harmless.
  LiquidRegistryAccess::Remove(*this);
  engineSerial_ = 0;
}

Vec2 LiquidDrop::position() const { return gameObject().position().xy(); }

float LiquidDrop::worldRadius() const {
  Vec3 s = gameObject().lossyScale();
  // A circle stays a circle under uneven scale: radius 0.2 at scale (2, -3) gives 0.6.
  float scale = std::max(std::fabs(s.x), std::fabs(s.y));
  if (isParticle() || !body_) return radius * scale;
  auto* c = gameObject().GetComponent<CircleCollider2D>();
  return c ? c->radius * scale : 0;
}

Vec2 LiquidDrop::velocity() const {
  if (isParticle()) return world_->Velocity(*this);
  Rigidbody2D* rb = body_.get();
  return rb ? rb->velocity() : Vec2{};
}

void LiquidDrop::SetVelocity(Vec2 v) {
  if (isParticle()) {
    world_->SetVelocity(*this, v);
  } else if (Rigidbody2D* rb = body_.get()) {
    rb->SetVelocity(v);
  }
}

const std::vector<LiquidDrop*>& LiquidDrops(const Engine& engine) {
  static const std::vector<LiquidDrop*> none;
  auto& m = LiquidRegistryAccess::lists();
  auto it = m.find(engine.serial());
  return it == m.end() ? none : it->second.drops;
}

std::vector<LiquidDropSample> SampleLiquid(const Engine& engine, LiquidKind kind) {
  std::vector<LiquidDropSample> out;
  for (LiquidDrop* d : LiquidDrops(engine)) {
    if (d->kind != kind || d->gameObject().destroyed() || !d->gameObject().activeInHierarchy()) continue;
    out.push_back({d->position(), d->worldRadius()});
  }
  return out;
}

// Unlike SampleLiquid, this counts inactive drops too.
size_t CountLiquidDrops(const Engine& engine, LiquidKind kind) {
  size_t n = 0;
  for (LiquidDrop* d : LiquidDrops(engine))
    if (d->kind == kind && !d->gameObject().destroyed()) ++n;
  return n;
}

}  // namespace pf
