#include "rounds/stall_watch.h"
#include <algorithm>
#include "characters/goblin.h"
#include "characters/hero.h"
#include "platform/liquid/liquid_drop.h"
#include "platform/physics/physics.h"
#include "platform/scene/engine.h"
#include "rounds/game_manager.h"

namespace pinfall {

void StallWatch::Update() {
  pf::Engine& e = engine();
  auto* gm = GameManager::instance.get();
  if (!gm || gm->IsRoundOver()) return;
  const double now = e.time();
  if (e.input().pointerPressed) {
    // A move: the player is at it again, and what it sets going is new.
    lastMove = now;
    stillSince = now;
    covered_.clear();
    gm->isStalled = false;
    return;
  }
  if (lastMove < 0 || now + 1e-9 < nextCheck) return;
  nextCheck = now + checkEvery;
  if (SomethingMoved()) {
    stillSince = now;
    gm->isStalled = false;
    return;
  }
  if (!gm->isStalled && now - std::max(stillSince, lastMove) + 1e-9 >= stillFor) {
    gm->isStalled = true;
    e.Trace({{"ev", "stall"}, {"still", now - std::max(stillSince, lastMove)}});
  }
}

// Looked at every `checkEvery` seconds: a loose body moving, or a walking
// character reaching ground he has not covered since the stillness began.
// A hero pacing between two walls, or running in place against a step,
// stays inside what he covered and counts as still.
bool StallWatch::SomethingMoved() {
  bool moved = false;
  engine().ForEachObject([&](pf::GameObject& o) {
    if (moved || o.destroyed() || !o.activeInHierarchy()) return;
    auto* rb = o.GetComponent<pf::Rigidbody2D>();
    if (!rb || rb->bodyType != pf::BodyType::Dynamic) return;
    if (o.GetComponent<Hero>() || o.GetComponent<Goblin>()) {
      pf::Vec2 p = o.position().xy();
      auto key = std::make_pair(o.id().index, o.id().generation);
      auto it = covered_.find(key);
      if (it == covered_.end()) {
        covered_[key] = {p.x, p.x, p.y, p.y};
        return;
      }
      Span& s = it->second;
      if (p.x < s.x0 - newGround || p.x > s.x1 + newGround || p.y < s.y0 - newGround || p.y > s.y1 + newGround) {
        moved = true;
        covered_.clear();
        return;
      }
      s = {std::min(s.x0, p.x), std::max(s.x1, p.x), std::min(s.y0, p.y), std::max(s.y1, p.y)};
      return;
    }
    if (rb->IsAwake() && rb->velocity().Length() > restSpeed) moved = true;
  });
  // A pour still running or a pool still settling is the round going on:
  // drops are not bodies, so they are looked at on their own.
  if (!moved)
    for (const pf::LiquidDrop* d : pf::LiquidDrops(engine())) {
      const pf::GameObject& o = d->gameObject();
      if (o.destroyed() || !o.activeInHierarchy()) continue;
      if (d->velocity().Length() > restSpeed) {
        moved = true;
        break;
      }
    }
  return moved;
}

}  // namespace pinfall
