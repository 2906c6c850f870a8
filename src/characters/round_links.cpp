/*
 * Turns off collisions between two named layers, through the object's own engine.
 */
#include "characters/round_links.h"
#include "platform/physics/physics.h"
#include "platform/scene/engine.h"

namespace pinfall {

void SwitchOffLayers(pf::GameObject& self, const char* a, const char* b) {
  self.engine().physics().IgnoreLayerCollision(a, b, true);
}

}  // namespace pinfall
