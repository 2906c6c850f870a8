/*
 * Keeps a list of object handles and destroys whatever they still refer to in one sweep.
 */
#include "rounds/level_pool.h"
#include "platform/scene/engine.h"

namespace pinfall {

pf::Ref<LevelPool> LevelPool::_instance;

void LevelPool::Awake() { _instance = this; }

void LevelPool::AddObject(pf::GameObject* item) { pooledObjects.push_back(item); }

void LevelPool::CleanAlllObjects() {
  for (auto& o : pooledObjects)
    if (auto* g = o.get()) engine().Destroy(g);  // already gone: nothing to do
  // Emptied so the next sweep starts fresh.
  pooledObjects.clear();
}

}  // namespace pinfall
