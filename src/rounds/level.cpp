#include "rounds/level.h"
#include "characters/hero.h"
#include "platform/scene/engine.h"

namespace pinfall {

pf::Ref<Level> Level::_instance;

void Level::Awake() {
  _instance = this;
  isLoadedHero = false;
}

void Level::Update() {
  if (isLoadedHero || _hero) return;
  // Until a hero shows up the search goes on; once found it is made once.
  pf::GameObject* o = engine().FindWithTag("Hero");
  if (!o) return;
  _hero = o->GetComponent<Hero>();
  isLoadedHero = true;
}

}  // namespace pinfall
