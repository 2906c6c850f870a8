// Registers this subsystem's behaviours with the content loader.
#include "characters/goblin.h"
#include "characters/gold.h"
#include "characters/hero.h"
#include "characters/princess.h"
#include "characters/sword.h"
#include "platform/content/template.h"

namespace pf {
// Each name stands at the index of its enum value, so "Die" is at 4 for Die = 4. A new state needs
// its name at the matching place and a higher count. C++ also wants these specialisations declared
// before their first use, so they stay above the registrations.
template <> struct EnumNames<pinfall::Hero::PlayerState> {
  static constexpr const char* const names[] = {"Idle", "Move", "Crouch", "Jump", "Die", "Win", "Attack"};
  static constexpr int count = 7;
};
// The goblin's states read like the hero's but are a separate type, so they need a table of their
// own.
template <> struct EnumNames<pinfall::Goblin::PlayerState> {
  static constexpr const char* const names[] = {"Idle", "Move", "Crouch", "Jump", "Die", "Win", "Attack"};
  static constexpr int count = 7;
};
// Indexed by value like the state tables: 0 is NO_WEAPON, 2 is BOW.
template <> struct EnumNames<pinfall::Goblin::GoblinType> {
  static constexpr const char* const names[] = {"NO_WEAPON", "SWORD", "BOW"};
  static constexpr int count = 3;
};
// Six names, not seven: the princess has no Attack state.
template <> struct EnumNames<pinfall::Princess::PlayerState> {
  static constexpr const char* const names[] = {"Idle", "Move", "Crouch", "Jump", "Die", "Win"};
  static constexpr int count = 6;
};
}  // namespace pf

namespace pinfall {

namespace {
// A ray-cast result as snapshots show it: what was hit and how far ahead.
pf::Json HitJson(const pf::RaycastHit& h) {
  // A ray that hit nothing gives a JSON null; the check also keeps name and tag from being read
  // through a null pointer.
  pf::GameObject* o = h.gameObject();
  if (!o) return nullptr;
  return pf::Json{{"object", o->name()}, {"tag", o->tag()}, {"distance", pf::ShortFloat(h.distance)}};
}
}  // namespace

void RegisterCharacterTypes() {
  auto& r = pf::TypeRegistry::Get();
  // The quoted names are separate from the C++ members, so renaming a member does not rename its
  // field. _hitWall is read-only because it is a probe result that the hero's next probe
  // overwrites.
  r.Register<Hero>("Hero")
      .Field("_skeleton", &Hero::_skeleton)
      .Field("_rigidbody", &Hero::_rigidbody)
      .Field("speed", &Hero::speed)
      .Field("state", &Hero::state)
      .Field("_isWin", &Hero::_isWin)
      .Field("reachTarget", &Hero::reachTarget)
      .Field("fireEffect", &Hero::fireEffect)
      .Field("_princess", &Hero::_princess)
      .Field("_coin", &Hero::_coin)
      .Field("_target", &Hero::_target)
      .Field("_sword", &Hero::_sword)
      .Field("_chest", &Hero::_chest)
      .Field("moveHorizontal", &Hero::moveHorizontal)
      .ReadOnly("_hitWall", [](const Hero& h) { return HitJson(h._hitWall); })
      .Field("isDied", &Hero::isDied)
      .Field("hasWeapon", &Hero::hasWeapon);
  r.Register<Goblin>("Goblin")
      .Field("_skeleton", &Goblin::_skeleton)
      .Field("_rigidbody", &Goblin::_rigidbody)
      .Field("speed", &Goblin::speed)
      .Field("state", &Goblin::state)
      .Field("_isWin", &Goblin::_isWin)
      .Field("fireEffect", &Goblin::fireEffect)
      .Field("_princess", &Goblin::_princess)
      .Field("_hero", &Goblin::_hero)
      .Field("moveHorizontal", &Goblin::moveHorizontal)
      .Field("runWayPoint", &Goblin::runWayPoint)
      .Field("_currentType", &Goblin::_currentType)
      .Field("isDied", &Goblin::isDied);
  // Setting state here plays no animation by itself: Start plays the idle loop whatever the state
  // says, and SwitchState ignores a request for the state already held.
  r.Register<Princess>("Princess")
      .Field("_skeleton", &Princess::_skeleton)
      .Field("_rigidbody", &Princess::_rigidbody)
      .Field("fireEffect", &Princess::fireEffect)
      .Field("state", &Princess::state)
      .Field("_isWin", &Princess::_isWin)
      .Field("isDied", &Princess::isDied);
  // _hitGround is shown but not settable, since Gold::Update replaces it with a fresh ray result
  // on each call.
  r.Register<Gold>("Gold")
      .Field("goldEffect", &Gold::goldEffect)
      .Field("magmaEffect", &Gold::magmaEffect)
      .Field("isGround", &Gold::isGround)
      .ReadOnly("_hitGround", [](const Gold& g) { return HitJson(g._hitGround); });
  r.Register<Sword>("Sword").Field("_fire", &Sword::_fire);
}

}  // namespace pinfall
