// Named physics layers. The engine knows only "Default" (layer 0); the game
// names the others once at start (RegisterLayer), before any content is
// loaded, and the names and numbers then hold for the whole run.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

namespace pf {

constexpr int kLayerCount = 32;

// Names layer `layer` (1 to 31). Naming a layer again with the same name is
// allowed (registration may run more than once); a bad number, an empty
// name, a name already used by another layer, or a second name for a
// layer are caller errors (a check) and change nothing.
void RegisterLayer(int layer, const std::string& name);

// -1 when the name is unknown.
int NameToLayer(const std::string& name);
const std::string& LayerToName(int layer);

struct LayerMask {
  uint32_t bits = 0;
  static LayerMask All() { return {0xFFFFFFFFu}; }
  static LayerMask Of(std::initializer_list<const char*> names);
  bool Has(int layer) const { return layer >= 0 && layer < 32 && (bits >> layer) & 1u; }
};

}  // namespace pf
