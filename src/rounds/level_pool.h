// Extra objects that can be destroyed together with the level.
#pragma once
#include <vector>
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace pinfall {

class LevelPool : public pf::Component {
 public:
  std::vector<pf::ObjRef> pooledObjects;
  static pf::Ref<LevelPool> _instance;

  void Awake() override;
  void AddObject(pf::GameObject* item);
  void CleanAlllObjects();
};

}  // namespace pinfall
