// A coin spawner: heaps random coins around itself as soon as the level
// exists; physics settles them.
#pragma once
#include <cstdint>
#include "platform/content/template.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace pinfall {

class GoalSpawner : public pf::Component {
 public:
  pf::Template coin1;
  pf::Template coin2;
  pf::Template coin3;
  pf::Template coin4;
  int32_t totalCoin = 30;
  pf::ObjRef coinPre;

  void Awake() override;
  void SpawnCoin();
};

}  // namespace pinfall
