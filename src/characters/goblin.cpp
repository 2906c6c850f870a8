/*
 * Drives a goblin that walks, looks for the hero and the princess, dies to hazards or the sword,
 * and ends the round when it reaches the princess. Sight and waypoints only choose a direction in
 * moveHorizontal; FixedUpdate turns it into facing, animation and force. Collisions and GetDamage
 * lead to death, where isDied keeps one goblin from being counted twice. The kill count in
 * GameManager has to go up before GoblinVictoryTest compares it with the total.
 */
#include "characters/goblin.h"
#include <cmath>
#include "audio/sound_manager.h"
#include "characters/footing.h"
#include "characters/hero.h"
#include "characters/princess.h"
#include "characters/round_links.h"
#include "platform/scene/engine.h"
#include "rounds/game_manager.h"
#include "rounds/level.h"
#include "rounds/level_manager.h"

namespace pinfall {

namespace {
// In order: half height, radius, highest step on any ground, highest step on rock.
const Footing kGoblinFooting{0.5f, 0.3f, 0.25f, 0.8f};
}  // namespace

void Goblin::Awake() {
  pf::GameObject& self = gameObject();
  _rigidbody = self.GetComponent<pf::Rigidbody2D>();
  // Children are found by position, skeleton first and fire second, so their order in the template
  // matters.
  pf::GameObject* skel = self.GetChild(0);
  _skeleton = skel ? skel->GetComponentInChildren<pf::SkeletonAnimation>() : nullptr;
  fireEffect = self.GetChild(1);
  if (runWayPoint) moveHorizontal = 1;
  if (!_rigidbody) pf::ReportContent(self, "Goblin needs a Rigidbody2D on its own object");
  if (!_skeleton) pf::ReportContent(self, "Goblin needs a SkeletonAnimation on child 0");
  if (!fireEffect || !fireEffect->GetComponentInChildren<pf::ParticleSystem>())
    pf::ReportContent(self, "Goblin needs a ParticleSystem on child 1 (fire)");
}

void Goblin::Start() {
  if (auto* s = _skeleton.get()) {
    switch (_currentType) {
      case GoblinType::NO_WEAPON: s->SetSkin("default"); break;
      case GoblinType::SWORD: s->SetSkin("sword"); break;
      case GoblinType::BOW: s->SetSkin("bow"); break;
      default: break;  // the template's skin stays
    }
  }
  Play("idle", true);
  // The first look comes after 2 seconds, then one every half second. CancelInvoke uses the same
  // name to stop it.
  InvokeRepeating("SeekTarget", 2, 0.5, [this] { SeekTarget(); });
}

void Goblin::Play(const char* animation, bool loop) {
  if (auto* s = _skeleton.get()) s->SetAnimation(0, animation, loop);
}

// An unchanged state returns at once, so FixedUpdate can call this every step without restarting
// the animation.
void Goblin::SwitchState(PlayerState newState) {
  if (newState == state) return;
  state = newState;
  switch (newState) {
    case PlayerState::Idle: Play("idle", true); break;
    case PlayerState::Move: Play("idle_run", true); break;
    case PlayerState::Die:
      Play("die", false);
      // The delay leaves the body in the scene for 1.5 seconds while the death animation plays.
      engine().Destroy(&gameObject(), 1.5);
      break;
    case PlayerState::Win: Play("win", true); break;
    case PlayerState::Attack: Play("sword", false); break;
    case PlayerState::Crouch:
    case PlayerState::Jump: break;
  }
}

// True means the view is blocked: the ray runs from the goblin to the target and hit static
// geometry on the way. Objects on other layers do not block it.
bool Goblin::CheckHitTarget(const pf::GameObject& target) {
  pf::Vec2 from = gameObject().position().xy();
  pf::Vec2 to = target.position().xy();
  pf::RaycastHit hit = engine().physics().Raycast(from, to - from, pf::Vec2::Distance(from, to),
                                                   pf::LayerMask::Of({"Static"}));
  return bool(hit);
}

// Sight needs nearly equal heights as well as a clear line. From y 2.0 a target at 2.4 can be
// seen, one at 2.6 cannot.
bool Goblin::Sees(const pf::GameObject& target) {
  return std::fabs(gameObject().position().y - target.position().y) <= 0.5f && !CheckHitTarget(target);
}

// When neither is in sight the direction is left alone, so the goblin keeps walking the way it
// last chose.
void Goblin::SeekTarget() {
  if (GameManager::RoundOver()) return;
  pf::Engine& e = engine();
  if (!_princess) _princess = e.FindWithTag("Princess");
  if (!_hero) _hero = e.FindWithTag("Hero");
  float x = gameObject().position().x;
  // The princess is tested last, so she decides when both are in sight.
  if (pf::GameObject* h = _hero.get(); h && Sees(*h)) moveHorizontal = x > h->position().x ? -1.0f : 1.0f;
  if (pf::GameObject* p = _princess.get(); p && Sees(*p)) moveHorizontal = x > p->position().x ? -1.0f : 1.0f;
}

void Goblin::FixedUpdate() {
  // Returning during Attack keeps the Move or Idle switch below from cutting the sword animation
  // short.
  if (GameManager::RoundOver() || _isWin || isDied || state == PlayerState::Attack) return;
  // Scale 1 faces left and -1 faces right; AwayFromHero reads the facing back from this sign.
  if (moveHorizontal < 0) gameObject().SetLocalScale({1, 1, 1});
  else if (moveHorizontal > 0) gameObject().SetLocalScale({-1, 1, 1});
  SwitchState(moveHorizontal != 0 ? PlayerState::Move : PlayerState::Idle);
  if (auto* rb = _rigidbody.get()) {
    rb->AddForce({moveHorizontal * speed, 0});
    // Over lips and rock as the hero goes.
    StepUp(*rb, moveHorizontal, kGoblinFooting);
  }
}

// Counts without checking, so callers must test isDied first.
void Goblin::Kill() {
  isDied = true;
  if (auto* gm = GameManager::instance.get()) gm->_totalGoblinKilled += 1;
  SwitchState(PlayerState::Die);
}

// Wins the round only on a level of the GOBLIN type, and only when the counts match: with three
// goblins, the third death does it.
void Goblin::GoblinVictoryTest() {
  auto* gm = GameManager::instance.get();
  auto* lm = LevelManager::_instance.get();
  if (!gm || !lm) return;
  LevelManager::LEVEL_TYPE type{};
  if (!lm->TypeOfLevel(lm->currentLevel, type) || type != LevelManager::LEVEL_TYPE::GOBLIN) return;
  if (gm->_totalGoblin != gm->_totalGoblinKilled) return;
  gm->GameWin();
  if (pf::GameObject* h = _hero.get())
    if (auto* hero = h->GetComponent<Hero>()) hero->SwitchState(Hero::PlayerState::Win);
}

void Goblin::OnCollisionEnter2D(const pf::Collision2D& collision) {
  if (GameManager::RoundOver()) return;
  pf::GameObject* other = collision.gameObject;
  if (!other) return;
  if (other->CompareTag("Princess")) {
    // A dead or dying goblin cannot attack her.
    if (isDied) return;
    // The attack state halts FixedUpdate, and cancelling the search keeps a new direction from
    // being set while EndTheLevel waits.
    SwitchState(PlayerState::Attack);
    SwitchOffLayers(gameObject(), "Hero", "Goblin");
    CancelInvoke("SeekTarget");
    moveHorizontal = 0;
    StartCoroutine(EndTheLevel());
  } else if (other->CompareTag("Magma")) {
    if (!isDied) {
      isDied = true;
      SwitchState(PlayerState::Die);
      if (auto* gm = GameManager::instance.get()) gm->_totalGoblinKilled += 1;
      PlayEffectOn(fireEffect.get());
    }
    // Lava stays deadly to the hero after a goblin burns in it.
    GoblinVictoryTest();
  } else if (other->CompareTag("Saw")) {
    if (isDied) return;
    Kill();
    GoblinVictoryTest();
  } else if (other->CompareTag("Chest") || other->CompareTag("Sword") || other->CompareTag("Rock") ||
             other->CompareTag("Weight")) {
    // Crushed only by something falling on it from above.
    if (isDied || !(gameObject().position().y < other->position().y)) return;
    Kill();
    GoblinVictoryTest();
  } else if (other->CompareTag("ToxicCloud")) {
    if (!isDied) {
      Kill();
      SwitchOffLayers(gameObject(), "Hero", "Air");
      GoblinVictoryTest();
    } else {
      SwitchOffLayers(gameObject(), "Hero", "Air");
    }
  } else if (other->CompareTag("WayPoint")) {
    // Turns the goblin round: 1 becomes -1 and -1 becomes 1, while a standing goblin at 0 sets off
    // to the left.
    moveHorizontal = moveHorizontal == -1.0f ? 1.0f : -1.0f;
  }
}

// The sword's blow knocks the goblin away from the hero who struck it; with
// no hero about, away from where it faces.
float Goblin::AwayFromHero() {
  // _hero stays empty until SeekTarget has found him, so an early blow asks the level for its hero
  // instead.
  pf::GameObject* h = _hero.get();
  if (!h)
    if (auto* level = Level::_instance.get())
      if (Hero* hero = level->_hero.get()) h = &hero->gameObject();
  float x = gameObject().position().x;
  // With the hero at x 2 and the goblin at x 3 this gives 1, a push to the right. Equal positions
  // give no side and fall through to the facing.
  if (h && h->position().x != x) return h->position().x < x ? 1.0f : -1.0f;
  return gameObject().localScale().x > 0 ? 1.0f : -1.0f;
}

void Goblin::GetDamage() {
  // A goblin already dead or dying is not killed (and counted) a second time.
  if (isDied) return;
  // Set at the blow, although the kill is counted a second later in GetDamageIE. In between, no
  // other hit can count this goblin, and FixedUpdate no longer drives it.
  isDied = true;
  moveHorizontal = 0;
  if (auto* rb = _rigidbody.get()) rb->AddForce({AwayFromHero() * 100.0f, 0});
  SwitchState(PlayerState::Idle);
  StartCoroutine(GetDamageIE());
}

// Second half of the sword death: a push twice as strong as the first, its direction worked out
// afresh, then the death animation, the count and the victory test.
pf::Routine Goblin::GetDamageIE() {
  co_await pf::WaitForSeconds(1);
  if (auto* rb = _rigidbody.get()) rb->AddForce({AwayFromHero() * 200.0f, 0});
  SwitchState(PlayerState::Die);
  if (auto* gm = GameManager::instance.get()) gm->_totalGoblinKilled += 1;
  GoblinVictoryTest();
}

// Lets the sword swing for a second before the blow lands. The princess and the hero are put into
// their death states first, and the game over comes last.
pf::Routine Goblin::EndTheLevel() {
  co_await pf::WaitForSeconds(1);
  PlaySound(&SoundManager::_sword);
  SwitchState(PlayerState::Idle);
  if (_princess) {
    _princess = engine().FindWithTag("Princess");
    if (pf::GameObject* p = _princess.get())
      if (auto* princess = p->GetComponent<Princess>()) princess->SwitchState(Princess::PlayerState::Die);
  }
  if (auto* level = Level::_instance.get())
    if (auto* hero = level->_hero.get()) {
      hero->isDied = true;
      hero->SwitchState(Hero::PlayerState::Die);
    }
  if (auto* gm = GameManager::instance.get()) gm->GameOver();
}

}  // namespace pinfall
