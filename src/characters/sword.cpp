#include "characters/sword.h"
#include "characters/round_links.h"
#include "platform/scene/engine.h"

namespace pinfall {

void Sword::Start() {
  _fire = gameObject().GetChild(1);
  if (!_fire || !_fire->GetComponentInChildren<pf::ParticleSystem>())
    pf::ReportContent(gameObject(), "Sword needs a ParticleSystem on child 1 (flame)");
}

void Sword::OnCollisionEnter2D(const pf::Collision2D& collision) {
  pf::GameObject* other = collision.gameObject;
  if (!other || !other->CompareTag("Magma")) return;
  PlayEffectOn(_fire.get());
  // Until it is gone the hero can still pick it up.
  engine().Destroy(&gameObject(), 2);
}

}  // namespace pinfall
