// The level's handle on its hero, one per round.
#pragma once
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace pinfall {

class Hero;

class Level : public pf::Component {
 public:
  static pf::Ref<Level> _instance;
  pf::Ref<Hero> _hero;

  void Awake() override;
  void Update() override;
  bool loadedHero() const { return isLoadedHero; }

 private:
  bool isLoadedHero = false;
};

}  // namespace pinfall
