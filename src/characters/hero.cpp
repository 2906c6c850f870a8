/*
 * Walks the hero to a goal and decides his win or death. Start chooses one goal and sets two
 * repeating searches going; these only write a direction into moveHorizontal, which FixedUpdate
 * turns into facing, animation and force. Contacts settle the rest: a coin, the chest or the
 * princess wins, a goblin is fought or kills him, and hazards go through KilledBy. The fight hands
 * over to ReleaseAttack, which decides a second later whether the round is won or he stands idle
 * again.
 */
#include "characters/hero.h"
#include <cmath>
#include "audio/sound_manager.h"
#include "audio/vibration.h"
#include "characters/gold.h"
#include "characters/footing.h"
#include "characters/goblin.h"
#include "characters/round_links.h"
#include "platform/scene/engine.h"
#include "rounds/game_manager.h"
#include "rounds/ui_manager.h"

namespace pinfall {

namespace {
const pf::LayerMask& StaticOnly() {
  static const pf::LayerMask m = pf::LayerMask::Of({"Static"});
  return m;
}
}  // namespace

void Hero::Awake() {
  pf::GameObject& self = gameObject();
  _rigidbody = self.GetComponent<pf::Rigidbody2D>();
  pf::GameObject* skel = self.GetChild(1);
  _skeleton = skel ? skel->GetComponentInChildren<pf::SkeletonAnimation>() : nullptr;
  fireEffect = self.GetChild(3);
  hasWeapon = false;
  reachTarget = false;
  if (!_rigidbody) pf::ReportContent(self, "Hero needs a Rigidbody2D on its own object");
  if (!_skeleton) pf::ReportContent(self, "Hero needs a SkeletonAnimation on child 1");
  if (!fireEffect || !fireEffect->GetComponentInChildren<pf::ParticleSystem>())
    pf::ReportContent(self, "Hero needs a ParticleSystem on child 3 (fire)");
}

// A _target that is already set skips the whole lookup, so _sword, _princess, _coin and _chest
// then keep whatever they held before.
void Hero::Start() {
  Play("idle", true);
  if (!_target) {
    pf::Engine& e = engine();
    _coin = e.FindWithTag("Coin");
    _sword = e.FindWithTag("Sword");
    _princess = e.FindWithTag("Princess");
    _chest = e.FindWithTag("Chest");
    // Later choices overwrite earlier ones: chest over coin over princess.
    if (_princess) _target = _princess;
    if (_coin) _target = _coin;
    if (_chest) _target = _chest;
  }
  // The first search comes after 2 seconds, then one every half second.
  InvokeRepeating("SeekTarget", 2, 0.5, [this] { SeekTarget(); });
  InvokeRepeating("SeekSword", 2, 0.5, [this] { SeekSword(); });
}

void Hero::Play(const char* animation, bool loop) {
  if (auto* s = _skeleton.get()) s->SetAnimation(0, animation, loop);
}

// Asking for the current state does nothing, so FixedUpdate can call this each step without
// restarting the animation. hasWeapon is read only at the moment of the switch.
void Hero::SwitchState(PlayerState newState) {
  if (newState == state) return;
  state = newState;
  switch (newState) {
    case PlayerState::Idle: Play(hasWeapon ? "idle_sword" : "idle", true); break;
    case PlayerState::Move: Play(hasWeapon ? "run_sword" : "run", true); break;
    // Without the sword the fall plays once and holds; with it, it repeats.
    case PlayerState::Die:
      hasWeapon ? Play("lose_sword", true) : Play("lose", false);
      VibrateIfOn(kHeroDiedBuzzMs);
      break;
    case PlayerState::Win: Play(hasWeapon ? "win_sword" : "win", true); break;
    case PlayerState::Attack: Play("kill_sword", true); break;
    case PlayerState::Crouch:
    case PlayerState::Jump: break;
  }
}

// The blow sounds after half a second and the fight is settled after one; until then the Attack
// state keeps FixedUpdate from moving him.
pf::Routine Hero::ReleaseAttack() {
  co_await pf::WaitForSeconds(0.5);
  PlaySound(&SoundManager::_sword);
  co_await pf::WaitForSeconds(0.5);
  // With no princess, coin or chest to reach, beating the goblin is itself the win.
  if (!_princess && !_coin && !_chest) {
    SwitchState(PlayerState::Win);
    if (auto* gm = GameManager::instance.get()) gm->GameWin();
  } else {
    SwitchState(PlayerState::Idle);
  }
}

// A forward ray at head height, from `start` to `start + length` ahead.
pf::RaycastHit Hero::Probe(float start, float length) {
  pf::GameObject& self = gameObject();
  pf::Vec3 p = self.position();
  float s = self.localScale().x;
  // Scale x is 1 when he faces left and -1 when he faces right, hence the minus signs. At x = 2
  // facing right, a start of 0.35 and a length of 0.5 cover 2.35 to 2.85.
  pf::Vec2 origin{p.x - start * s, p.y + 0.5f};
  return engine().physics().Raycast(origin, {-s, 0}, length, StaticOnly());
}

// A ray that hits nothing, or hits something with another tag, leaves the way open.
bool Hero::Blocked(const pf::RaycastHit& hit) {
  pf::GameObject* o = hit.gameObject();
  return o && (o->CompareTag("Ground") || o->CompareTag("Pin"));
}

// Sets only the direction; equal x counts as right. He keeps it after the search stops matching,
// until a wall, another search or a contact changes it.
void Hero::HeadFor(const pf::GameObject& goal) {
  reachTarget = true;
  moveHorizontal = goal.position().x < gameObject().position().x ? -1.0f : 1.0f;
}

void Hero::SeekTarget() {
  if (GameManager::RoundOver()) return;
  pf::GameObject* goal = _target.get();
  if (!goal) return;
  pf::Vec3 me = gameObject().position();
  pf::Vec3 at = goal->position();
  if (goal->CompareTag("Coin")) {
    _hitWall = Probe(0.35f, 0.5f);
    auto* gold = goal->GetComponent<Gold>();
    // The coin must have come to rest and lie no higher than he stands.
    if (gold && gold->isGround && at.y <= me.y && !Blocked(_hitWall)) HeadFor(*goal);
    return;
  }
  if (goal->CompareTag("Princess")) {
    // The -2 is a height in the world, not relative to him; only the distance of 3 is measured
    // from the hero.
    if (pf::Vec2::Distance(me.xy(), at.xy()) < 3 && at.y < -2) {
      _hitWall = Probe(0.35f, 0.5f);
      if (!Blocked(_hitWall)) HeadFor(*goal);
    }
    return;
  }
  if (goal->CompareTag("Chest")) {
    auto* gold = goal->GetComponent<Gold>();
    // The chest's position may be up to 0.5 above his: with him at -3, a chest at -2.6 passes
    // because -3 >= -3.1.
    if (gold && gold->isGround && me.y >= at.y - 0.5f) {
      _hitWall = Probe(0.35f, 0.5f);
      if (!Blocked(_hitWall)) HeadFor(*goal);
    }
  }
}

// Unlike SeekTarget, this asks for no clear path, only for heights less than 0.5 apart. Both write
// moveHorizontal, so the later call wins.
void Hero::SeekSword() {
  pf::GameObject* sword = _sword.get();
  if (!sword) return;
  pf::Vec3 me = gameObject().position();
  pf::Vec3 at = sword->position();
  if (std::fabs(me.y - at.y) < 0.5f) {
    reachTarget = true;
    moveHorizontal = me.x > at.x ? -1.0f : 1.0f;
  }
}

void Hero::FixedUpdate() {
  if (GameManager::RoundOver() || _isWin || isDied || state == PlayerState::Attack) return;
  _hitWall = Probe(0.3f, 0.1f);
  // A direction of 0 would become +1 here, so reachTarget keeps a hero who was never sent anywhere
  // from walking off because he stands beside a wall.
  if (Blocked(_hitWall) && reachTarget) moveHorizontal = moveHorizontal == 1.0f ? -1.0f : 1.0f;
  // A direction of 0 matches neither branch, so he keeps facing the way he last walked.
  if (moveHorizontal < 0) gameObject().SetLocalScale({1, 1, 1});
  else if (moveHorizontal > 0) gameObject().SetLocalScale({-1, 1, 1});
  SwitchState(moveHorizontal != 0 ? PlayerState::Move : PlayerState::Idle);
  if (auto* rb = _rigidbody.get()) {
    rb->AddForce({moveHorizontal * speed, 0});
    // Lips and rock: he steps up them rather than stalling or being thrown.
    StepUp(*rb, moveHorizontal, Footing{});
  }
}

void Hero::LoseLife() {
  auto* gm = GameManager::instance.get();
  if (!gm) return;
  if (gm->_life > 0) gm->_life -= 1;
  if (auto* ui = UIManager::_instance.get()) ui->UpdateLife(gm->_life);
}

void Hero::OnCollisionEnter2D(const pf::Collision2D& collision) {
  // Once the round is decided, later contacts (even in the same step) do nothing.
  if (GameManager::RoundOver()) return;
  pf::GameObject* other = collision.gameObject;
  if (!other) return;
  auto* gm = GameManager::instance.get();
  pf::Engine& e = engine();

  if (other->CompareTag("Coin") || other->CompareTag("Chest")) {
    // Every coin still in the level is credited; the chest counts none of its own.
    int32_t n = int32_t(e.FindGameObjectsWithTag("Coin").size());
    if (gm) gm->AddCoin(n);
    _isWin = true;
    if (gm) gm->bonusCoin += n;
    SwitchState(PlayerState::Win);
    if (gm) gm->GameWin();
    PlaySound(&SoundManager::_coinDrop1);
  } else if (other->CompareTag("Sword")) {
    moveHorizontal = 0;
    hasWeapon = true;
    // Played directly because SwitchState would return early if he is already Idle, leaving him in
    // the animation without the sword.
    Play("idle_sword", true);
    e.Destroy(other);
  } else if (other->CompareTag("Goblin")) {
    // The collider he touched may sit on a child of the goblin, so the component is looked for
    // upwards as well.
    auto* goblin = other->GetComponentInParent<Goblin>();
    if (hasWeapon) {
      bool goblinOnRight = gameObject().position().x <= other->position().x;
      gameObject().SetLocalScale(goblinOnRight ? pf::Vec3{-1, 1, 1} : pf::Vec3{1, 1, 1});
      // The state must change before the coroutine matters: Attack is what holds him still while
      // ReleaseAttack waits.
      SwitchState(PlayerState::Attack);
      if (goblin) goblin->GetDamage();
      StartCoroutine(ReleaseAttack());
    } else {
      isDied = true;
      if (goblin) goblin->SwitchState(Goblin::PlayerState::Attack);
      KilledBy(nullptr, false);
    }
  } else if (other->CompareTag("Princess")) {
    _isWin = true;
    SwitchState(PlayerState::Win);
    moveHorizontal = 0;
    if (gm) gm->GameWin();
  } else if (other->CompareTag("Magma")) {
    // KilledBy takes a life, so a hero who is already dead must not enter it again.
    if (!isDied) KilledBy("Lava", true);
  } else if (other->CompareTag("Saw")) {
    if (!isDied) KilledBy(nullptr, false);
  } else if (other->CompareTag("ToxicCloud")) {
    if (!isDied) KilledBy("Air", false);
  }
}

// Setting isDied first stops FixedUpdate from walking him or replacing the fall with Idle or Move.
// Only lava burns him; only lava and the toxic cloud name a layer to switch off.
void Hero::KilledBy(const char* offLayer, bool burn) {
  isDied = true;
  SwitchState(PlayerState::Die);
  PlaySound(&SoundManager::_princessDie);
  if (burn) PlayEffectOn(fireEffect.get());
  if (offLayer) SwitchOffLayers(gameObject(), "Hero", offLayer);
  LoseLife();
  if (auto* gm = GameManager::instance.get()) gm->GameOver();
}

}  // namespace pinfall
