/*
 * Keeps the princess idle until a contact decides her fate. Start finds her parts and plays the
 * idle loop; after that only OnCollisionEnter2D changes her, and only while the round is open.
 * Each outcome sets its flag and goes through SwitchState, and both deaths also end the round
 * through GameManager.
 */
#include "characters/princess.h"
#include "characters/round_links.h"
#include "platform/scene/engine.h"
#include "rounds/game_manager.h"

namespace pinfall {

void Princess::Start() {
  pf::GameObject& self = gameObject();
  _rigidbody = self.GetComponent<pf::Rigidbody2D>();
  pf::GameObject* skel = self.GetChild(0);
  _skeleton = skel ? skel->GetComponentInChildren<pf::SkeletonAnimation>() : nullptr;
  fireEffect = self.GetChild(1);
  if (!_skeleton) pf::ReportContent(self, "Princess needs a SkeletonAnimation on child 0");
  if (!fireEffect || !fireEffect->GetComponentInChildren<pf::ParticleSystem>())
    pf::ReportContent(self, "Princess needs a ParticleSystem on child 1 (fire)");
  Play("idle", true);
}

void Princess::Play(const char* animation, bool loop) {
  if (auto* s = _skeleton.get()) s->SetAnimation(0, animation, loop);
}

// Repeating the current state does nothing, so an animation is not restarted. Crouch and Jump are
// recorded but leave the running animation alone.
void Princess::SwitchState(PlayerState newState) {
  if (newState == state) return;
  state = newState;
  switch (newState) {
    case PlayerState::Idle: Play("idle", true); break;
    case PlayerState::Move: Play("run", true); break;
    case PlayerState::Die:
      Play("die(red)", false);
      engine().log().Write("PLAY DIE");
      break;
    case PlayerState::Win: Play("win", true); break;
    case PlayerState::Crouch:
    case PlayerState::Jump: break;
  }
}

void Princess::OnCollisionEnter2D(const pf::Collision2D& collision) {
  if (GameManager::RoundOver()) return;
  pf::GameObject* other = collision.gameObject;
  if (!other) return;
  pf::GameObject& self = gameObject();
  auto* gm = GameManager::instance.get();
  if (other->CompareTag("Magma") && !isDied) {
    isDied = true;
    SwitchState(PlayerState::Die);
    // The fire stays where she burned, for the rest of the scene.
    if (pf::GameObject* fire = fireEffect.get())
      PlayEffectOn(engine().Instantiate(fire, self.position(), self.rotation(), nullptr));
    // Lava stays deadly to the hero after she burns in it.
    if (gm) gm->GameOver();
  }
  // Height tells a blow from a push: the object's position must be more than 0.5 above hers. With
  // her at -2, a rock at -1.4 kills and one at -1.6 does not.
  if ((other->CompareTag("Weight") || other->CompareTag("Rock") || other->CompareTag("Saw")) &&
      other->position().y > self.position().y + 0.5f && !isDied) {
    isDied = true;
    SwitchState(PlayerState::Die);
    if (gm) gm->GameOver();
  }
  // Only her own cheer is set here; the hero's handler for the same contact calls GameWin.
  if (other->CompareTag("Hero")) {
    _isWin = true;
    SwitchState(PlayerState::Win);
  }
}

}  // namespace pinfall
