#include "game/game.h"
#include "platform/physics/layers.h"

namespace pinfall {

// The game's physics layers, by number. Content names them ("layer":
// "Drag"); traces and collision switches go by name, so the numbers only
// have to stay fixed within a run.
void RegisterGameLayers() {
  struct Named {
    int layer;
    const char* name;
  };
  static const Named kLayers[] = {
      {1, "TransparentFX"}, {2, "Ignore Raycast"},  // pad touch areas
      {4, "Water"},         {5, "UI"},
      {8, "Static"},        // level geometry: what the hero's probes see
      {9, "Drag"},          // pin touch areas
      {10, "Rope"},         {11, "Hero"},
      {12, "Goblin"},       {13, "Lava"},
      {14, "Air"},          // toxic clouds
      {15, "Props"},        {16, "Liquid"},
  };
  for (const Named& l : kLayers) pf::RegisterLayer(l.layer, l.name);
}

}  // namespace pinfall
