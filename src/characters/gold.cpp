#include "characters/gold.h"
#include "characters/hero.h"
#include "platform/scene/engine.h"
#include "rounds/game_manager.h"
#include "rounds/level.h"

namespace pinfall {

void Gold::Start() {
  pf::GameObject& self = gameObject();
  // About one in twenty sparkles.
  if (engine().random().Range(0, 20) == 5 && goldEffect)
    engine().Instantiate(goldEffect, self.position(), self.rotation(), &self);
  isGround = false;
}

void Gold::Update() {
  pf::GameObject& self = gameObject();
  pf::Vec2 origin = self.position().xy();
  // The chest looks from its bottom half, a coin from its centre.
  if (self.CompareTag("Chest")) origin.y -= 0.5f;
  pf::Physics& physics = engine().physics();
  // Level geometry first; rock (hardened lava, a boulder) is ground too,
  // though it is not level geometry: it counts when it lies nearer than what
  // the first probe found. Both probes share one walk of the world.
  static const pf::LayerMask kProbes[2] = {pf::LayerMask::Of({"Static"}), pf::LayerMask::Of({"Default"})};
  pf::RaycastHit hits[2];
  physics.Raycast(origin, {0, -1}, 1, std::span(kProbes, isGround ? 1 : 2), hits);
  _hitGround = hits[0];
  if (pf::GameObject* o = _hitGround.gameObject(); o && o->CompareTag("Ground")) isGround = true;
  if (isGround) return;
  const pf::RaycastHit& rock = hits[1];
  pf::GameObject* r = rock.gameObject();
  if (r && r->CompareTag("Rock") && (!_hitGround || rock.distance < _hitGround.distance)) isGround = true;
}

void Gold::OnCollisionEnter2D(const pf::Collision2D& collision) {
  pf::GameObject* other = collision.gameObject;
  if (!other || !other->CompareTag("Magma")) return;
  pf::GameObject& self = gameObject();
  // Already melted by another drop in this step.
  if (self.destroyed()) return;
  pf::Engine& e = engine();
  e.Destroy(&self);
  if (magmaEffect) {
    pf::GameObject* melt = e.Instantiate(magmaEffect, self.position(), self.rotation(), nullptr);
    e.Destroy(melt, 1);
  }
  // Not guarded by the round state: a coin lost after a win still loses.
  auto* level = Level::_instance.get();
  Hero* hero = level ? level->_hero.get() : nullptr;
  if (hero && !hero->isDied) {
    hero->isDied = true;
    hero->SwitchState(Hero::PlayerState::Die);
    if (auto* gm = GameManager::instance.get()) gm->GameOver();
  }
}

}  // namespace pinfall
