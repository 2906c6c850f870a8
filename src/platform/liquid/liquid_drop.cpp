#include "platform/liquid/liquid_drop.h"
#include <box2d/box2d.h>
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include "platform/physics/physics.h"
#include "platform/scene/engine.h"

namespace pf {

struct LiquidRegistryAccess {
  struct Lists {
    std::vector<LiquidDrop*> drops;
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
    if (d.index_ < v.size() && v[d.index_] == &d) {
      v[d.index_] = v.back();
      v[d.index_]->index_ = d.index_;
      v.pop_back();
    }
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
    it->second.fresh.clear();
    RelaxDrops(any.engine(), batch);
  }
};

LiquidDrop::~LiquidDrop() { Unlist(); }

void LiquidDrop::Awake() {
  if (engineSerial_) return;
  engineSerial_ = engine().serial();
  LiquidRegistryAccess::Add(*this);
}

void LiquidDrop::Start() { LiquidRegistryAccess::AddFresh(*this); }

void LiquidDrop::FixedUpdate() {
  // The first drop to run in a step eases apart every drop started since.
  LiquidRegistryAccess::RelaxFresh(*this);
  if (restSpeed > 0) {
    if (!body_) body_ = gameObject().GetComponent<Rigidbody2D>();
    Rigidbody2D* rb = body_.get();
    b2Body* b = rb ? rb->body() : nullptr;
    if (b && b->IsAwake()) {
      b2Vec2 v = b->GetLinearVelocity();
      float s2 = v.x * v.x + v.y * v.y;
      // Halves a slow drop's speed over the coming step. A force, not a new
      // velocity: setting one would restart the body's count towards sleep.
      if (s2 > 0 && s2 < restSpeed * restSpeed)
        b->ApplyForceToCenter((-0.5f * b->GetMass() / engine().fixedDeltaTime()) * v, false);
    }
  }
}

void LiquidDrop::OnDestroy() { Unlist(); }

void LiquidDrop::Unlist() {
  if (!engineSerial_) return;
  LiquidRegistryAccess::Remove(*this);
  engineSerial_ = 0;
}

Vec2 LiquidDrop::position() const { return gameObject().position().xy(); }

float LiquidDrop::radius() const {
  auto* c = gameObject().GetComponent<CircleCollider2D>();
  if (!c) return 0;
  Vec3 s = gameObject().lossyScale();
  return c->radius * std::max(std::fabs(s.x), std::fabs(s.y));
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
    out.push_back({d->position(), d->radius()});
  }
  return out;
}

size_t CountLiquidDrops(const Engine& engine, LiquidKind kind) {
  size_t n = 0;
  for (LiquidDrop* d : LiquidDrops(engine))
    if (d->kind == kind && !d->gameObject().destroyed()) ++n;
  return n;
}

}  // namespace pf
